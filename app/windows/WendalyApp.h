// CWendalyApp: the application object; sets the program up, runs the event loop with the
// hidden main frame, and tears it down.
#pragma once

#include <QApplication>
#include <QIcon>

#include <memory>

class CMainFrame;

class CWendalyApp : public QApplication
{
public:
    CWendalyApp(int& argc, char** argv);
    ~CWendalyApp() override;

    // Starts reading the plan ahead before the application object is made (it takes a good
    // part of the start), where the data folder can be known by then; InitInstance does
    // otherwise. The application object must follow.
    static void ReadPlanAhead();

    // Names the application, maps the interface face to an installed Korean font and creates
    // the main frame with its panel; false when the program cannot start.
    bool InitInstance();
    // Destroys the frame (and with it the panel); returns the exit code given.
    int ExitInstance(int exitCode);
    // InitInstance, the event loop, ExitInstance; the process exit code: 0 also for a start
    // that gave way to the program already running on the data folder.
    int Run();

    CMainFrame* MainFrame() const { return frame.get(); }

    // The program's icon: its built-in pictures, named as the desktop theme's "wendaly" where
    // the theme has one.
    static QIcon ProgramIcon();

private:
    std::unique_ptr<CMainFrame> frame;
};
