#include "AppSettings.h"
#include "DDayWnd.h"
#include "MainFrame.h"
#include "WendalyApp.h"

int main(int argc, char** argv)
{
    CWendalyApp app(argc, argv);
    CMainFrame::SetPanelMaker([] {
        auto panel = std::make_unique<CDDayWnd>(AppSettings::Instance());
        panel->Create();
        return panel;
    });
    return app.Run();
}
