#pragma once
// A HID platform holding the simulated tablet (three interfaces, the vendor
// one last) and, optionally, the companion keypad. Plugging and unplugging
// raise the platform's hot-plug notices for every interface concerned.

#include "link/platform/HidPlatform.h"
#include "link/platform/QueuedHotPlugMonitor.h"
#include "link/platform/sim/SimKeypad.h"
#include "link/platform/sim/SimTablet.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tavik {

class SimHidPlatform final : public HidPlatform {
public:
    explicit SimHidPlatform(SimTabletConfig tablet = {}, bool withKeypad = true);

    SimTablet& Tablet() { return *tablet_; }
    SimKeypad& Keypad() { return *keypad_; }

    void PlugTablet();
    void UnplugTablet();
    void PlugKeypad();
    void UnplugKeypad();

    // Hardware id and interface path of interface `mi` of a device.
    static std::string HardwareId(std::uint16_t productId, int mi);
    static std::string InterfacePath(std::uint16_t productId, int mi);
    std::string TabletVendorPath() const;
    std::string KeypadPath() const;

    std::vector<HidInterfaceInfo> EnumerateInterfaces() override;
    std::unique_ptr<HidDevice> Open(const std::string& path) override;
    std::unique_ptr<HotPlugMonitor> OpenHotPlugMonitor() override;

    // What a reader thread asks the system for (PrepareReaderThread), since
    // the simulated tablet's reads run on the reader too; unset: nothing.
    void SetReaderThreadSetup(std::function<std::string()> setup);
    std::string PrepareReaderThread() override;

private:
    std::vector<int> TabletInterfaces() const { return { 0, 1, 2 }; }
    void Raise(HotPlugChange change, const std::vector<std::string>& paths);

    std::shared_ptr<SimTablet> tablet_;
    std::shared_ptr<SimKeypad> keypad_;
    mutable std::mutex mutex_;
    bool tabletPresent_ = true;
    bool keypadPresent_ = true;
    std::function<std::string()> readerSetup_;
    HotPlugMonitorSet monitors_;
};

} // namespace tavik
