#pragma once
// Shows a window's owned top-level windows (tool bar, keypad tool) once more
// after the window itself is mapped. They were shown while it initialised,
// before its map request, so the window manager took them as windows whose
// owner it did not know and would stack the window above them (in full screen
// too); shown again, they are managed as its own and kept above it.
//
// Under X11 each step waits for the window manager's answer: the owned windows
// are hidden only once it manages them and the window, and shown only once it
// has withdrawn them. Mapped again before that, a window can stay unmapped for
// good (ICCCM 4.1.4). Elsewhere they are hidden and shown at once.

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

namespace tavik {

class OwnedWindowReshow : public QObject {
public:
    // How long each wait for the window manager lasts at most: without one
    // (a bare X server) nothing answers and the windows are shown again anyway.
    static constexpr int kManagedWaitMs = 2000;
    static constexpr int kWithdrawnWaitMs = 1000;

    explicit OwnedWindowReshow(QWidget& owner);

    // Starts with the owner's visible owned windows; harmless when repeated.
    void Start();
    bool Done() const { return phase_ == Phase::Done; }

private:
    enum class Phase { Idle, WaitManaged, WaitWithdrawn, Done };
    void Step();
    void HideWindows();
    void ShowWindows();

    QWidget& owner_;
    QTimer poll_;
    QElapsedTimer waited_;
    QList<QPointer<QWidget>> windows_;
    Phase phase_ = Phase::Idle;
};

} // namespace tavik
