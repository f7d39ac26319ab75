/*
 * Draws the accuracy targets over a whole screen and marks the one to tap next. ShowTargets stores
 * positions in millimetres and asks for a repaint when they, the index or the instruction change;
 * paintEvent turns them into pixels through PixelOf. The window takes no input itself, so progress
 * comes entirely from the caller's next index.
 */
#include "qcui/AccuracyTargets.h"

#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace tavik {

AccuracyTargets::AccuracyTargets(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("accuracyTargets"));
    setWindowTitle(QStringLiteral("Accuracy targets"));
    // The pen taps through to nothing: the taps are read from its reports, not from clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without this the white Window colour set below would not be painted behind the targets.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void AccuracyTargets::ShowTargets(QScreen* screen, std::vector<TargetPoint> targets, double widthMm, double heightMm,
    std::size_t next, double limitMm, const QString& instruction)
{
    // Compared before the new list is moved in; afterwards there would be nothing old left to
    // compare with.
    const bool moved = targets != targets_ || widthMm != widthMm_ || heightMm != heightMm_;
    targets_ = std::move(targets);
    widthMm_ = widthMm;
    heightMm_ = heightMm;
    limitMm_ = limitMm;
    if (moved || next != next_ || instruction != instruction_) {
        next_ = next;
        instruction_ = instruction;
        update();
    }
    // The geometry is set again only when hidden or on the wrong screen, so repeated calls during
    // a step do not keep raising the window.
    if (screen != nullptr && (isHidden() || geometry() != screen->geometry())) {
        setGeometry(screen->geometry());
        showFullScreen();
        raise();
    }
}

// Scales by the share of the screen: 150 mm on a 300 mm wide screen shown 1920 pixels wide gives x
// = 960.
QPointF AccuracyTargets::PixelOf(const TargetPoint& t) const
{
    // Written as a negated comparison so that NaN is caught along with zero and negative sizes.
    if (!(widthMm_ > 0) || !(heightMm_ > 0))
        return {};
    return { t.xMm / widthMm_ * width(), t.yMm / heightMm_ * height() };
}

void AccuracyTargets::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double pxPerMm = widthMm_ > 0 ? width() / widthMm_ : 1;
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        const QPointF at = PixelOf(targets_[i]);
        const bool current = i == next_;
        // At 4 pixels per millimetre the current cross has arms of 20 pixels and the others 6; the
        // minimums keep them visible on coarse screens.
        const double arm = current ? std::max(20.0, 5 * pxPerMm) : std::max(6.0, 1.5 * pxPerMm);
        // Targets are taken in list order, so an index below next_ means done and one above it
        // means waiting.
        const QColor colour = current ? QColor(0xC6, 0x28, 0x28)
            : i < next_               ? QColor(0x7C, 0xB3, 0x42)
                                      : QColor(0xB0, 0xB0, 0xB0);
        painter.setPen(QPen(colour, current ? 1.5 : 1));
        painter.drawLine(at - QPointF(arm, 0), at + QPointF(arm, 0));
        painter.drawLine(at - QPointF(0, arm), at + QPointF(0, arm));
        if (current) {
            // The inner ring is the pass line: a tap inside it is close enough. The outer one
            // only draws the eye to a target that may sit at the very edge.
            const double r = std::max(2.0, limitMm_ * pxPerMm);
            painter.drawEllipse(at, r, r);
            painter.drawEllipse(at, arm * 0.7, arm * 0.7);
        }
    }
    QFont f = font();
    f.setPointSize(20);
    painter.setFont(f);
    painter.setPen(QColor(0x0D, 0x47, 0xA1));
    painter.drawText(rect().adjusted(0, height() / 3, 0, 0), Qt::AlignHCenter | Qt::AlignTop, instruction_);
}

} // namespace tavik
