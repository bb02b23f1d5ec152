// The program's English texts for as long as an object of this lives, the Korean ones (the
// source texts) again after it; tests of both languages in one run.
#pragma once

#include <QCoreApplication>
#include <QTranslator>

struct EnglishTexts
{
    explicit EnglishTexts(bool on = true)
    {
        if (on && english.load(QStringLiteral(":/i18n/wendaly_en.qm")))
            installed = QCoreApplication::installTranslator(&english);
    }
    ~EnglishTexts()
    {
        if (installed)
            QCoreApplication::removeTranslator(&english);
    }
    EnglishTexts(const EnglishTexts&) = delete;
    EnglishTexts& operator=(const EnglishTexts&) = delete;

    QTranslator english;
    bool installed = false;
};
