#include "app/CTavikDlg.h"
#include "ui/ThreadHandOff.h"

#include "app/OwnedWindowReshow.h"
#include "qcui/QcPanel.h"
#include "ui/DialogUnits.h"
#include "ui/LanguageSearch.h"
#include "ui/Messages.h"
#include "ui/SupportHelpers.h"
#include "views/PenDetailsText.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QTimer>

namespace tavik {

namespace {

// Dialog units of the main window's client area (562 x 368).
constexpr int kWidthDlu = 562;
constexpr int kHeightDlu = 368;

const char* const kNoDeviceMessage = "未检测到设备";
const char* const kDeviceSetMessage = "已设定为当前设备";

} // namespace

CTavikDlg::CTavikDlg(Options options, QWidget* parent)
    : QDialog(parent)
    , options_(std::move(options))
    , link_(options_.link)
    , dialogs_(options_.dialogs ? options_.dialogs : std::make_shared<QtUserDialogs>())
    , session_(std::make_unique<TabletSession>(link_))
    , watcher_(std::make_unique<HotPlugWatcher>(link_))
    , connection_(link_, *session_, qcFeed_, *this)
    , eventTarget_(std::make_shared<ListenerTarget<CTavikDlg>>(*this))
    , router_(options_.clock ? options_.clock : SystemMillisecondClock())
{
    setObjectName(QStringLiteral("102"));
    ownedReshow_ = new OwnedWindowReshow(*this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
        | Qt::WindowCloseButtonHint);
    EnsureEmbeddedResources();
    icon_ = QIcon(QStringLiteral(":/icon/128.png"));
    if (!options_.cursorPosition)
        options_.cursorPosition = [] { return QCursor::pos(); };
}

CTavikDlg::~CTavikDlg()
{
    Shutdown();
    // Panels may still refer to the link (the data window's raw-report hook),
    // so they go before the members that keep the link alive.
    layout_.reset();
    const QList<QWidget*> children = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    panels_ = MainPanels {};
    qDeleteAll(children);
}

int CTavikDlg::Run()
{
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    show();
    loop.exec(QEventLoop::DialogExec);
    return result();
}

bool CTavikDlg::OnInitDialog()
{
    // The about item has no title-bar menu to stand in: the window manager owns
    // that. It is the main window's own context menu (contextMenuEvent), which a
    // right click on a panel never opens. Choosing it does nothing.
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    auto* about = new QAction(QString::fromUtf8(kAboutText), this);
    connect(about, &QAction::triggered, this, [this] { OnSysCommand(kAboutCommand); });
    addActions({ separator, about });
    aboutMenu_ = new QMenu(this);
    aboutMenu_->addActions(actions());

    setWindowIcon(icon_);
    setWindowTitle(QString::fromUtf8(kBuiltInTitle));
    LoadLanguage();

    closing_ = 0;

    resize(DluToPxX(kWidthDlu), DluToPxY(kHeightDlu));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    CreatePanels();
    layout_->InitialLayout();
    afterLayout_();

    if (session_->Start() == 0)
        RefreshDeviceDisplay();
    watcher_->Start();
    connection_.Listen();
    link_->RegisterDataListener(eventTarget_->Key(), [target = eventTarget_](TabletEvent event) {
        return target->Call([&](CTavikDlg& window) { return window.OnTabletEvent(event); });
    });
    if (options_.cursorEmulation)
        link_->SetCursorEmulation(true);

    // Polled rather than posted per report: the line changes at a reading pace
    // however fast the tablet reports, and follows plugging without a hook of its own.
    constexpr int kPenDetailsIntervalMs = 100;
    penDetailsTimer_ = new QTimer(this);
    connect(penDetailsTimer_, &QTimer::timeout, this, [this] { UpdatePenDetails(); });
    penDetailsTimer_->start(kPenDetailsIntervalMs);
    UpdatePenDetails();
    return true;
}

void CTavikDlg::UpdatePenDetails()
{
    const auto pen = link_->OpenPenInterface();
    QString text;
    if (pen && !IsClosing())
        text = QString::fromStdString(FormatPenDetails(*pen, link_->LatestPenAxes().Latest()));
    panels_.workView->ShowPenDetails(text);
}

void CTavikDlg::LoadLanguage()
{
    QString exePath = options_.executablePath;
    if (exePath.isEmpty())
        exePath = QCoreApplication::applicationFilePath();
    LanguageSearchPlaces places;
    if (!exePath.isEmpty())
        GetExeDirectory(exePath.toStdString(), places.executableDirectory);
    places.configHome = qEnvironmentVariable("XDG_CONFIG_HOME").toStdString();
    places.home = qEnvironmentVariable("HOME").toStdString();
    places.dataDirectory = TAVIK_DATA_DIR;
    const std::string path = FindLanguageFile(places);
    if (path.empty() || !language_.LoadLanguageFile(path))
        return;
    if (language_.SelectSection("MainDlg") != nullptr) {
        if (const char* title = language_.LookupText("title"))
            setWindowTitle(Utf8ToWide(title));
    }
}

void CTavikDlg::OnSysCommand(int command)
{
    if ((command & ~0xF) == kAboutCommand)
        return; // the about item has nothing behind it
}

// ---- posted messages -------------------------------------------------------

bool CTavikDlg::event(QEvent* e)
{
    HandOffReceived();
    switch (static_cast<int>(e->type())) {
    case UM_MAIN_COMMAND: {
        const auto* m = static_cast<WindowMessage*>(e);
        OnMainCommand(static_cast<int>(m->WParam()), m->LParam());
        return true;
    }
    case UM_EDGE_BUTTON:
        OnEdgeButton(static_cast<WindowMessage*>(e)->WParam());
        return true;
    case UM_EDGE_LOCK:
        OnEdgeLock(static_cast<WindowMessage*>(e)->WParam());
        return true;
    default:
        return QDialog::event(e);
    }
}

int CTavikDlg::OnMainCommand(int code, std::intptr_t lParam)
{
    IWorkView* work = panels_.workView;
    switch (code) {
    case CMD_FULL_SCREEN:
        layout_->OnFullScreen(lParam);
        break;
    case CMD_SINGLE_LINE:
        work->SetDrawMode(1);
        break;
    case CMD_PRESSURE_LINE:
        work->SetDrawMode(2);
        if (lParam > 0)
            PlaceSliderAtCursor();
        break;
    case CMD_MODE_3:
        work->SetDrawMode(3);
        if (lParam > 0)
            panels_.slider->show();
        break;
    case CMD_MODE_4:
        work->SetDrawMode(4);
        break;
    case CMD_PEN_COLOUR:
        if (const auto colour = dialogs_->ChooseColour(this, work->PenColour()))
            work->SetPenColour(*colour);
        break;
    case CMD_CLEAR:
        work->Clear();
        panels_.keyPanel->ResetWheel();
        break;
    case CMD_SELECT_DEVICE:
        SelectDevice();
        break;
    case CMD_EXIT:
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        break;
    case CMD_ADVANCE:
        panels_.advFunction->RunModal(session_.get());
        break;
    case CMD_TOGGLE_MENU_BAR:
        layout_->OnToggleMenuBar();
        break;
    case CMD_TOGGLE_KEY_PANEL:
        layout_->OnToggleKeyPanel();
        break;
    case CMD_TOGGLE_TOOL_BAR:
        layout_->OnToggleToolBar();
        break;
    case CMD_LINE_WIDTH:
        work->SetLineWidth(static_cast<int>(lParam));
        break;
    case CMD_CORNER_TEST:
        work->SetCornerTest(static_cast<int>(lParam));
        work->Clear();
        update();
        break;
    case CMD_SMOOTHING:
        work->SetSmoothing(static_cast<int>(lParam));
        break;
    case CMD_CURSOR_OFF:
    case CMD_CURSOR_OFF2:
        link_->SetCursorEmulation(false);
        break;
    case CMD_SHOW_DATA:
        ShowDataWindow();
        break;
    default:
        break; // codes outside the table are ignored
    }
    return 0;
}

int CTavikDlg::OnEdgeButton(std::intptr_t edgeCode)
{
    layout_->OnEdgeButton(edgeCode);
    return 0;
}

int CTavikDlg::OnEdgeLock(std::intptr_t lock)
{
    layout_->OnEdgeLock(lock);
    return 0;
}

void CTavikDlg::PlaceSliderAtCursor()
{
    QWidget* slider = panels_.slider;
    const int w = slider->width();
    const int h = slider->height();
    const QPoint cursor = options_.cursorPosition();
    slider->move(cursor.x() - w / 3, cursor.y() + 48);
    slider->resize(w, h);
    slider->show();
}

void CTavikDlg::ShowDataWindow()
{
    if (panels_.dataWindow == nullptr)
        panels_.dataWindow = CreateDataWindow();
    if (!panels_.dataWindow->isVisible())
        panels_.dataWindow->show();
}

void CTavikDlg::SelectDevice()
{
    const TabletInfo shown = panels_.workView->DisplayedDevice();
    if (shown.GetVendorIdText().empty() && shown.GetProductIdText().empty()) {
        dialogs_->ShowMessage(this, QString::fromUtf8(kNoDeviceMessage));
        return;
    }
    currentDevice_ = shown;
    RefreshDeviceDisplay();
    dialogs_->ShowMessage(this, QString::fromUtf8(kDeviceSetMessage));
}

void CTavikDlg::RefreshDeviceDisplay()
{
    connection_.RefreshIdentity();
}

void CTavikDlg::ShowDeviceInfo(const TabletInfo& info)
{
    if (panels_.workView)
        panels_.workView->ShowDeviceInfo(info);
}

void CTavikDlg::ClearCanvas()
{
    if (panels_.workView)
        panels_.workView->Clear();
}

void CTavikDlg::Relayout()
{
    layout_->Relayout();
}

void CTavikDlg::PlaceEdgeButtons()
{
    layout_->PlaceEdgeButtons();
}

// ---- keys, size, close -----------------------------------------------------

void CTavikDlg::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Escape: // never cancels the window
    case Qt::Key_Return: // never presses a default button
    case Qt::Key_Enter:
    case Qt::Key_F1: // the help request is answered with nothing
        e->accept();
        return;
    case Qt::Key_F7:
        ShowTimingWindow();
        e->accept();
        return;
    case Qt::Key_F9:
        ShowQcPanel();
        e->accept();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

void CTavikDlg::contextMenuEvent(QContextMenuEvent* e)
{
    // The panels keep their right button (the menu bar's items 3 and 4 use it):
    // a popup opened on the press would take the release from them. The menu
    // opens from the keyboard (menu key, Shift+F10) and on the window's own surface.
    if (e->reason() == QContextMenuEvent::Mouse && childAt(e->pos()) != nullptr) {
        e->ignore();
        return;
    }
    aboutMenu_->popup(e->globalPos());
    e->accept();
}

bool CTavikDlg::OwnedWindowsSettled() const
{
    return ownedReshow_->Done();
}

void CTavikDlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Once this window's map request is out.
    QTimer::singleShot(0, ownedReshow_, &OwnedWindowReshow::Start);
}

void CTavikDlg::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    if (layout_ && width() > 0 && height() > 0)
        layout_->OnResize(size());
}

void CTavikDlg::moveEvent(QMoveEvent* e)
{
    QDialog::moveEvent(e);
    layout_->OnMove();
}

void CTavikDlg::closeEvent(QCloseEvent* e)
{
    StopSessionForClose();
    QDialog::closeEvent(e);
}

void CTavikDlg::StopSessionForClose()
{
    // From here on the data listener hands nothing to a panel and connection
    // changes no longer restart the session (Close waits for one in progress).
    closing_ = 1;
    connection_.Close();
    session_->Stop();
}

void CTavikDlg::Shutdown()
{
    if (shutDown_)
        return;
    shutDown_ = true;
    StopSessionForClose();
    // Waits for a routing in progress; a dispatcher that overran its stop
    // bound then finds the target empty, never this window.
    eventTarget_->Detach();
    link_->UnregisterDataListener(eventTarget_->Key());
    watcher_->Shutdown();
    if (panels_.keypadTool)
        panels_.keypadTool->close();
}

// ---- listeners ---------------------------------------------------------------

int CTavikDlg::OnTabletEvent(const TabletEvent& event)
{
    if (IsClosing())
        return 0;
    return router_.Route(event, panels_, *this);
}

void CTavikDlg::PostClear()
{
    PostMainCommand(this, CMD_CLEAR, 0);
}

void CTavikDlg::DockHiddenKeyPanel()
{
    PostCall(this, [this] {
        QWidget* keys = panels_.keyPanel->Widget();
        if (keys->isVisible())
            return;
        keys->show();
        keys->setGeometry(-keys->width(), 0, keys->width(), keys->height() - 68);
        Relayout();
    });
}

} // namespace tavik
