/*
 * Turns pen events into strokes on a canvas and shows the pen's values and the device's data in
 * labels around it. OnPenEvent scales an event to canvas pixels and lets layer_ draw from the
 * previous point, with the pressure bar and ring following. The layer's callback queues
 * StartRepaint, which limits the rate, and FlushRepaint turns the collected damage into update
 * calls that paintEvent serves from the layer. Code that may run off the GUI thread reaches the
 * labels through posted events or queued calls. The previous point and the text clock carry over
 * from one pen event to the next.
 */
#include "views/CMainWorkViewDlg.h"
#include "ui/ThreadHandOff.h"

#include "ui/LanguageFile.h"
#include "ui/SupportHelpers.h"
#include "views/DeviceRowFormat.h"
#include "views/DrawingModes.h"
#include "views/ValueUpdateMessage.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QThread>

#include <cstdio>

namespace tavik {

namespace {

// Language keys of the "WorkView" section, applied in this order.
const std::pair<const char*, int> kLanguageKeys[] = {
    { "tip", IDC_HINT },
    { "now_pre", IDC_PRESSURE_LABEL },
    { "attribute", IDC_ATTRIBUTE_HEADING },
    { "value", IDC_VALUE_HEADING },
    { "device", IDC_DEVICE_LABEL },
    { "vid", IDC_VID_LABEL },
    { "pid", IDC_PID_LABEL },
    { "firmware_version", IDC_FIRMWARE_LABEL },
    { "date", IDC_DATE_LABEL },
    { "max_pre", IDC_MAX_PRESSURE_LABEL },
};

constexpr int kBarVisibleWidth = 5;
constexpr int kTextIntervalMs = 30;
constexpr int kRepaintIntervalMs = 17; // at most ~59 repaints a second

// Stored previous points: negative becomes 0, anything else keeps its low 16 bits.
std::int32_t StoredCoordinate(std::int32_t value)
{
    // For example, -5 becomes 0, 1200 stays 1200, and 70000 becomes 4464.
    return value < 0 ? 0 : static_cast<std::int32_t>(static_cast<std::uint16_t>(value));
}

} // namespace

// The layer's callback always goes through the event queue, even on the GUI thread, so
// StartRepaint touches the timer only on the thread that owns it.
CMainWorkViewDlg::CMainWorkViewDlg(QWidget* parent, LanguageFile* language)
    : QWidget(parent)
    , layer_([this] { PostCall(this, [this] { StartRepaint(); }); })
{
    setObjectName(QStringLiteral("154"));
    setAttribute(Qt::WA_OpaquePaintEvent); // the layer covers every pixel
    // Positions are in units of the 8-point dialog font; the labels use that size.
    QFont dialogFont = font();
    dialogFont.setPointSize(8);
    setFont(dialogFont);
    // The labels must be in controls_ before ApplyLanguage runs, because SetControlText silently
    // skips an id it cannot find.
    WorkViewTemplate controls = CreateWorkViewTemplate(*this);
    bar_ = controls.bar;
    controls_ = std::move(controls.labels);
    ring_ = std::make_unique<CPressureRingDlg>();
    LoadCanvasCursor();
    layer_.LayOutTargets(size());
    if (language != nullptr)
        ApplyLanguage(*language);

    repaintTimer_.setSingleShot(true);
    connect(&repaintTimer_, &QTimer::timeout, this, [this] { FlushRepaint(); });
    screen_.Refresh(*this);
}

CMainWorkViewDlg::~CMainWorkViewDlg() = default;

// Labels whose key has no text keep what they show. The section is selected first because the
// lookups pass only a key.
void CMainWorkViewDlg::ApplyLanguage(LanguageFile& language)
{
    if (!language.IsLoaded() || language.SelectSection("WorkView") == nullptr)
        return;
    for (const auto& [key, id] : kLanguageKeys) {
        if (const char* text = language.LookupText(key))
            SetControlText(id, Utf8ToWide(text));
    }
}

void CMainWorkViewDlg::LoadCanvasCursor()
{
    // A pen whose tip, the hot spot, is the image's top-left pixel.
    EnsureEmbeddedResources();
    const QPixmap pen(QStringLiteral(":/cursor/pen.png"));
    // Without the image the canvas keeps the cursor it had.
    if (!pen.isNull())
        setCursor(QCursor(pen, 0, 0));
}

// Gives null for an id the template has no label for; SetControlText relies on this to ignore such
// ids.
QLabel* CMainWorkViewDlg::Control(int id) const
{
    const auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

void CMainWorkViewDlg::SetControlText(int id, const QString& text)
{
    if (QLabel* label = Control(id))
        label->setText(text);
}

// On the GUI thread the text is set before the call returns. From another thread it is set later,
// so the queued call carries its own copy of the text.
void CMainWorkViewDlg::PostControlText(int id, QString text)
{
    if (QThread::currentThread() == thread()) {
        SetControlText(id, text);
        return;
    }
    PostCall(this, [this, id, text = std::move(text)] { SetControlText(id, text); });
}

// Goes through the queue from every thread. The text is copied into the event, so the caller may
// pass a local buffer, as OnPenEvent does. Latin-1 is enough for the digits, blanks and signs sent
// here.
void CMainWorkViewDlg::PostValueUpdate(int id, const char* text)
{
    PostEvent(this, new ValueUpdateMessage(id, QString::fromLatin1(text)));
}

bool CMainWorkViewDlg::event(QEvent* event)
{
    // Comes before the event is examined, as its contents may have been written by another thread.
    HandOffReceived();
    if (event->type() == static_cast<QEvent::Type>(UM_VALUE_UPDATE)) {
        // Other messages of the same number carry no text and change nothing.
        if (const auto* message = dynamic_cast<const ValueUpdateMessage*>(event)) {
            // Only the three live pen values are accepted through this message; any other id is
            // dropped.
            switch (message->WParam()) {
            case IDC_X_VALUE:
            case IDC_Y_VALUE:
                SetControlText(static_cast<int>(message->WParam()), message->Text());
                break;
            case IDC_PRESSURE_VALUE:
                SetControlText(IDC_PRESSURE_VALUE, message->Text());
                Control(IDC_PRESSURE_VALUE)->update();
                break;
            default:
                break;
            }
        }
        // An event with this number ends here even when it carried no text; the rest go on to
        // QWidget.
        return true;
    }
    return QWidget::event(event);
}

// ---- Settings ---------------------------------------------------------------

void CMainWorkViewDlg::SetPenColour(const QColor& colour)
{
    // Relaxed order is enough because the colour is a single value that no other data depends on.
    // OnPenEvent reads it anew for each step it draws, so a change takes effect within a running
    // stroke.
    settings_.penColour.store(QColorToColorRef(colour), std::memory_order_relaxed);
}

QColor CMainWorkViewDlg::PenColour() const
{
    return ColorRefToQColor(settings_.penColour.load(std::memory_order_relaxed));
}

void CMainWorkViewDlg::SetCornerTest(int on)
{
    layer_.SetCornerTest(on);
    // The switch shows with the repaint that follows it, which wipes the canvas.
    Clear();
}

// ---- Pen events ---------------------------------------------------------------

void CMainWorkViewDlg::OnPenEvent(TabletEvent event)
{
    // Tablet units to screen pixels, each axis scaled on its own in single precision.
    const ScreenSnapshot screen = screen_.Snapshot();
    // With a screen width of 1920 and a MaxX of 30720 the factor is 0.0625, so x = 1000 gives 62.5
    // and is cut to 62.
    const float factorX = static_cast<float>(screen.screenWidth) / static_cast<float>(device_.MaxX());
    const float factorY = static_cast<float>(screen.screenHeight) / static_cast<float>(device_.MaxY());
    const std::int32_t screenX = TruncateToInt(static_cast<float>(event.x) * factorX);
    const std::int32_t screenY = TruncateToInt(static_cast<float>(event.y) * factorY);
    // Strokes are in canvas coordinates, whereas the ring below is given the screen coordinates.
    const QPoint to(ScreenToClient(screenX, screen.originX), ScreenToClient(screenY, screen.originY));

    // The value texts show the raw tablet values, at most once per 30 ms.
    const std::uint32_t now = clock_();
    // The unsigned difference survives the clock's wrap: from 4294967290 to 30 is 36 ms, so the
    // texts are sent. A difference of exactly 30 still waits.
    if (now - textClock_ > static_cast<std::uint32_t>(kTextIntervalMs)) {
        // The longest 32-bit value takes 11 characters and the terminator, so 16 bytes hold any of
        // them.
        char x[16];
        char y[16];
        char pressure[16];
        std::snprintf(x, sizeof x, "%5d", event.x);
        std::snprintf(y, sizeof y, "%5d", event.y);
        std::snprintf(pressure, sizeof pressure, "%4d", static_cast<int>(event.pressure));
        PostValueUpdate(IDC_X_VALUE, x);
        PostValueUpdate(IDC_Y_VALUE, y);
        PostValueUpdate(IDC_PRESSURE_VALUE, pressure);
        textClock_ = now;
    }

    // The previous event decides, as a step runs from its point to this one. The first event with
    // the tip down only sets the start, and the event that lifts the pen still draws the last
    // step.
    const bool tipWasDown = previous_.kind == Pen && (previous_.penState == PenDown || previous_.penState == PenMove);
    if (tipWasDown) {
        // The mode, maximum pressure and colour are read once, so the stroke, ring and bar of this
        // event agree even if a setting changes meanwhile.
        const int mode = settings_.drawMode.load(std::memory_order_relaxed);
        const std::int32_t maxPressure = device_.MaxPressure();
        const ColorRef colour = settings_.penColour.load(std::memory_order_relaxed);
        const DrawStep step { QPoint(previous_.x, previous_.y), to, event.pressure,
            static_cast<std::uint32_t>(maxPressure), settings_.lineWidth.load(std::memory_order_relaxed),
            ColorRefToQColor(colour), settings_.smoothing.load(std::memory_order_relaxed) != 0 };
        // When the layer reports that nothing was drawn, the ring and the bar stay as they were.
        if (layer_.Draw(mode, step)) {
            if (mode == DrawModeRing)
                ring_->UpdateRing(
                    event.pressure, static_cast<std::uint32_t>(maxPressure), colour, 1.0f, screenX, screenY);
            DrawPressureBar(maxPressure, event.pressure);
        }
    }

    // Kind and pen state are kept from the event, but its position is replaced with canvas pixels.
    // From here on previous_.x and previous_.y are no longer tablet units.
    previous_ = event;
    previous_.x = StoredCoordinate(to.x());
    previous_.y = StoredCoordinate(to.y());
}

// Damage is marked only when the bar's Draw returns true. The mark goes to the layer so that
// FlushRepaint collects it together with the strokes.
void CMainWorkViewDlg::DrawPressureBar(int maxPressure, int pressure)
{
    if (bar_->Draw(maxPressure, pressure))
        layer_.MarkBarDamaged();
}

void CMainWorkViewDlg::ShowPenId(int penId)
{
    // An id that the device record does not report as changed ends here, which spares a label
    // update.
    if (!device_.ChangePenId(penId))
        return;
    PostControlText(IDC_PEN_ID, QString::number(penId));
}

// ---- Device rows ----------------------------------------------------------------

void CMainWorkViewDlg::ShowDeviceInfo(const TabletInfo& info)
{
    // Stored before the texts are touched, so pen events can scale by the new limits without
    // waiting for the labels.
    device_.Set(info);

    if (QThread::currentThread() == thread()) {
        ApplyDeviceTexts(info);
    } else {
        // The record is captured by value, since the caller's reference may be gone when the
        // queued call runs.
        PostCall(this, [this, info] { ApplyDeviceTexts(info); });
    }
    // The main window repaints the canvas with the new record.
    Clear();
}

// Changes labels directly, so it must run on the GUI thread; ShowDeviceInfo sees to that.
void CMainWorkViewDlg::ApplyDeviceTexts(const TabletInfo& info)
{
    SetControlText(IDC_DEVICE_NAME, QString::fromStdString(info.GetProductName()));
    SetControlText(IDC_VENDOR_ID, QString::fromStdString(info.GetVendorIdText()));
    SetControlText(IDC_PRODUCT_ID, QString::fromStdString(info.GetProductIdText()));
    SetControlText(IDC_FIRMWARE_VERSION, QString::fromStdString(info.GetFirmwareVersion()));
    SetControlText(IDC_DATE, QString::fromStdString(info.GetDate()));
    SetControlText(IDC_MAX_PRESSURE, QString::fromStdString(FormatMaxPressureText(info.maxPressure)));
    SetControlText(IDC_MAX_X, QString::fromStdString(FormatMaxCoordinateText(info.maxX)));
    SetControlText(IDC_MAX_Y, QString::fromStdString(FormatMaxCoordinateText(info.maxY)));
    SetControlText(IDC_SERIAL_NUMBER, QString::fromStdString(info.GetSerialNumber()));
    // This row first shows channelCount; ShowPenId overwrites it when the pen id changes.
    SetControlText(IDC_PEN_ID, QString::number(info.channelCount));
}

TabletInfo CMainWorkViewDlg::DisplayedDevice() const
{
    return device_.Record();
}

void CMainWorkViewDlg::ResetDeviceInfo()
{
    // Uses PostControlText, so the rows can be reset from any thread.
    for (int id : { IDC_DEVICE_NAME, IDC_VENDOR_ID, IDC_PRODUCT_ID, IDC_DATE, IDC_MAX_PRESSURE, IDC_MAX_X, IDC_MAX_Y,
             IDC_SERIAL_NUMBER, IDC_PEN_ID })
        PostControlText(id, QStringLiteral("NULL"));
    device_.ResetPenId();
}

// Works on the label directly and so belongs to the GUI thread. An unchanged text is not set
// again, and an empty one hides the line.
void CMainWorkViewDlg::ShowPenDetails(const QString& text)
{
    QLabel* line = Control(IDC_PEN_DETAILS);
    if (line->text() != text)
        line->setText(text);
    line->setVisible(!text.isEmpty());
}

// ---- Layer and repaint ----------------------------------------------------------

void CMainWorkViewDlg::Clear()
{
    // The bar goes first, so that a repaint following the layer's clearing finds it already blank.
    bar_->Blank();
    layer_.Clear();
}

void CMainWorkViewDlg::StartRepaint()
{
    // A running timer will flush anyway, and damage from this request waits in the layer until
    // then.
    if (repaintTimer_.isActive())
        return;
    // Before the first flush the full interval counts as elapsed, so the first repaint is
    // immediate. Later, a request 5 ms after a flush starts the timer for the remaining 12 ms.
    const qint64 elapsed = sinceFlush_.isValid() ? sinceFlush_.elapsed() : kRepaintIntervalMs;
    if (elapsed >= kRepaintIntervalMs)
        FlushRepaint();
    else
        repaintTimer_.start(static_cast<int>(kRepaintIntervalMs - elapsed));
}

void CMainWorkViewDlg::FlushRepaint()
{
    const StrokeLayer::Damage damage = layer_.TakeDamage();
    // Restarted on each flush, even one without damage, so the interval runs from the last flush
    // and not from the last visible change.
    sinceFlush_.start();
    // Both go into one paint pass; repainting the canvas under the bar repaints the
    // bar with it (a separate update of the bar would paint the canvas twice).
    if (!damage.area.isEmpty())
        update(damage.area);
    if (damage.bar)
        update(QRect(width() - kBarVisibleWidth, 0, kBarVisibleWidth, height()));
}

void CMainWorkViewDlg::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Qt does not erase the background of an opaque widget, so Compose has to fill the whole of
    // this rectangle.
    layer_.Compose(painter, event->rect());
}

void CMainWorkViewDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    // With a width or height of zero the bar keeps its last geometry.
    if (w > 0 && h > 0) {
        // Only the rightmost 5 pixels of the bar lie inside the canvas.
        bar_->setGeometry(w - kBarVisibleWidth, 0, w, h);
    }
    bar_->Blank();
    layer_.Resize(QSize(w, h));
    screen_.Refresh(*this);
}

void CMainWorkViewDlg::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    screen_.Refresh(*this);
}

void CMainWorkViewDlg::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Done on showing, because the canvas may have been placed in another window since it was
    // created.
    WatchTopLevel();
    screen_.Refresh(*this);
}

void CMainWorkViewDlg::WatchTopLevel()
{
    QWidget* top = window();
    // A canvas that is its own window gets its own move and resize events, and a window already
    // watched must not be connected a second time.
    if (top == this || top == watchedTopLevel_)
        return;
    if (watchedTopLevel_ != nullptr)
        watchedTopLevel_->removeEventFilter(this);
    top->installEventFilter(this);
    watchedTopLevel_ = top;
    // The comparison matters after a change of window: when the old one is destroyed later, the
    // pointer to the new one must stay.
    connect(top, &QObject::destroyed, this, [this, top] {
        if (watchedTopLevel_ == top)
            watchedTopLevel_ = nullptr;
    });
}

bool CMainWorkViewDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The canvas's screen origin moves with its window.
    if (watched == watchedTopLevel_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        screen_.Refresh(*this);
    // The window's events are only observed; the base class returns false, so they still reach the
    // window.
    return QWidget::eventFilter(watched, event);
}

// ---- Corner targets -----------------------------------------------------------

void CMainWorkViewDlg::mousePressEvent(QMouseEvent* event)
{
    // Targets react only while the corner test is on. The event goes to the base class either way.
    if (event->button() == Qt::LeftButton && layer_.CornerTest() != 0)
        layer_.PressTarget(event->position().toPoint());
    QWidget::mousePressEvent(event);
}

void CMainWorkViewDlg::mouseReleaseEvent(QMouseEvent* event)
{
    // No position is passed, so letting go of the button anywhere releases the targets, even after
    // the pointer has left the one pressed.
    if (event->button() == Qt::LeftButton && layer_.CornerTest() != 0)
        layer_.ReleaseTargets();
    QWidget::mouseReleaseEvent(event);
}

} // namespace tavik
