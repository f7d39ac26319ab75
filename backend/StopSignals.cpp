/*
 * Lets a caller wait a limited time for a stop request, with one implementation per platform
 * behind the same class. On Windows a console handler sets an event; elsewhere a signalfd collects
 * the signals, which must already be blocked or their default action would end the process. Both
 * report success through fd_, so Valid is shared.
 */
#include "backend/StopSignals.h"

#include "backend/HeadlessRecord.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>
#endif

namespace tavik {

#ifdef _WIN32

namespace {

// The console calls its handler on a thread of its own, with no way to pass
// state: the one event it sets lives as long as the process.
HANDLE StopEvent()
{
    // Manual reset, initially unset: once a stop arrives, every later wait returns at once.
    static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

BOOL WINAPI OnConsoleControl(DWORD kind)
{
    if (kind == CTRL_C_EVENT || kind == CTRL_BREAK_EVENT || kind == CTRL_CLOSE_EVENT) {
        SetEvent(StopEvent());
        return TRUE;
    }
    return FALSE;
}

} // namespace

void BlockStopSignals() { }

StopSignals::StopSignals()
{
    // The event is created before the handler that sets it is registered. Here 0 only marks the
    // handler as installed; it is no descriptor.
    if (StopEvent() != nullptr && SetConsoleCtrlHandler(OnConsoleControl, TRUE))
        fd_ = 0;
}

StopSignals::~StopSignals()
{
    if (fd_ == 0)
        SetConsoleCtrlHandler(OnConsoleControl, FALSE);
}

bool StopSignals::WaitFor(int waitMs)
{
    return WaitForSingleObject(StopEvent(), static_cast<DWORD>(waitMs < 0 ? 0 : waitMs)) == WAIT_OBJECT_0;
}

#else

namespace {

sigset_t StopSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

void BlockStopSignals()
{
    const sigset_t set = StopSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

StopSignals::StopSignals()
{
    const sigset_t set = StopSignalSet();
    fd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

StopSignals::~StopSignals()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool StopSignals::WaitFor(int waitMs)
{
    pollfd p { fd_, POLLIN, 0 };
    if (::poll(&p, 1, waitMs) > 0 && (p.revents & POLLIN)) {
        // Reading consumes the signal, so it is reported once.
        signalfd_siginfo info {};
        return ::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info);
    }
    return false;
}

#endif

bool StopSignals::Valid() const
{
    return fd_ >= 0;
}

} // namespace tavik
