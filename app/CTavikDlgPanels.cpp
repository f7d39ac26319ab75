// The one place where the main window's panels are constructed. Windows are
// made in the order of the initial layout, each language section selected by
// the panel that uses it while it is constructed (Menu, WorkView, StatePanel,
// ToolBar). To add a panel, replace its placeholder line (or null) below with
// the real class; keep the blocks apart so parallel edits merge cleanly.

#include "CTavikDlg.h"

#include "CMainWorkViewDlg.h"
#include "PlaceholderLayout.h"
#include "PlaceholderPanels.h"

namespace tavik {

void CTavikDlg::CreatePanels()
{
    // Menu bar (CMainMenuDlg): child, docked at the top; adds its six items.
    panels_.menuBar = nullptr;

    // Work view (CMainWorkViewDlg): child; its pressure ring is its own top-level.
    panels_.workView = new CMainWorkViewDlg(this, &language_);

    // Key panel (CKeyPanelDlg): child, docked on the left.
    panels_.keyPanel = new PlaceholderKeyPanel(this);

    // Advanced function dialog (CAdvFunctionDlg): modal, run by CMD_ADVANCE.
    panels_.advFunction = nullptr;

    // Slider dialog (CSliderParamDlg): top-level owned by this window, hidden.
    panels_.slider = nullptr;

    // Keypad tool (CKeyBoardDlg): top-level without owner, shows itself.
    panels_.keypadTool = nullptr;

    // Edge buttons (CRetractButtonDlg): children of the work view, hidden.
    panels_.topEdge = nullptr;

    panels_.leftEdge = nullptr;

    // Tool bar (CLockDlg): floating, owned by this window, at (200, 200).
    panels_.toolBar = nullptr;

    // Layout: places the panels and handles the display-mode commands.
    layout_ = std::make_unique<PlaceholderLayout>(*this);
}

QWidget* CTavikDlg::CreateDataWindow()
{
    // Real-time data window (CRealTimeOutputDlg): owned by this window.
    return nullptr;
}

}  // namespace tavik
