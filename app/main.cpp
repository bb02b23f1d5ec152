#include "AppSettings.h"
#include "CommandLine.h"
#include "DDayWnd.h"
#include "MainFrame.h"
#include "PlanKeeper.h"
#include "Platform.h"
#include "WendalyApp.h"

int main(int argc, char** argv)
{
    // A calendar export or import needs no display: no window system is loaded for it.
    if (CCommandLine::Wanted(CPlatform::FromProcess(argc, argv).arguments))
        return CCommandLine::Run(argc, argv);
    // Before the application object: it loads the platform plugin.
    CPlatform::Apply(argc, argv);
    CWendalyApp::ReadPlanAhead();
    CWendalyApp app(argc, argv);
    // Made with the first panel, once the start has begun reading the plan ahead; it
    // outlives every panel.
    std::unique_ptr<CPlanKeeper> keeper;
    CMainFrame::SetPanelMaker([&app, &keeper] {
        if (!keeper)
            keeper = std::make_unique<CPlanKeeper>(AppSettings::Instance());
        auto panel = std::make_unique<CDDayWnd>(*keeper);
        // The tray's "종료" ends the program as the close button and a logout do.
        panel->SetEndProgram([&app] {
            if (app.MainFrame())
                app.MainFrame()->EndProgram();
        });
        panel->Create();
        return panel;
    });
    return app.Run();
}
