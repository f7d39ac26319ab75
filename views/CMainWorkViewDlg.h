#pragma once
// The work view: the canvas on which pen strokes appear live, with the pressure
// read-out and bar, the hint line, the device information rows and the corner
// targets. It owns the pressure ring overlay.
//
// Threads: OnPenEvent, ShowPenId and DrawPressureBar run on the dispatcher
// thread; ShowDeviceInfo and Clear may run on any thread. None of them touches a
// widget: strokes go into an off-screen layer under a small mutex, and widget
// changes are posted. The GUI thread composes the layer and repaints at most
// about 60 times a second, however fast reports arrive.

#include "CPressureRingDlg.h"
#include "ColorRef.h"
#include "CornerTargets.h"
#include "IWorkView.h"
#include "MillisecondClock.h"
#include "PressureBarControl.h"
#include "ScreenMapping.h"
#include "WorkViewTemplate.h"

#include "link/TabletEvent.h"
#include "link/TabletIdentity.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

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
    void SetDrawMode(int mode) override { drawMode_.store(mode, std::memory_order_relaxed); }
    int DrawMode() const override { return drawMode_.load(std::memory_order_relaxed); }
    void SetPenColour(const QColor& colour) override;
    QColor PenColour() const override;
    void SetLineWidth(int width) override { lineWidth_.store(width, std::memory_order_relaxed); }
    int LineWidth() const override { return lineWidth_.load(std::memory_order_relaxed); }
    void SetCornerTest(int on) override;
    int CornerTest() const override { return cornerTest_.load(std::memory_order_relaxed); }
    void SetSmoothing(int on) override { smoothing_.store(on, std::memory_order_relaxed); }
    int Smoothing() const override { return smoothing_.load(std::memory_order_relaxed); }

    void ShowPenId(int penId) override;
    void OnPenEvent(TabletEvent event) override;

    void ShowDeviceInfo(const TabletInfo& info) override;
    TabletInfo DisplayedDevice() const override;
    void ResetDeviceInfo() override;

    // Wipes strokes, dots and pressed targets, and blanks the pressure bar.
    void Clear() override;

    void DrawPressureBar(int maxPressure, int pressure);

    // Test seams. Set before pen events flow.
    void SetClock(MillisecondClock clock) { clock_ = std::move(clock); }
    void PinScreen(QSize screen, QPoint canvasOrigin) { screen_.Pin(screen, canvasOrigin); }

    CPressureRingDlg& Ring() { return *ring_; }
    PressureBarControl& PressureBar() { return *bar_; }
    const TargetRect& Target(int index) const;
    QImage LayerCopy() const;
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

    // Layer access, all under layerMutex_.
    void RenderBackgroundLocked();
    void MarkDirtyLocked(const QRect& rect);
    void MarkBarDirty();
    void StartRepaint();
    void FlushRepaint();

    // Settings written by the main window's commands.
    std::atomic<int> drawMode_ { 1 };
    std::atomic<int> lineWidth_ { 6 };
    std::atomic<int> smoothing_ { 0 };
    std::atomic<ColorRef> penColour_ { MakeColorRef(255, 0, 0) };
    std::atomic<int> cornerTest_ { 0 };

    // The device record and the limits OnPenEvent maps with.
    mutable std::mutex deviceMutex_;
    TabletInfo device_;
    std::atomic<std::int32_t> maxX_ { 0 };
    std::atomic<std::int32_t> maxY_ { 0 };
    std::atomic<std::int32_t> maxPressure_ { 0 };
    std::atomic<std::int32_t> shownPenId_ { 0 }; // the leading integer of control 1031's text

    // Dispatcher-thread state of OnPenEvent.
    TabletEvent previous_ {};
    std::uint32_t textClock_ = 0;
    std::string lastXText_;

    MillisecondClock clock_ = SystemMillisecondClock();
    ScreenMapping screen_;

    mutable std::mutex layerMutex_;
    QImage layer_;
    CornerTargets targets_;
    QRect dirty_;
    bool barDirty_ = false;
    bool repaintPending_ = false;
    QTimer repaintTimer_;
    QElapsedTimer sinceFlush_;
    QObject* watchedTopLevel_ = nullptr;

    PressureBarControl* bar_ = nullptr;
    std::map<int, QLabel*> controls_;
    std::unique_ptr<CPressureRingDlg> ring_;
};

} // namespace tavik
