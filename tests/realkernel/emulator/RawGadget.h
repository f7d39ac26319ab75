#pragma once
// /dev/raw-gadget: a USB device whose every control request and endpoint transfer
// this process handles. One object is one plugged-in device on one UDC; destroying
// it unplugs the device. Every call but the constructor may block until the host
// acts; a signal (EINTR) ends such a wait.

#include "link/platform/linux/UniqueFd.h"

#include <linux/usb/ch9.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tavik::emulator {

struct GadgetEvent {
    enum class Kind { Connect, Control, Other, Failed };
    Kind kind = Kind::Failed;
    usb_ctrlrequest setup {};
    int error = 0; // errno for Failed
};

class RawGadget {
public:
    // Binds to `udcDevice` (e.g. "dummy_udc.1") at high speed and starts it.
    RawGadget(const std::string& udcDriver, const std::string& udcDevice);
    bool Running() const { return running_; }
    const std::string& Error() const { return error_; }

    GadgetEvent FetchEvent();
    // Ep0 answers: data for an IN request (cut to wLength by the caller), the
    // status stage of an OUT request (with its data), or a stall.
    bool Ep0Write(std::span<const std::uint8_t> data);
    int Ep0Read(std::vector<std::uint8_t>& data, std::size_t length);
    bool Ep0Stall();

    // The handle of an enabled endpoint, or -1.
    int EnableEndpoint(const usb_endpoint_descriptor& descriptor);
    bool Configure();
    // Blocks until the host has taken (or sent) one transfer.
    int EndpointWrite(int handle, std::span<const std::uint8_t> data);
    int EndpointRead(int handle, std::vector<std::uint8_t>& data, std::size_t length);

private:
    UniqueFd fd_;
    bool running_ = false;
    std::string error_;
};

} // namespace tavik::emulator
