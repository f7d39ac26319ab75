/*
 * Checks pointer injection against real receivers: a private Xvfb server for XTest and an evdev
 * node for uinput. Absolute coordinates run from 0 to 65535, and what arrived is read back through
 * a second channel, a separate X connection or libevdev, not through the injector. The factory's
 * choice is tested with uinput made absent by a path that does not exist: it takes XTest if a
 * display answers, otherwise it gives no injector and one line of explanation. Where Xvfb or
 * uinput cannot be had, the test that needs it is skipped.
 */
#include "link/platform/linux/PointerInjectorFactory.h"
#include "link/platform/linux/UinputPointerInjector.h"
#include "link/platform/linux/X11ScreenMetrics.h"
#include "link/platform/linux/XTestPointerInjector.h"

#include <gtest/gtest.h>

// After gtest, whose internals use names that X11 defines as macros.
#include <X11/Xlib.h>
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

extern char** environ;

namespace tavik {
namespace {

// An Xvfb of its own on a display number the server picks (-displayfd).
class Xvfb {
public:
    Xvfb()
    {
        const std::string program = FindProgram("Xvfb");
        if (program.empty())
            return;
        // Both ends are close-on-exec, so the server inherits only the copy made as descriptor 3.
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3); // dup2 clears close-on-exec
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const char* argv[]
            = { program.c_str(), "-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", nullptr };
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, const_cast<char**>(argv), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        std::string number;
        char c;
        // Blocks until the server has written its number and a newline. The parent's write end is
        // closed above, so a server that dies early gives end of file rather than a hang, and
        // name_ stays empty.
        while (pid_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (!number.empty())
            name_ = ":" + number;
    }
    ~Xvfb()
    {
        // pid_ is -1 when nothing was spawned, and kill with -1 would signal every process the
        // user may signal.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const char* Name() const { return name_.empty() ? nullptr : name_.c_str(); }

private:
    // posix_spawn takes a path and does not search PATH, hence the search here; an empty result
    // leads to a null Name and a skipped test.
    static std::string FindProgram(const std::string& name)
    {
        const char* path = std::getenv("PATH");
        std::istringstream dirs(path ? path : "/usr/bin");
        for (std::string dir; std::getline(dirs, dir, ':');)
            if (::access((dir + "/" + name).c_str(), X_OK) == 0)
                return dir + "/" + name;
        return "";
    }

    pid_t pid_ = -1;
    std::string name_;
};

// The -1 defaults remain when the query fails and match no expected position.
struct PointerState {
    int x = -1, y = -1;
    bool left = false;
};

PointerState QueryPointer(Display* d)
{
    Window root, child;
    int rootX, rootY, winX, winY;
    unsigned mask = 0;
    PointerState s;
    if (XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rootX, &rootY, &winX, &winY, &mask))
        s = { rootX, rootY, (mask & Button1Mask) != 0 };
    return s;
}

TEST(XTestPointerInjector, MovesAndPressesThePointerOfARealXServer)
{
    Xvfb xvfb;
    if (!xvfb.Name())
        GTEST_SKIP() << "Xvfb is not available";
    std::string error;
    auto injector = XTestPointerInjector::Create(xvfb.Name(), error);
    ASSERT_TRUE(injector) << error;
    // The query goes over a separate connection, so it sees a move only if Inject has really
    // delivered it to the server.
    Display* observer = XOpenDisplay(xvfb.Name());
    ASSERT_TRUE(observer);

    auto screen = X11ScreenMetrics::Create(xvfb.Name());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->Width(), 1920);
    EXPECT_EQ(screen->Height(), 1080);

    struct Case {
        std::int32_t ax, ay;
        int x, y;
    };
    // 32767 is what the emulation sends for the centre pixel of a 1920 x 1080 screen.
    for (const Case c : { Case { 32767, 32767, 960, 540 }, Case { 0, 0, 0, 0 }, Case { 65535, 65535, 1919, 1079 },
             Case { -5, 70000, 0, 1079 } }) {
        // Coordinates outside 0 to 65535 are clamped: -5 lands on 0 and 70000 on 1079, the last
        // row. 65535 itself maps to the last pixel, 1919, not to 1920.
        injector->Inject({ PointerInput::Move | PointerInput::Absolute, c.ax, c.ay });
        const PointerState s = QueryPointer(observer);
        EXPECT_EQ(s.x, c.x) << c.ax;
        EXPECT_EQ(s.y, c.y) << c.ay;
    }

    // Without the Move flag the zeros are not a target. The pointer rests at (0, 1079) from the
    // last case, so checking y is enough to notice a jump to (0, 0).
    injector->Inject({ PointerInput::LeftDown, 0, 0 });
    EXPECT_TRUE(QueryPointer(observer).left);
    injector->Inject({ PointerInput::LeftUp, 0, 0 });
    const PointerState released = QueryPointer(observer);
    EXPECT_FALSE(released.left);
    EXPECT_EQ(released.y, 1079); // presses happen where the last move left the pointer

    // Without uinput the factory falls back to XTest on the display.
    std::ostringstream said;
    auto chosen = CreatePointerInjector({ "/nonexistent/uinput", xvfb.Name(), &said });
    EXPECT_TRUE(dynamic_cast<XTestPointerInjector*>(chosen.get()));
    EXPECT_EQ(said.str(), "");
    XCloseDisplay(observer);
}

TEST(PointerInjectorFactory, WithNeitherWayEmulationStaysOffWithOneLine)
{
    std::ostringstream said;
    auto chosen = CreatePointerInjector({ "/nonexistent/uinput", ":-1", &said });
    EXPECT_FALSE(chosen);
    const std::string line = said.str();
    EXPECT_NE(line.find("emulation is off"), std::string::npos) << line;
    EXPECT_NE(line.find("/nonexistent/uinput"), std::string::npos) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
}

TEST(UinputPointerInjector, WritesAbsoluteMovesAndTheLeftButton)
{
    std::string error;
    auto injector = UinputPointerInjector::Create("/dev/uinput", error);
    if (!injector)
        GTEST_SKIP() << "uinput is not available: " << error;
    // Opened before injecting, since an evdev reader gets only events that come after its open;
    // O_NONBLOCK lets the loop below poll.
    const int fd = ::open(injector->DeviceNode().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0) << injector->DeviceNode();
    libevdev* reader = nullptr;
    ASSERT_EQ(libevdev_new_from_fd(fd, &reader), 0);
    EXPECT_EQ(libevdev_get_abs_maximum(reader, ABS_X), 65535);
    EXPECT_TRUE(libevdev_has_event_code(reader, EV_KEY, BTN_LEFT));

    // Nonzero values matter: the kernel drops an absolute event that repeats the axis's current
    // value, so a 0 on a fresh device might not arrive.
    injector->Inject({ PointerInput::Move | PointerInput::Absolute, 1234, 4321 });
    injector->Inject({ PointerInput::LeftDown, 0, 0 });
    std::vector<std::tuple<int, int, int>> seen;
    input_event ev;
    // Gives up after 1000 tries, about a second when nothing comes; sync events are passed over.
    for (int tries = 0; tries < 1000 && seen.size() < 3; ++tries) {
        if (libevdev_next_event(reader, LIBEVDEV_READ_FLAG_NORMAL, &ev) == LIBEVDEV_READ_STATUS_SUCCESS
            && ev.type != EV_SYN)
            seen.emplace_back(ev.type, ev.code, ev.value);
        else
            ::usleep(1000);
    }
    const std::vector<std::tuple<int, int, int>> expected
        = { { EV_ABS, ABS_X, 1234 }, { EV_ABS, ABS_Y, 4321 }, { EV_KEY, BTN_LEFT, 1 } };
    EXPECT_EQ(seen, expected);
    // libevdev_free leaves the descriptor open, so it is closed separately.
    libevdev_free(reader);
    ::close(fd);
}

} // namespace
} // namespace tavik
