#include "app/OwnedWindowReshow.h"

#include "app/WindowManagerState.h"

#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace tavik {

namespace {

constexpr int kPollMs = 10;

bool Withdrawn(WindowManagerState state)
{
    return state == WindowManagerState::Unmanaged || state == WindowManagerState::Withdrawn;
}

} // namespace

OwnedWindowReshow::OwnedWindowReshow(QWidget& owner)
    : QObject(&owner)
    , owner_(owner)
{
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &OwnedWindowReshow::Step);
}

void OwnedWindowReshow::Start()
{
    if (phase_ != Phase::Idle)
        return;
    for (QWidget* owned : owner_.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (owned->isWindow() && owned->isVisible())
            windows_.append(owned);
    }
    if (WindowManagerStateOf(owner_) == WindowManagerState::NotX11) {
        HideWindows();
        ShowWindows();
        return;
    }
    phase_ = Phase::WaitManaged;
    waited_.start();
    poll_.start();
    Step();
}

void OwnedWindowReshow::Step()
{
    const auto all = [this](auto test) {
        return std::all_of(windows_.cbegin(), windows_.cend(),
            [&](const QPointer<QWidget>& w) { return w.isNull() || test(WindowManagerStateOf(*w)); });
    };
    if (phase_ == Phase::WaitManaged) {
        // The manager handles map requests in order: with the owner managed, the
        // owned windows' earlier requests are handled too.
        if ((IsManaged(WindowManagerStateOf(owner_)) && all(IsManaged)) || waited_.elapsed() >= kManagedWaitMs) {
            HideWindows();
            phase_ = Phase::WaitWithdrawn;
            waited_.start();
        }
    }
    if (phase_ == Phase::WaitWithdrawn && (all(Withdrawn) || waited_.elapsed() >= kWithdrawnWaitMs))
        ShowWindows();
}

void OwnedWindowReshow::HideWindows()
{
    // One the user closed meanwhile stays closed.
    windows_.removeIf([](const QPointer<QWidget>& w) { return w.isNull() || !w->isVisible(); });
    for (const QPointer<QWidget>& w : windows_)
        w->hide();
}

void OwnedWindowReshow::ShowWindows()
{
    poll_.stop();
    for (const QPointer<QWidget>& w : windows_) {
        if (w.isNull())
            continue;
        // The focus stays with the window the user is working in. The attribute
        // reaches the platform window only when it is made, so the window that
        // exists already is told directly.
        const bool quiet = w->testAttribute(Qt::WA_ShowWithoutActivating);
        w->setAttribute(Qt::WA_ShowWithoutActivating);
        if (QWindow* handle = w->windowHandle())
            handle->setProperty("_q_showWithoutActivating", true);
        w->show();
        w->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
        if (QWindow* handle = w->windowHandle())
            handle->setProperty("_q_showWithoutActivating", quiet);
    }
    windows_.clear();
    phase_ = Phase::Done;
}

} // namespace tavik
