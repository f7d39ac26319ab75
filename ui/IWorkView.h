#pragma once
// What the main window needs from the work view (CMainWorkViewDlg): the drawing
// settings its commands write, the pen routing and the device display.
//
// Threads: the settings setters/getters, ResetDeviceInfo and DisplayedDevice run
// on the GUI thread. ShowPenId and OnPenEvent run on the dispatcher thread and
// must not touch widgets directly (paint into a layer, post updates).
// ShowDeviceInfo and Clear are called from the GUI thread and from the hot-plug
// thread (connection changes), so they must be safe from any thread.

#include "link/core/TabletEvent.h"
#include "link/vendor/TabletIdentity.h"

#include <QColor>
#include <QString>

class QWidget;

namespace tavik {

class IWorkView {
public:
    virtual ~IWorkView() = default;

    virtual QWidget* Widget() = 0;

    // Drawing settings (initially: mode 1, pure red, width 6, corner test 0, smoothing 0).
    virtual void SetDrawMode(int mode) = 0;
    virtual int DrawMode() const = 0;
    virtual void SetPenColour(const QColor& colour) = 0;
    virtual QColor PenColour() const = 0;
    virtual void SetLineWidth(int width) = 0;
    virtual int LineWidth() const = 0;
    virtual void SetCornerTest(int on) = 0;
    virtual int CornerTest() const = 0;
    virtual void SetSmoothing(int on) = 0;
    virtual int Smoothing() const = 0;

    // Pen routing, dispatcher thread.
    virtual void ShowPenId(int penId) = 0;
    virtual void OnPenEvent(TabletEvent event) = 0;

    // Device display.
    virtual void ShowDeviceInfo(const TabletInfo& info) = 0;
    virtual TabletInfo DisplayedDevice() const = 0;
    virtual void ResetDeviceInfo() = 0;
    // The line under the rows about a tablet read through its report
    // descriptor; empty hides it. GUI thread.
    virtual void ShowPenDetails(const QString& text) { (void)text; }

    // Invalidate with erase: wipes the strokes and repaints the canvas.
    virtual void Clear() = 0;
};

} // namespace tavik
