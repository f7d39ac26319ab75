#pragma once
// The kernel calls the hidraw device makes on its node, behind a seam so tests can
// stand a socket pair in for /dev/hidrawN.

#include "link/platform/HidPlatform.h"
#include "link/platform/linux/UniqueFd.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace tavik {

class HidrawNodeAccess {
public:
    virtual ~HidrawNodeAccess() = default;

    // Opens hidraw node `node` for reading and writing, non-blocking. On failure
    // the descriptor is invalid and `error` holds the errno.
    virtual UniqueFd OpenNode(unsigned node, int& error) = 0;

    // HIDIOCGRAWINFO: bus type, vendor, product.
    virtual bool RawInfo(int fd, std::uint32_t& bus, HidAttributes& attributes) = 0;

    // HIDIOCGRDESCSIZE + HIDIOCGRDESC.
    virtual bool ReportDescriptor(int fd, std::vector<std::uint8_t>& descriptor) = 0;

    // write(2) of one output report; on hidraw it may block for the USB timeout.
    virtual long WriteReport(int fd, std::span<const std::uint8_t> report)
    {
        return static_cast<long>(::write(fd, report.data(), report.size()));
    }

    // HIDIOCGRAWNAME + HIDIOCGRAWPHYS; false when the node cannot tell.
    virtual bool NameAndPhys(int /*fd*/, std::string& /*name*/, std::string& /*phys*/) { return false; }

    // HIDIOCGRAWUNIQ; false when the node cannot tell (older kernels lack it).
    virtual bool Uniq(int /*fd*/, std::string& /*uniq*/) { return false; }
};

// The real nodes under `devRoot` (normally /dev).
class SystemHidrawNodeAccess final : public HidrawNodeAccess {
public:
    explicit SystemHidrawNodeAccess(std::filesystem::path devRoot = "/dev")
        : devRoot_(std::move(devRoot))
    {
    }

    UniqueFd OpenNode(unsigned node, int& error) override;
    bool RawInfo(int fd, std::uint32_t& bus, HidAttributes& attributes) override;
    bool ReportDescriptor(int fd, std::vector<std::uint8_t>& descriptor) override;
    bool NameAndPhys(int fd, std::string& name, std::string& phys) override;
    bool Uniq(int fd, std::string& uniq) override;

private:
    std::filesystem::path devRoot_;
};

} // namespace tavik
