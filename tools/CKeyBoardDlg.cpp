#include "CKeyBoardDlg.h"
#include "ThreadHandOff.h"

#include "DialogUnits.h"
#include "KeypadLayout.h"
#include "KeypadReader.h"
#include "SupportHelpers.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>

namespace tavik {

namespace {

class KeypadKeyEvent final : public QEvent {
public:
    explicit KeypadKeyEvent(int index)
        : QEvent(static_cast<Type>(CKeyBoardDlg::UM_KEYPAD_KEY))
        , index(index)
    {
    }
    const int index;
};

class KeypadDeviceEvent final : public QEvent {
public:
    explicit KeypadDeviceEvent(HotPlugNotice notice)
        : QEvent(static_cast<Type>(CKeyBoardDlg::UM_KEYPAD_DEVICE_CHANGE))
        , notice(std::move(notice))
    {
    }
    const HotPlugNotice notice;
};

} // namespace

CKeyBoardDlg::CKeyBoardDlg(HidPlatform& platform, WheelTarget wheel)
    : QWidget(nullptr,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , platform_(platform)
    , wheel_(std::move(wheel))
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("QK70键盘测试工具"));
    setFixedSize(DluSize(219, 266));
    // The tool never keeps the program running on its own.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* frame = new QLabel(QStringLiteral("键盘"), this);
    frame->setObjectName(QString::number(IDC_KEYBOARD_PICTURE));
    frame->setGeometry(DluRect(29, 7, 157, 213));
    frame->hide();
    pictureFrame_ = frame;

    highlight_ = new QWidget(this);
    highlight_->setObjectName(QString::number(IDC_KEY_HIGHLIGHT));
    highlight_->setGeometry(DluRect(7, 238, 19, 16));
    highlight_->setAutoFillBackground(true);
    QPalette palette = highlight_->palette();
    palette.setColor(QPalette::Window, QColor(20, 200, 50));
    highlight_->setPalette(palette);
}

CKeyBoardDlg::~CKeyBoardDlg()
{
    if (hotPlug_.joinable()) {
        hotPlugStop_.store(true);
        monitor_->Wake();
        hotPlug_.join();
    }
    CloseKeypad();
}

void CKeyBoardDlg::Create()
{
    monitor_ = platform_.OpenHotPlugMonitor();
    if (!monitor_)
        return;
    hotPlug_ = std::thread([this] { RunHotPlug(); });

    picture_ = LoadPngResource(kPictureResource);

    const std::string path = FindKeypadPath(platform_);
    if (!path.empty() && StartKeypad(path)) {
        show();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        move(screen.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
}

bool CKeyBoardDlg::StartKeypad(const std::string& path)
{
    keypad_ = OpenKeypad(platform_, path);
    if (!keypad_)
        return false;
    SendKeypadStart(*keypad_);

    readerControl_ = std::make_shared<ReaderControl>();
    KeypadReaderParams params;
    params.device = keypad_->handle;
    params.inputLength = keypad_->caps.inputReportByteLength;
    params.control = readerControl_;
    // Posted, never called: the GUI thread may be waiting for this reader.
    params.onKey = [this](int key) { PostEvent(this, new KeypadKeyEvent(key)); };
    reader_ = std::thread([params] { RunKeypadReader(params); });
    return true;
}

void CKeyBoardDlg::CloseKeypad()
{
    if (reader_.joinable()) {
        readerControl_->RequestStop();
        keypad_->handle->Interrupt();
        reader_.join();
    }
    readerControl_.reset();
    keypad_.reset();
}

void CKeyBoardDlg::ShowKeyHighlight(int index)
{
    if (index == kKeypadWheelUp && wheel_)
        wheel_(+1);
    else if (index == kKeypadWheelDown && wheel_)
        wheel_(-1);

    if (const auto rect = KeypadKeyRect(index)) {
        highlight_->setGeometry(*rect);
        highlight_->show();
    } else {
        highlight_->hide();
    }
}

void CKeyBoardDlg::OnDeviceChange(const HotPlugNotice& notice)
{
    if (!notice.hidInterface || !IsKeypadText(notice.path))
        return;
    if (notice.change == HotPlugChange::Arrival) {
        // One keypad at a time: a newly arrived one replaces the open one.
        CloseKeypad();
        // The path is matched upper-cased but opened as given: paths are
        // case-sensitive here.
        if (StartKeypad(notice.path))
            show();
    } else {
        // Any keypad's removal closes the open one; paths are not compared.
        hide();
        CloseKeypad();
    }
}

void CKeyBoardDlg::RunHotPlug()
{
    while (!hotPlugStop_.load()) {
        std::optional<HotPlugNotice> notice = monitor_->WaitNotice();
        if (!notice)
            break;
        PostEvent(this, new KeypadDeviceEvent(std::move(*notice)));
    }
}

bool CKeyBoardDlg::event(QEvent* e)
{
    HandOffReceived();
    if (e->type() == static_cast<QEvent::Type>(UM_KEYPAD_KEY)) {
        ShowKeyHighlight(static_cast<KeypadKeyEvent*>(e)->index);
        return true;
    }
    if (e->type() == static_cast<QEvent::Type>(UM_KEYPAD_DEVICE_CHANGE)) {
        OnDeviceChange(static_cast<KeypadDeviceEvent*>(e)->notice);
        return true;
    }
    return QWidget::event(e);
}

void CKeyBoardDlg::paintEvent(QPaintEvent*)
{
    if (picture_.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(pictureFrame_->geometry(), picture_);
}

void CKeyBoardDlg::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        e->accept(); // the tool has no default or cancel action
        return;
    default:
        QWidget::keyPressEvent(e);
    }
}

} // namespace tavik
