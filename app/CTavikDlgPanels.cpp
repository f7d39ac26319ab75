// The one place where the main window's panels are constructed. Windows are
// made in the order of the initial layout, each language section selected by
// the panel that uses it while it is constructed (Menu, WorkView, StatePanel,
// ToolBar); the layout then places and shows them.

#include "app/CTavikDlg.h"

#include "link/recording/RecordingHeader.h"

#include "app/CLockDlg.h"
#include "app/CMainMenuDlg.h"
#include "app/MainLayout.h"
#include "qcui/QcPanel.h"
#include "tools/CAdvFunctionDlg.h"
#include "tools/CKeyBoardDlg.h"
#include "tools/CRealTimeOutputDlg.h"
#include "tools/CReportTimingDlg.h"
#include "tools/CRetractButtonDlg.h"
#include "tools/CSliderParamDlg.h"
#include "ui/Messages.h"
#include "views/CKeyPanelDlg.h"
#include "views/CMainWorkViewDlg.h"

namespace tavik {

namespace {

CRetractButtonDlg* MakeEdgeButton(QWidget* workView, int shape, int edgeCode)
{
    auto* button = new CRetractButtonDlg(workView);
    button->SetShape(shape);
    button->SetEdgeCode(edgeCode);
    button->Create();
    return button;
}

} // namespace

void CTavikDlg::CreatePanels()
{
    // Menu bar (CMainMenuDlg): child, docked at the top; its six items take
    // their labels from the Menu section.
    auto* menu = new CMainMenuDlg(this);
    menu->AddMainItems(language_);
    panels_.menuBar = menu;

    // Work view (CMainWorkViewDlg): child; its pressure ring is its own top-level.
    auto* work = new CMainWorkViewDlg(this, &language_);
    panels_.workView = work;

    // Key panel (CKeyPanelDlg): child, docked on the left.
    auto* keys = new CKeyPanelDlg(this);
    keys->ApplyLanguage(language_);
    panels_.keyPanel = keys;

    // Advanced function dialog (CAdvFunctionDlg): modal, run by CMD_ADVANCE.
    panels_.advFunction = new CAdvFunctionDlg(dialogs_, this);

    // Slider dialog (CSliderParamDlg): top-level owned by this window, hidden.
    panels_.slider = new CSliderParamDlg(this);

    // Keypad tool (CKeyBoardDlg): a top-level window owned by this one, so that
    // the window manager keeps it above the main window. It shows itself when it
    // opens a keypad, so it starts after the initial layout has placed the rest.
    auto* keypadTool
        = new CKeyBoardDlg(link_->Platform(), [this](int delta) { panels_.keyPanel->AddWheelDelta(delta); });
    keypadTool->setParent(this, (keypadTool->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    panels_.keypadTool = keypadTool;
    afterLayout_ = [keypadTool] { keypadTool->Create(); };

    // Edge buttons (CRetractButtonDlg): children of the work view, hidden.
    panels_.topEdge = MakeEdgeButton(work, CRetractButtonDlg::Horizontal, EDGE_CODE_TOP);
    panels_.leftEdge = MakeEdgeButton(work, CRetractButtonDlg::Vertical, EDGE_CODE_LEFT);

    // Tool bar (CLockDlg): floating, owned by this window.
    auto* toolBar = new CLockDlg(this);
    toolBar->ApplyLanguage(language_);
    panels_.toolBar = toolBar;

    // Layout: places the panels and handles the display-mode commands.
    layout_ = std::make_unique<MainLayout>(*this, panels_);
}

void CTavikDlg::ShowTimingWindow()
{
    if (timingWindow_ == nullptr)
        timingWindow_ = new CReportTimingDlg(link_, this);
    timingWindow_->show();
    timingWindow_->raise();
}

QcPanel* CTavikDlg::ShowQcPanel()
{
    if (qcPanel_ == nullptr) {
        QcPanel::Options qc;
        qc.link = link_;
        qc.feed = qcFeed_;
        qc.station = options_.qc;
        qc.dialogs = options_.qcDialogs;
        qcPanel_ = new QcPanel(std::move(qc), this);
    }
    qcPanel_->show();
    qcPanel_->raise();
    return qcPanel_;
}

QWidget* CTavikDlg::CreateDataWindow()
{
    // Real-time data window (CRealTimeOutputDlg): owned by this window.
    auto* window = new CRealTimeOutputDlg(link_->RawHook(), dialogs_, this);
    window->SetLinkDropCounter([link = link_] { return link->Queue().DroppedCount(); });
    // A recording's header comes from a handle of its own on the open tablet.
    window->SetRecordingSource(
        [link = link_] { return DescribeTabletForRecording(link->Platform(), link->TabletDevicePath()); });
    window->ApplyLanguage(language_);
    return window;
}

} // namespace tavik
