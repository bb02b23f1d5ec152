#include "AppSettings.h"
#include "DDayWnd.h"
#include "MainFrame.h"
#include "Platform.h"
#include "WendalyApp.h"

int main(int argc, char** argv)
{
    // Before the application object: it loads the platform plugin.
    CPlatform::Apply(argc, argv);
    CWendalyApp app(argc, argv);
    CMainFrame::SetPanelMaker([] {
        auto panel = std::make_unique<CDDayWnd>(AppSettings::Instance());
        panel->Create();
        return panel;
    });
    return app.Run();
}
