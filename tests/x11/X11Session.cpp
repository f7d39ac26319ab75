/*
 * Runs a private X server and a window manager as child processes, and keeps the process-wide flag
 * that says whether tests may use them. Start works in a fixed order: it finds the programs,
 * spawns the server, reads the display number back through a pipe, exports it in DISPLAY, spawns
 * the manager and polls until a probe window gets a frame. When a step fails, Start returns at
 * once with a reason and leaves children already running to the destructor. Start never sets the
 * availability flag; its caller does that separately.
 */
#include "tests/x11/X11Session.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <vector>

// Last: Xlib defines macros that clash with other headers' names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace tavik::test {

namespace {

// Starts as false, so X11Available reports no server until SetX11Available has been called.
bool g_available = false;

// Tries the PATH directories in order and returns the first executable match, or an empty string
// when there is none. With PATH unset only /usr/bin is searched.
std::string FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (::access((dir + "/" + name).c_str(), X_OK) == 0)
            return dir + "/" + name;
    return "";
}

// Asks the child to end, then blocks until it has been reaped, so no zombie remains. The test for
// a positive pid matters because kill with -1 would signal every process the user may signal.
// Resetting pid to -1 makes a second call harmless.
void Stop(pid_t& pid)
{
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

// A window manager announces itself with _NET_SUPPORTING_WM_CHECK on the root window.
bool ManagerRunning(Display* display)
{
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(
        display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data);
    if (data != nullptr)
        XFree(data);
    // A missing property also returns Success, but with a count of 0, so the status alone would
    // not prove that a manager is there.
    return status == Success && count == 1;
}

// The manager announces itself before it handles map requests, and a window
// mapped in between is never managed (nor shown). Probe windows until one is
// reparented into a frame: from then on new windows are managed.
bool ManagesNewWindows(Display* display, const std::chrono::steady_clock::time_point deadline)
{
    bool framed = false;
    while (!framed && std::chrono::steady_clock::now() < deadline) {
        const ::Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(display, probe);
        // Pushes the map request to the server before the 200 ms for this probe begin.
        XSync(display, False);
        // Waiting longer on a probe that was mapped too early would not help, so each one is
        // polled for about 200 ms and then replaced by a new one until the deadline.
        const auto retry = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (!framed && std::chrono::steady_clock::now() < retry) {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (XQueryTree(display, probe, &root, &parent, &children, &count))
                framed = parent != root;
            if (children != nullptr)
                XFree(children);
            if (!framed)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        XDestroyWindow(display, probe);
        XSync(display, False);
    }
    return framed;
}

} // namespace

bool X11Available()
{
    return g_available;
}

void SetX11Available(bool available)
{
    g_available = available;
}

X11Session::~X11Session()
{
    // The manager is a client of the server, so it is stopped and reaped while its server still
    // runs.
    Stop(manager_);
    Stop(server_);
}

bool X11Session::Start(std::string& error)
{
    const std::string server = FindProgram("Xvfb");
    const std::string manager = FindProgram("openbox");
    if (server.empty() || manager.empty()) {
        error = "Xvfb or openbox is not installed (scripts/install-deps)";
        return false;
    }
    int fds[2];
    // Close-on-exec keeps the original pipe ends out of the spawned programs; the server gets the
    // write end only as descriptor 3, the number passed to -displayfd.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error = "pipe failed";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3); // dup2 clears close-on-exec
    // Neither output is the test's: a server orphaned by a crashed test must not
    // hold ctest's pipe open, and setpriv ends it with the test where present.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string setpriv = FindProgram("setpriv");
    std::vector<const char*> serverArgv;
    // The wrapper is optional. It replaces itself with the program after \"--\", so the spawned
    // pid is still the one that Stop has to signal.
    if (!setpriv.empty())
        serverArgv = { setpriv.c_str(), "--pdeathsig", "KILL", "--" };
    for (const char* arg : { server.c_str(), "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp" })
        serverArgv.push_back(arg);
    serverArgv.push_back(nullptr);
    if (posix_spawn(&server_, serverArgv[0], &actions, nullptr, const_cast<char**>(serverArgv.data()), environ) != 0)
        server_ = -1;
    ::close(fds[1]);
    // The server writes its number as text ending in a newline: \"99\\n\" gives \":99\" as the
    // display name. The parent has closed its own write end by now, so a server that exits early
    // ends the loop with end of file instead of blocking it.
    std::string number;
    char c;
    while (server_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    if (number.empty()) {
        posix_spawn_file_actions_destroy(&actions);
        error = "Xvfb did not start";
        return false;
    }
    name_ = ":" + number;
    ::setenv("DISPLAY", name_.c_str(), 1);

    std::vector<const char*> managerArgv;
    if (!setpriv.empty())
        managerArgv = { setpriv.c_str(), "--pdeathsig", "KILL", "--" };
    managerArgv.insert(managerArgv.end(), { manager.c_str(), "--sm-disable", nullptr });
    // The manager needs its own action list: the first one also duplicates the pipe's write end,
    // which is already closed here.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&manager_, managerArgv[0], &quiet, nullptr, const_cast<char**>(managerArgv.data()), environ) != 0)
        manager_ = -1;
    posix_spawn_file_actions_destroy(&quiet);
    posix_spawn_file_actions_destroy(&actions);

    Display* display = XOpenDisplay(name_.c_str());
    if (display == nullptr || manager_ < 0) {
        if (display != nullptr)
            XCloseDisplay(display);
        error = "cannot reach the X server or start openbox";
        return false;
    }
    // The manager needs a moment to take the screen; a dead manager ends the wait.
    bool running = false;
    // One 20 second limit covers both waits, first for the manager's announcement and then for a
    // framed probe.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // With WNOHANG, waitpid returns 0 as long as the manager is still running.
    while (!(running = ManagerRunning(display)) && std::chrono::steady_clock::now() < deadline
        && ::waitpid(manager_, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (running)
        running = ManagesNewWindows(display, deadline);
    XCloseDisplay(display);
    if (!running)
        error = "openbox did not take the screen";
    return running;
}

} // namespace tavik::test
