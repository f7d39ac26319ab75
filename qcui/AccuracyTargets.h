#pragma once
// The accuracy step's targets, drawn full-screen on the screen the pen display is mapped
// to, each at its place in millimetres: the one to tap next as a crosshair in a ring the
// size of the pass line, those done greyed, the instruction across the middle.

#include "link/pointer/TargetGrid.h"

#include <QString>
#include <QWidget>

#include <vector>

class QScreen;

namespace tavik {

class AccuracyTargets : public QWidget {
public:
    explicit AccuracyTargets(QWidget* parent = nullptr);

    // Covers `screen`, whose physical size is widthMm × heightMm, with the targets; `next`
    // is the one to tap (targets.size(): none left).
    void ShowTargets(QScreen* screen, std::vector<TargetPoint> targets, double widthMm, double heightMm,
        std::size_t next, double limitMm, const QString& instruction);
    std::size_t Next() const { return next_; }
    // Where a target sits in this window's pixels.
    QPointF PixelOf(const TargetPoint& target) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<TargetPoint> targets_;
    double widthMm_ = 0, heightMm_ = 0, limitMm_ = 0;
    std::size_t next_ = 0;
    QString instruction_;
};

} // namespace tavik
