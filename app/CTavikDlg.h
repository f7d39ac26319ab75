#pragma once
// The main window: owns every panel and side window, the tablet session and the
// hot-plug watcher, executes every command (UM_MAIN_COMMAND, UM_EDGE_BUTTON,
// UM_EDGE_LOCK) and routes the tablet's events into the views. What happens on
// a plug change is the ConnectionController's; the window only shows it.
//
// The link's listeners reach the window and the controller through a
// ListenerTarget each, detached when the window shuts down, never through a
// pointer of their own.
//
// Panels join in one place, CTavikDlg::CreatePanels (CTavikDlgPanels.cpp): each
// panel is constructed there, in initial-layout order, and stored in Panels()
// through its seam interface (IWorkView, IKeyPanel, IToolBar, ...). Every panel
// exists once OnInitDialog has run; only the data window is made on first use.

#include "app/ConnectionController.h"
#include "app/EventRouter.h"
#include "app/ListenerTarget.h"
#include "app/MainPanels.h"
#include "qcui/QcPanelDialogs.h"
#include "qcui/QcStationOptions.h"
#include "qcui/QcUnitFeed.h"
#include "ui/IMainLayout.h"
#include "ui/LanguageFile.h"
#include "ui/MillisecondClock.h"
#include "ui/UserDialogs.h"

#include "link/core/ListenerRegistry.h"
#include "link/session/TabletSession.h"
#include "link/vendor/TabletIdentity.h"

#include <QDialog>
#include <QIcon>
#include <QMenu>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

namespace tavik {

class OwnedWindowReshow;
class QcPanel;

class CTavikDlg : public QDialog, private RouteSink, private ConnectionDisplay {
    Q_OBJECT

public:
    // The about item's system command and text (string 101).
    static constexpr int kAboutCommand = 0x10;
    static inline const char* const kAboutText = "关于 Tavik(&A)...";
    static inline const char* const kBuiltInTitle = "Tavik 2.2";
    static inline const char* const kLanguageFileName = "lang_default.xml";

    struct Options {
        std::shared_ptr<TabletLink> link; // required
        MillisecondClock clock = SystemMillisecondClock();
        std::shared_ptr<UserDialogs> dialogs = std::make_shared<QtUserDialogs>();
        // The language file is looked for first in the directory of this path,
        // then in the user's and the installed directories (LanguageSearch.h).
        // Empty: the running executable's path.
        QString executablePath;
        // Start the pen-to-cursor emulation (off in tests).
        bool cursorEmulation = true;
        // The mouse cursor's screen position (the slider is placed near it).
        std::function<QPoint()> cursorPosition;
        // The QC station's window (F9, tavik --qc): profile, station, operator, records.
        QcStationOptions qc;
        std::shared_ptr<QcPanelDialogs> qcDialogs = std::make_shared<QtQcPanelDialogs>();
    };

    explicit CTavikDlg(Options options, QWidget* parent = nullptr);
    ~CTavikDlg() override;

    // Window initialisation: title, language file, panels, session, watcher,
    // listeners, cursor emulation. Called once, before the window is shown.
    bool OnInitDialog();

    // Shows the window and runs its own event loop until it closes, as a modal
    // run does, without making it modal: a modal main window would block every
    // window it does not own, and window managers keep a modal window without
    // owner above all of the program's other windows (the tool bar, the keypad
    // tool). Returns the window's result.
    int Run();

    MainPanels& Panels() { return panels_; }
    // Whether the tool bar and keypad tool have been shown again as this
    // window's own, after its first show (OwnedWindowReshow).
    bool OwnedWindowsSettled() const;
    IMainLayout* Layout() { return layout_.get(); }
    LanguageFile& Language() { return language_; }
    UserDialogs& Dialogs() { return *dialogs_; }
    TabletSession& Session() { return *session_; }
    TabletLink& Link() { return *link_; }
    EventRouter& Router() { return router_; }
    TabletInfo CurrentDevice() const { return currentDevice_; }
    bool IsClosing() const { return closing_.load() != 0; }

    // Reads the open tablet's identity into the work view and repaints it.
    // Any thread (also the hot-plug thread).
    void RefreshDeviceDisplay();
    void Relayout();
    void PlaceEdgeButtons();

    // F9: the QC station's window, made on first use and shown.
    QcPanel* ShowQcPanel();
    QcPanel* QcPanelWindow() const { return qcPanel_; }

    // System-menu command; the about item is consumed and does nothing.
    void OnSysCommand(int command);

    // Handlers of the posted messages; all return 0.
    int OnMainCommand(int code, std::intptr_t lParam);
    int OnEdgeButton(std::intptr_t edgeCode);
    int OnEdgeLock(std::intptr_t lock);

    // The data listener's body (dispatcher thread): routes the event into the
    // panels until the window begins to close.
    int OnTabletEvent(const TabletEvent& event);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void moveEvent(QMoveEvent* e) override;

private:
    // Constructs the panels and the layout (CTavikDlgPanels.cpp).
    void CreatePanels();
    // Makes the real-time data window on first use (CTavikDlgPanels.cpp).
    QWidget* CreateDataWindow();
    // F7: the report-timing window, made on first use.
    void ShowTimingWindow();

    // RouteSink
    void PostClear() override;
    void DockHiddenKeyPanel() override;

    // ConnectionDisplay (hot-plug thread too: the work view's device rows and canvas allow it)
    void ShowDeviceInfo(const TabletInfo& info) override;
    void ClearCanvas() override;

    void LoadLanguage();
    void SelectDevice();
    void PlaceSliderAtCursor();
    void ShowDataWindow();
    void StopSessionForClose();
    void Shutdown();
    // The work view's line about a pen tablet read through its descriptor.
    void UpdatePenDetails();

    Options options_;
    std::shared_ptr<TabletLink> link_;
    std::shared_ptr<UserDialogs> dialogs_;
    LanguageFile language_;
    MainPanels panels_;
    std::unique_ptr<IMainLayout> layout_;
    std::function<void()> afterLayout_; // starts the panels that place themselves
    std::unique_ptr<TabletSession> session_;
    QWidget* timingWindow_ = nullptr; // CReportTimingDlg, owned by this window
    QcPanel* qcPanel_ = nullptr; // owned by this window
    // Plug changes reach the QC window through it, in order with the tablet's events.
    const std::shared_ptr<QcUnitFeed> qcFeed_ = std::make_shared<QcUnitFeed>();
    std::unique_ptr<HotPlugWatcher> watcher_;
    ConnectionController connection_;
    // What the data listener reaches this window through.
    const std::shared_ptr<ListenerTarget<CTavikDlg>> eventTarget_;
    TabletInfo currentDevice_;
    std::atomic<int> closing_ { 0 };
    bool shutDown_ = false;
    OwnedWindowReshow* ownedReshow_ = nullptr; // owned by this window
    QIcon icon_;
    QMenu* aboutMenu_ = nullptr; // the window's context menu: the about item
    QTimer* penDetailsTimer_ = nullptr; // refreshes the pen tablet's tilt and eraser line
    EventRouter router_;
};

} // namespace tavik
