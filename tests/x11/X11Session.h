#pragma once
// An X server of its own (Xvfb, display number picked by the server) with a
// plain window manager (openbox) on it, for tests that drive the real windows
// with real input through the window system.

#include <string>
#include <sys/types.h>

namespace tavik::test {

class X11Session {
public:
    X11Session() = default;
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;
    ~X11Session();

    // Starts the server and the window manager and waits until the manager has
    // taken the screen. False (with a reason) when either is missing or fails.
    bool Start(std::string& error);
    const std::string& DisplayName() const { return name_; }

private:
    pid_t server_ = -1;
    pid_t manager_ = -1;
    std::string name_;
};

// Set by the test runner once its session is up; tests skip without one.
bool X11Available();
void SetX11Available(bool available);

} // namespace tavik::test
