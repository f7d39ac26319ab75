#pragma once
// String descriptors through libusb on /dev/bus/usb/BBB/DDD. The node is opened
// directly and wrapped, so libusb never scans the bus and needs no hot-plug thread.

#include "link/platform/linux/UsbStringReader.h"

#include <filesystem>
#include <mutex>

struct libusb_context;

namespace tavik {

class LibusbStringReader final : public UsbStringReader {
public:
    explicit LibusbStringReader(std::filesystem::path usbDevRoot = "/dev/bus/usb");
    ~LibusbStringReader() override;
    LibusbStringReader(const LibusbStringReader&) = delete;
    LibusbStringReader& operator=(const LibusbStringReader&) = delete;

    int ReadStringDescriptor(const UsbDeviceAddress& device, std::uint8_t index, std::uint16_t language,
        std::span<std::uint8_t> out) override;

private:
    std::filesystem::path usbDevRoot_;
    std::mutex mutex_;
    libusb_context* context_ = nullptr; // created on first use, released by the destructor
    bool initFailed_ = false;
};

} // namespace tavik
