#include "CMainWorkViewDlg.h"
#include "ThreadHandOff.h"

#include "DeviceRowFormat.h"
#include "DrawingModes.h"
#include "LanguageFile.h"
#include "SupportHelpers.h"
#include "ValueUpdateMessage.h"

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

const QColor kDiagonalColour { 177, 177, 177 };

constexpr int kBarVisibleWidth = 5;
constexpr int kTextIntervalMs = 30;
constexpr int kRepaintIntervalMs = 17; // at most ~59 repaints a second

// Stored previous points: negative becomes 0, anything else keeps its low 16 bits.
std::int32_t StoredCoordinate(std::int32_t value)
{
    return value < 0 ? 0 : static_cast<std::int32_t>(static_cast<std::uint16_t>(value));
}

} // namespace

CMainWorkViewDlg::CMainWorkViewDlg(QWidget* parent, LanguageFile* language)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("154"));
    setAttribute(Qt::WA_OpaquePaintEvent); // the layer covers every pixel
    // Positions are in units of the 8-point dialog font; the labels use that size.
    QFont dialogFont = font();
    dialogFont.setPointSize(8);
    setFont(dialogFont);
    WorkViewTemplate controls = CreateWorkViewTemplate(*this);
    bar_ = controls.bar;
    controls_ = std::move(controls.labels);
    ring_ = std::make_unique<CPressureRingDlg>();
    LoadCanvasCursor();
    {
        std::lock_guard lock(layerMutex_);
        targets_.LayoutTargets(width(), height());
    }
    if (language != nullptr)
        ApplyLanguage(*language);

    repaintTimer_.setSingleShot(true);
    connect(&repaintTimer_, &QTimer::timeout, this, [this] { FlushRepaint(); });
    screen_.Refresh(*this);
}

CMainWorkViewDlg::~CMainWorkViewDlg() = default;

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
    if (!pen.isNull())
        setCursor(QCursor(pen, 0, 0));
}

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

void CMainWorkViewDlg::PostControlText(int id, QString text)
{
    if (QThread::currentThread() == thread()) {
        SetControlText(id, text);
        return;
    }
    PostCall(this, [this, id, text = std::move(text)] { SetControlText(id, text); });
}

void CMainWorkViewDlg::PostValueUpdate(int id, const char* text)
{
    PostEvent(this, new ValueUpdateMessage(id, QString::fromLatin1(text)));
}

bool CMainWorkViewDlg::event(QEvent* event)
{
    HandOffReceived();
    if (event->type() == static_cast<QEvent::Type>(UM_VALUE_UPDATE)) {
        // Other messages of the same number carry no text and change nothing.
        if (const auto* message = dynamic_cast<const ValueUpdateMessage*>(event)) {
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
        return true;
    }
    return QWidget::event(event);
}

// ---- Settings ---------------------------------------------------------------

void CMainWorkViewDlg::SetPenColour(const QColor& colour)
{
    penColour_.store(QColorToColorRef(colour), std::memory_order_relaxed);
}

QColor CMainWorkViewDlg::PenColour() const
{
    return ColorRefToQColor(penColour_.load(std::memory_order_relaxed));
}

void CMainWorkViewDlg::SetCornerTest(int on)
{
    cornerTest_.store(on, std::memory_order_relaxed);
    // The switch shows with the repaint that follows it, which wipes the canvas.
    Clear();
}

// ---- Pen events ---------------------------------------------------------------

void CMainWorkViewDlg::OnPenEvent(TabletEvent event)
{
    // Tablet units to screen pixels, each axis scaled on its own in single precision.
    const ScreenSnapshot screen = screen_.Snapshot();
    const float factorX
        = static_cast<float>(screen.screenWidth) / static_cast<float>(maxX_.load(std::memory_order_relaxed));
    const float factorY
        = static_cast<float>(screen.screenHeight) / static_cast<float>(maxY_.load(std::memory_order_relaxed));
    const std::int32_t screenX = TruncateToInt(static_cast<float>(event.x) * factorX);
    const std::int32_t screenY = TruncateToInt(static_cast<float>(event.y) * factorY);
    const QPoint to(ScreenToClient(screenX, screen.originX), ScreenToClient(screenY, screen.originY));

    // The value texts show the raw tablet values, at most once per 30 ms.
    const std::uint32_t now = clock_();
    if (now - textClock_ > static_cast<std::uint32_t>(kTextIntervalMs)) {
        char x[16];
        char y[16];
        char pressure[16];
        std::snprintf(x, sizeof x, "%5d", event.x);
        std::snprintf(y, sizeof y, "%5d", event.y);
        std::snprintf(pressure, sizeof pressure, "%4d", static_cast<int>(event.pressure));
        lastXText_ = x;
        PostValueUpdate(IDC_X_VALUE, x);
        PostValueUpdate(IDC_Y_VALUE, y);
        PostValueUpdate(IDC_PRESSURE_VALUE, pressure);
        textClock_ = now;
    }

    const bool tipWasDown = previous_.kind == Pen && (previous_.penState == PenDown || previous_.penState == PenMove);
    if (tipWasDown) {
        const int mode = drawMode_.load(std::memory_order_relaxed);
        const std::uint32_t maxPressure = static_cast<std::uint32_t>(maxPressure_.load(std::memory_order_relaxed));
        bool inside = false;
        {
            std::lock_guard lock(layerMutex_);
            // Left and top inclusive, right and bottom exclusive.
            inside = to.x() >= 0 && to.y() >= 0 && to.x() < layer_.width() && to.y() < layer_.height();
            if (inside && mode >= DrawModeSingleLine && mode <= DrawModeDots) {
                const DrawStep step { QPoint(previous_.x, previous_.y), to, event.pressure, maxPressure,
                    lineWidth_.load(std::memory_order_relaxed),
                    ColorRefToQColor(penColour_.load(std::memory_order_relaxed)),
                    smoothing_.load(std::memory_order_relaxed) != 0 };
                QPainter painter(&layer_);
                QRect touched;
                if (mode == DrawModeSingleLine)
                    touched = DrawSingleLine(painter, step);
                else if (mode == DrawModePressureLine)
                    touched = DrawPressureLine(painter, step);
                else
                    touched = DrawDot(painter, step);
                if (!touched.isEmpty())
                    MarkDirtyLocked(touched);
            }
        }
        if (inside) {
            if (mode == DrawModeRing)
                ring_->UpdateRing(
                    event.pressure, maxPressure, penColour_.load(std::memory_order_relaxed), 1.0f, screenX, screenY);
            DrawPressureBar(maxPressure_.load(std::memory_order_relaxed), event.pressure);
        }
    }

    previous_ = event;
    previous_.x = StoredCoordinate(to.x());
    previous_.y = StoredCoordinate(to.y());
}

void CMainWorkViewDlg::DrawPressureBar(int maxPressure, int pressure)
{
    if (bar_->Draw(maxPressure, pressure))
        MarkBarDirty();
}

void CMainWorkViewDlg::ShowPenId(int penId)
{
    if (shownPenId_.exchange(penId, std::memory_order_relaxed) == penId)
        return;
    PostControlText(IDC_PEN_ID, QString::number(penId));
}

// ---- Device rows ----------------------------------------------------------------

void CMainWorkViewDlg::ShowDeviceInfo(const TabletInfo& info)
{
    {
        std::lock_guard lock(deviceMutex_);
        device_ = info;
    }
    maxX_.store(info.maxX, std::memory_order_relaxed);
    maxY_.store(info.maxY, std::memory_order_relaxed);
    maxPressure_.store(info.maxPressure, std::memory_order_relaxed);
    shownPenId_.store(info.channelCount, std::memory_order_relaxed);

    if (QThread::currentThread() == thread()) {
        ApplyDeviceTexts(info);
    } else {
        PostCall(this, [this, info] { ApplyDeviceTexts(info); });
    }
    // The main window repaints the canvas with the new record.
    Clear();
}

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
    SetControlText(IDC_PEN_ID, QString::number(info.channelCount));
}

TabletInfo CMainWorkViewDlg::DisplayedDevice() const
{
    std::lock_guard lock(deviceMutex_);
    return device_;
}

void CMainWorkViewDlg::ResetDeviceInfo()
{
    for (int id : { IDC_DEVICE_NAME, IDC_VENDOR_ID, IDC_PRODUCT_ID, IDC_DATE, IDC_MAX_PRESSURE, IDC_MAX_X, IDC_MAX_Y,
             IDC_SERIAL_NUMBER, IDC_PEN_ID })
        PostControlText(id, QStringLiteral("NULL"));
    shownPenId_.store(0, std::memory_order_relaxed);
}

// ---- Layer and repaint ----------------------------------------------------------

void CMainWorkViewDlg::Clear()
{
    bar_->Blank();
    std::lock_guard lock(layerMutex_);
    RenderBackgroundLocked();
    MarkDirtyLocked(layer_.rect());
}

void CMainWorkViewDlg::RenderBackgroundLocked()
{
    if (layer_.isNull())
        return;
    layer_.fill(Qt::white);
    QPainter painter(&layer_);
    const int w = layer_.width();
    const int h = layer_.height();
    {
        painter.save();
        UsePixelCentres(painter);
        painter.setPen(QPen(kDiagonalColour, 1.0));
        painter.drawLine(0, 0, w, h);
        painter.drawLine(w, 0, 0, h);
        painter.restore();
    }
    if (cornerTest_.load(std::memory_order_relaxed) != 0)
        targets_.FillAll(painter, kTargetIdleColour);
}

void CMainWorkViewDlg::MarkDirtyLocked(const QRect& rect)
{
    if (!rect.isEmpty())
        dirty_ |= rect;
    if (repaintPending_)
        return;
    repaintPending_ = true;
    PostCall(this, [this] { StartRepaint(); });
}

void CMainWorkViewDlg::MarkBarDirty()
{
    std::lock_guard lock(layerMutex_);
    barDirty_ = true;
    MarkDirtyLocked(QRect());
}

void CMainWorkViewDlg::StartRepaint()
{
    if (repaintTimer_.isActive())
        return;
    const qint64 elapsed = sinceFlush_.isValid() ? sinceFlush_.elapsed() : kRepaintIntervalMs;
    if (elapsed >= kRepaintIntervalMs)
        FlushRepaint();
    else
        repaintTimer_.start(static_cast<int>(kRepaintIntervalMs - elapsed));
}

void CMainWorkViewDlg::FlushRepaint()
{
    QRect dirty;
    bool barDirty = false;
    {
        std::lock_guard lock(layerMutex_);
        dirty = std::exchange(dirty_, QRect());
        barDirty = std::exchange(barDirty_, false);
        repaintPending_ = false;
    }
    sinceFlush_.start();
    // Both go into one paint pass; repainting the canvas under the bar repaints the
    // bar with it (a separate update of the bar would paint the canvas twice).
    if (!dirty.isEmpty())
        update(dirty);
    if (barDirty)
        update(QRect(width() - kBarVisibleWidth, 0, kBarVisibleWidth, height()));
}

QImage CMainWorkViewDlg::LayerCopy() const
{
    std::lock_guard lock(layerMutex_);
    return layer_.copy();
}

const TargetRect& CMainWorkViewDlg::Target(int index) const
{
    return targets_.At(index);
}

void CMainWorkViewDlg::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    std::lock_guard lock(layerMutex_);
    if (!layer_.isNull())
        painter.drawImage(event->rect(), layer_, event->rect());
}

void CMainWorkViewDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    if (w > 0 && h > 0) {
        // Only the rightmost 5 pixels of the bar lie inside the canvas.
        bar_->setGeometry(w - kBarVisibleWidth, 0, w, h);
    }
    bar_->Blank();
    {
        std::lock_guard lock(layerMutex_);
        if (w > 0 && h > 0)
            targets_.LayoutTargets(w, h);
        layer_ = w > 0 && h > 0 ? QImage(w, h, QImage::Format_ARGB32_Premultiplied) : QImage();
        RenderBackgroundLocked();
        dirty_ = QRect();
    }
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
    WatchTopLevel();
    screen_.Refresh(*this);
}

void CMainWorkViewDlg::WatchTopLevel()
{
    QWidget* top = window();
    if (top == this || top == watchedTopLevel_)
        return;
    if (watchedTopLevel_ != nullptr)
        watchedTopLevel_->removeEventFilter(this);
    top->installEventFilter(this);
    watchedTopLevel_ = top;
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
    return QWidget::eventFilter(watched, event);
}

// ---- Corner targets -----------------------------------------------------------

void CMainWorkViewDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && cornerTest_.load(std::memory_order_relaxed) != 0) {
        const QPoint at = event->position().toPoint();
        std::lock_guard lock(layerMutex_);
        const int index = targets_.HitTest(at.x(), at.y());
        if (index >= 0 && !layer_.isNull()) {
            QPainter painter(&layer_);
            targets_.FillOne(painter, index, kTargetPressedColour);
            MarkDirtyLocked(layer_.rect());
        }
    }
    QWidget::mousePressEvent(event);
}

void CMainWorkViewDlg::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && cornerTest_.load(std::memory_order_relaxed) != 0) {
        std::lock_guard lock(layerMutex_);
        if (!layer_.isNull()) {
            QPainter painter(&layer_);
            targets_.FillAll(painter, kTargetIdleColour);
            MarkDirtyLocked(layer_.rect());
        }
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace tavik
