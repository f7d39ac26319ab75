#pragma once
// An edge button: a thin slanted tab at an edge of the work view whose click asks
// the main window to hide or show a docked panel (UM_EDGE_BUTTON with its edge code).

#include "ui/IEdgeButton.h"

#include <QColor>
#include <QPolygon>
#include <QWidget>
#include <cstdint>

namespace tavik {

class CRetractButtonDlg : public QWidget, public IEdgeButton {
public:
    enum Shape : int { Vertical = 2, Horizontal = 3 };

    inline static const QColor kUnlockedBody { 0, 122, 222 };
    inline static const QColor kLockedBody { 220, 220, 220 };
    inline static const QColor kGrip { 128, 128, 128 };

    explicit CRetractButtonDlg(QWidget* parent = nullptr);

    // Set before Create(): 2 vertical tab, 3 horizontal tab, anything else no shape.
    void SetShape(int shape) { shape_ = shape; }
    void SetEdgeCode(int code) { edgeCode_ = code; }
    int Shape() const { return shape_; }
    int EdgeCode() const { return edgeCode_; }

    // Window initialisation: cuts the window down to the tab's outline.
    void Create();

    // The tab's outline in window coordinates; empty for an unknown shape.
    static QPolygon Outline(int shape);

    // Where the click goes; by default the parent of the parent window (the main
    // window, as the button sits in the work view) at the time of posting.
    void SetCommandTarget(QObject* target) { target_ = target; }

    QWidget* Widget() override { return this; }
    void SetLockFlag(std::uint8_t locked) override { lockFlag_ = locked; }
    std::uint8_t LockFlag() const override { return lockFlag_; }
    int Pressed() const { return pressed_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int shape_ = 0;
    int edgeCode_ = 0;
    int pressed_ = 0;
    std::uint8_t lockFlag_ = 0;
    QObject* target_ = nullptr;
};

} // namespace tavik
