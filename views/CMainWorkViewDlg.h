#pragma once
// The work view: the canvas on which pen strokes appear live, with the pressure
// read-out and bar, the hint line, the device information rows and the corner
// targets. It owns the pressure ring overlay.
//
// Threads: OnPenEvent, ShowPenId and DrawPressureBar run on the dispatcher
// thread; ShowDeviceInfo and Clear may run on any thread. None of them touches a
// widget: strokes go into the thread-safe stroke layer, the settings and the
// device record live in their own thread-safe holders, and widget changes are
// posted. Everything else here belongs to the GUI thread, which composes the
// layer and repaints at most about 60 times a second, however fast reports arrive.

#include "ui/IWorkView.h"
#include "ui/MillisecondClock.h"
#include "views/CPressureRingDlg.h"
#include "views/CornerTargets.h"
#include "views/PenSettings.h"
#include "views/PressureBarControl.h"
#include "views/ScreenMapping.h"
#include "views/ShownDevice.h"
#include "views/StrokeLayer.h"
#include "views/WorkViewTemplate.h"

#include "link/core/TabletEvent.h"
#include "link/vendor/TabletIdentity.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <map>
#include <memory>

class QLabel;

namespace tavik {

class LanguageFile;

class CMainWorkViewDlg : public QWidget, public IWorkView {
public:
    // The language file, when given and loaded, replaces labels from its "WorkView" section.
    explicit CMainWorkViewDlg(QWidget* parent = nullptr, LanguageFile* language = nullptr);
    ~CMainWorkViewDlg() override;

    // IWorkView
    QWidget* Widget() override { return this; }
    void SetDrawMode(int mode) override { settings_.drawMode.store(mode, std::memory_order_relaxed); }
    int DrawMode() const override { return settings_.drawMode.load(std::memory_order_relaxed); }
    void SetPenColour(const QColor& colour) override;
    QColor PenColour() const override;
    void SetLineWidth(int width) override { settings_.lineWidth.store(width, std::memory_order_relaxed); }
    int LineWidth() const override { return settings_.lineWidth.load(std::memory_order_relaxed); }
    void SetCornerTest(int on) override;
    int CornerTest() const override { return layer_.CornerTest(); }
    void SetSmoothing(int on) override { settings_.smoothing.store(on, std::memory_order_relaxed); }
    int Smoothing() const override { return settings_.smoothing.load(std::memory_order_relaxed); }

    void ShowPenId(int penId) override;
    void OnPenEvent(TabletEvent event) override;

    void ShowDeviceInfo(const TabletInfo& info) override;
    TabletInfo DisplayedDevice() const override;
    void ResetDeviceInfo() override;
    void ShowPenDetails(const QString& text) override;

    // Wipes strokes, dots and pressed targets, and blanks the pressure bar.
    void Clear() override;

    void DrawPressureBar(int maxPressure, int pressure);

    // Test seams. Set before pen events flow.
    void SetClock(MillisecondClock clock) { clock_ = std::move(clock); }
    void PinScreen(QSize screen, QPoint canvasOrigin) { screen_.Pin(screen, canvasOrigin); }

    CPressureRingDlg& Ring() { return *ring_; }
    PressureBarControl& PressureBar() { return *bar_; }
    const TargetRect& Target(int index) const { return layer_.Target(index); }
    QImage LayerCopy() const { return layer_.Copy(); }
    QLabel* Control(int id) const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ApplyLanguage(LanguageFile& language);
    void LoadCanvasCursor();
    void SetControlText(int id, const QString& text);
    void PostControlText(int id, QString text);
    void PostValueUpdate(int id, const char* text);
    void ApplyDeviceTexts(const TabletInfo& info);
    void WatchTopLevel();

    void StartRepaint();
    void FlushRepaint();

    // Thread-safe parts, shared with the dispatcher and hot-plug threads.
    PenSettings settings_;
    ShownDevice device_;
    ScreenMapping screen_;
    StrokeLayer layer_;

    // Dispatcher-thread state of OnPenEvent; the clock is set before pen events flow.
    TabletEvent previous_ {};
    std::uint32_t textClock_ = 0;
    MillisecondClock clock_ = SystemMillisecondClock();

    // GUI thread only from here on.
    QTimer repaintTimer_;
    QElapsedTimer sinceFlush_;
    QObject* watchedTopLevel_ = nullptr;

    PressureBarControl* bar_ = nullptr;
    std::map<int, QLabel*> controls_;
    std::unique_ptr<CPressureRingDlg> ring_;
};

} // namespace tavik
