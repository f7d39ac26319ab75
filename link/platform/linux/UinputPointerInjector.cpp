/*
 * Creates a virtual pointing device through uinput and writes pointer input to it as evdev events.
 * Create describes the axes and the button with libevdev, has the kernel make the device and hands
 * all three resources to the injector, whose destructor gives them back. Inject is InjectOnDesktop
 * with an empty layout. A mutex keeps the events of one input together up to their closing
 * SYN_REPORT.
 */
#include "link/platform/linux/UinputPointerInjector.h"

#include "link/platform/linux/UniqueFd.h"
#include "link/pointer/DesktopMapping.h"

#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tavik {

namespace {
constexpr int kAbsoluteMax = 65535;
}

std::unique_ptr<UinputPointerInjector> UinputPointerInjector::Create(const std::string& uinputPath, std::string& error)
{
    // Held by UniqueFd until the injector takes over, so each early return closes it.
    UniqueFd fd(::open(uinputPath.c_str(), O_RDWR | O_CLOEXEC));
    if (!fd.Valid()) {
        error = uinputPath + ": " + std::strerror(errno);
        return nullptr;
    }
    libevdev* device = libevdev_new();
    if (!device) {
        error = "out of memory";
        return nullptr;
    }
    libevdev_set_name(device, "Tavik pen cursor");
    input_absinfo axis {};
    axis.minimum = 0;
    axis.maximum = kAbsoluteMax;
    libevdev_enable_event_code(device, EV_ABS, ABS_X, &axis);
    libevdev_enable_event_code(device, EV_ABS, ABS_Y, &axis);
    libevdev_enable_event_code(device, EV_KEY, BTN_LEFT, nullptr);
    libevdev_enable_event_code(device, EV_SYN, SYN_REPORT, nullptr);

    libevdev_uinput* uinput = nullptr;
    // Given an open descriptor, libevdev uses it without taking ownership, so closing it remains
    // this class's task. Failure comes back as a negative errno, hence the sign change for
    // strerror.
    const int rc = libevdev_uinput_create_from_device(device, fd.Get(), &uinput);
    if (rc < 0) {
        error = uinputPath + ": " + std::strerror(-rc);
        libevdev_free(device);
        return nullptr;
    }
    return std::unique_ptr<UinputPointerInjector>(new UinputPointerInjector(device, uinput, fd.Release()));
}

UinputPointerInjector::UinputPointerInjector(libevdev* device, libevdev_uinput* uinput, int fd)
    : device_(device)
    , uinput_(uinput)
    , fd_(fd)
{
}

UinputPointerInjector::~UinputPointerInjector()
{
    // The virtual device goes first because removing it still needs the descriptor, which is
    // closed last.
    libevdev_uinput_destroy(uinput_);
    libevdev_free(device_);
    ::close(fd_);
}

void UinputPointerInjector::Inject(const PointerInput& input)
{
    InjectOnDesktop(input, {});
}

void UinputPointerInjector::InjectOnDesktop(const PointerInput& input, const ScreenLayout& layout)
{
    std::lock_guard lock(mutex_);
    // Only absolute moves are written, as the device has no relative axes. Without a primary
    // screen in the layout the values go to the axes clamped: -5 becomes 0 and 70000 becomes
    // 65535.
    if ((input.flags & PointerInput::Move) && (input.flags & PointerInput::Absolute)) {
        // The absolute axes span the whole desktop; the position belongs on the primary screen.
        DesktopPixel axes { std::clamp(input.dx, 0, kAbsoluteMax), std::clamp(input.dy, 0, kAbsoluteMax) };
        if (HasPrimary(layout))
            axes = DesktopAxes(PrimaryToDesktopPixel(input.dx, input.dy, layout), layout.desktop);
        libevdev_uinput_write_event(uinput_, EV_ABS, ABS_X, axes.x);
        libevdev_uinput_write_event(uinput_, EV_ABS, ABS_Y, axes.y);
    }
    // Buttons follow the position, so a press lands at the new place; an input with both flags
    // gives a press and then a release.
    if (input.flags & PointerInput::LeftDown)
        libevdev_uinput_write_event(uinput_, EV_KEY, BTN_LEFT, 1);
    if (input.flags & PointerInput::LeftUp)
        libevdev_uinput_write_event(uinput_, EV_KEY, BTN_LEFT, 0);
    // Readers of the device take the events since the last report as one change, so this has to
    // come last.
    libevdev_uinput_write_event(uinput_, EV_SYN, SYN_REPORT, 0);
}

std::string UinputPointerInjector::DeviceNode() const
{
    const char* node = libevdev_uinput_get_devnode(uinput_);
    return node ? node : "";
}

} // namespace tavik
