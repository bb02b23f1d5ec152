#include "AppSettings.h"
#include "CommandLine.h"
#include "DDayWnd.h"
#include "MainFrame.h"
#include "PlanKeeper.h"
#include "Platform.h"
#include "WendalyApp.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char** argv)
{
#ifdef __GLIBC__
    // Buffers from 128 KiB up are mapped on their own and given back when freed. Left to
    // itself, glibc raises that bound to the largest such buffer freed so far (the start's
    // read frees some of hundreds of KiB) and keeps later ones below it in its heaps, where
    // they stay resident once freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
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
