// CCommandLine: what the program does when started to export or import a calendar rather than
// to show the panel. No window and no display: it runs on a core application object, on the
// data folder the panel uses, through the store (an import lands in wendal.xml as any save
// does, merged with what another writer changed, so a running panel follows it).
#pragma once

#include <QString>
#include <QStringList>

class CCommandLine
{
public:
    // Whether `arguments` (the program's name first) ask for the command line rather than
    // the panel.
    static bool Wanted(const QStringList& arguments);

    // Runs what the arguments ask on a core application object made here; the exit code: 0
    // when done, 1 with a message on the error stream otherwise.
    static int Run(int& argc, char** argv);
};
