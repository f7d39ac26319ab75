#pragma once
// Drives the system pointer through a virtual absolute pointing device made with
// uinput: axes 0..65535 and a left button. Works under X11 and Wayland alike.

#include "link/platform/PointerInjector.h"

#include <memory>
#include <mutex>
#include <string>

struct libevdev;
struct libevdev_uinput;

namespace tavik {

class UinputPointerInjector final : public PointerInjector {
public:
    // nullptr when the device cannot be made; `error` then says why.
    static std::unique_ptr<UinputPointerInjector> Create(const std::string& uinputPath, std::string& error);
    ~UinputPointerInjector() override;

    void Inject(const PointerInput& input) override;
    void InjectOnDesktop(const PointerInput& input, const ScreenLayout& layout) override;

    // The event node of the virtual device (for tests).
    std::string DeviceNode() const;

private:
    UinputPointerInjector(libevdev* device, libevdev_uinput* uinput, int fd);

    std::mutex mutex_;
    libevdev* device_;
    libevdev_uinput* uinput_;
    int fd_; // the /dev/uinput descriptor, closed with the device
};

} // namespace tavik
