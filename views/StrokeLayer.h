#pragma once
// The work view's off-screen stroke layer: the canvas image with its background,
// the corner targets and the area not yet repainted. The dispatcher thread draws
// into it, the GUI thread lays it out, clears it and composes it onto the widget;
// every access holds the layer's own lock. The first change after a repaint asks
// for one repaint through the callback given at construction, however many
// changes follow before the GUI thread takes them.

#include "views/CornerTargets.h"
#include "views/DrawingModes.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <atomic>
#include <functional>
#include <mutex>

class QPainter;

namespace tavik {

class StrokeLayer {
public:
    // What changed since the last repaint: a canvas area, and whether the pressure bar changed.
    struct Damage {
        QRect area;
        bool bar = false;
    };

    // `requestRepaint` is called under the layer's lock and must only post.
    explicit StrokeLayer(std::function<void()> requestRepaint);
    StrokeLayer(const StrokeLayer&) = delete;
    StrokeLayer& operator=(const StrokeLayer&) = delete;

    // Any thread. With the corner test on, the background shows the targets.
    void SetCornerTest(int on) { cornerTest_.store(on, std::memory_order_relaxed); }
    int CornerTest() const { return cornerTest_.load(std::memory_order_relaxed); }

    // Any thread: back to the background alone, all of it to be repainted.
    void Clear();

    // Dispatcher thread: draws one pen step in `mode` when its end point lies on
    // the layer (left and top inclusive, right and bottom exclusive); whether it
    // did. Modes without a drawing step only report the point's place.
    bool Draw(int mode, const DrawStep& step);

    // Any thread: the pressure bar beside the layer changed.
    void MarkBarDamaged();

    // GUI thread.
    void LayOutTargets(QSize size); // before the first Resize
    void Resize(QSize size); // a new layer with its background; pending damage is dropped
    void PressTarget(QPoint at); // the target under `at` turns pressed
    void ReleaseTargets(); // every target idle again
    Damage TakeDamage(); // what to repaint; the next change asks for a repaint again
    void Compose(QPainter& painter, const QRect& area) const;
    const TargetRect& Target(int index) const { return targets_.At(index); } // laid out on the GUI thread

    QImage Copy() const;

private:
    void RenderBackgroundLocked();
    void DamageLocked(const QRect& area);

    const std::function<void()> requestRepaint_;
    std::atomic<int> cornerTest_ { 0 };

    mutable std::mutex mutex_;
    QImage image_;
    CornerTargets targets_;
    Damage damage_;
    bool repaintRequested_ = false;
};

} // namespace tavik
