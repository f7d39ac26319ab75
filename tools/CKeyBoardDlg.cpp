/*
 * Shows which keypad key was pressed by moving a coloured marker to that key's rectangle, and
 * turns wheel keys into steps for a callback. The session's callbacks only post events to the
 * window; event() takes them up and hands them to ShowKeyHighlight or OnDeviceChange. Create
 * starts the watching and shows the window if a keypad can be opened, and later notices show or
 * hide it.
 */
#include "tools/CKeyBoardDlg.h"
#include "ui/ThreadHandOff.h"

#include "link/keypad/KeypadReader.h"
#include "tools/KeypadLayout.h"
#include "ui/DialogUnits.h"
#include "ui/SupportHelpers.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>

namespace tavik {

namespace {

// Carries the key index to the window. event() casts by type number alone, so no other event class
// may use UM_KEYPAD_KEY.
class KeypadKeyEvent final : public QEvent {
public:
    explicit KeypadKeyEvent(int index)
        : QEvent(static_cast<Type>(CKeyBoardDlg::UM_KEYPAD_KEY))
        , index(index)
    {
    }
    const int index;
};

// Holds its own copy of the notice, because the reference passed to the callback need not last
// until the event is handled.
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
    , wheel_(std::move(wheel))
    // Posted, never called: the GUI thread may be waiting for these threads.
    , session_(
          platform, [this](int key) { PostEvent(this, new KeypadKeyEvent(key)); },
          [this](const HotPlugNotice& notice) { PostEvent(this, new KeypadDeviceEvent(notice)); })
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("QK70键盘测试工具"));
    setFixedSize(DluSize(219, 266));
    // The tool never keeps the program running on its own.
    setAttribute(Qt::WA_QuitOnClose, false);

    // This label is never seen: it only holds the rectangle into which paintEvent draws the
    // picture.
    auto* frame = new QLabel(QStringLiteral("键盘"), this);
    frame->setObjectName(QString::number(IDC_KEYBOARD_PICTURE));
    frame->setGeometry(DluRect(29, 7, 157, 213));
    frame->hide();
    pictureFrame_ = frame;

    highlight_ = new QWidget(this);
    highlight_->setObjectName(QString::number(IDC_KEY_HIGHLIGHT));
    // The resting place before the first key lies below the picture, which ends at 7 + 213 = 220
    // dialog units, while the marker starts at 238.
    highlight_->setGeometry(DluRect(7, 238, 19, 16));
    // A plain child widget paints the palette's window colour only with this set; without it the
    // marker would not show.
    highlight_->setAutoFillBackground(true);
    QPalette palette = highlight_->palette();
    palette.setColor(QPalette::Window, QColor(20, 200, 50));
    highlight_->setPalette(palette);
}

CKeyBoardDlg::~CKeyBoardDlg() = default;

void CKeyBoardDlg::Create()
{
    // Watching starts before the search for a present keypad, so one plugged in between the two
    // steps can still be reported by a notice. If watching fails, the window stays hidden and has
    // no picture.
    if (!session_.StartWatching())
        return;

    // Loaded even when no keypad is present, since a later notice may show the window.
    picture_ = LoadPngResource(kPictureResource);

    if (session_.OpenPresent()) {
        // Shown before it is centred, because frameGeometry takes in the window frame only once
        // the window is shown. On an available area of 1280 by 1024 at the origin the centre is
        // (639, 511), so a 400 by 500 frame goes to (439, 261).
        show();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        move(screen.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
}

void CKeyBoardDlg::ShowKeyHighlight(int index)
{
    // A wheel index calls the callback, if one was given, and then still goes through the
    // rectangle lookup below like any other key.
    if (index == kKeypadWheelUp && wheel_)
        wheel_(+1);
    else if (index == kKeypadWheelDown && wheel_)
        wheel_(-1);

    // An index without a rectangle hides the marker, so it does not stay on the previous key.
    if (const auto rect = KeypadKeyRect(index)) {
        highlight_->setGeometry(*rect);
        highlight_->show();
    } else {
        highlight_->hide();
    }
}

void CKeyBoardDlg::OnDeviceChange(const HotPlugNotice& notice)
{
    // Only a keypad that was opened or closed changes the visibility; the other results leave the
    // window as it is.
    switch (session_.HandleNotice(notice)) {
    case KeypadSession::NoticeResult::Opened:
        show();
        break;
    case KeypadSession::NoticeResult::Closed:
        hide();
        break;
    case KeypadSession::NoticeResult::Ignored:
    case KeypadSession::NoticeResult::NotOpened:
        break;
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
    // Without a loaded picture there is nothing to draw, and the window keeps its plain
    // background.
    if (picture_.isNull())
        return;
    QPainter painter(this);
    // The image is scaled to the frame's rectangle, whose pixel size comes from dialog units, so
    // smoothing is turned on.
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
