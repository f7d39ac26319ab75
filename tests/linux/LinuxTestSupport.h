#pragma once
// Stand-ins for the kernel in Linux backend tests: a sysfs tree laid out like the
// kernel's, hidraw nodes that are socket pairs, and USB strings from a table.

#include "link/platform/linux/HidrawNodeAccess.h"
#include "link/platform/linux/UsbStringReader.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tavik::test {

namespace fs = std::filesystem;

// A temporary directory removed with the object.
class TempDir {
public:
    TempDir()
    {
        char name[] = "/tmp/tavik-linux-XXXXXX";
        path_ = ::mkdtemp(name);
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

inline void WriteText(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
}

// Builds /sys/devices/... and the /sys/class/hidraw links into it.
class FakeSysfs {
public:
    explicit FakeSysfs(fs::path root)
        : root_(std::move(root))
    {
    }
    const fs::path& Root() const { return root_; }

    // A USB device "1-<port>" on bus 1 with its attributes.
    void AddUsbDevice(const std::string& port, const char* vid, const char* pid, const char* bcd, int devnum)
    {
        const fs::path dir = UsbDir(port);
        WriteText(dir / "idVendor", vid);
        WriteText(dir / "idProduct", pid);
        WriteText(dir / "bcdDevice", bcd);
        WriteText(dir / "busnum", "1");
        WriteText(dir / "devnum", std::to_string(devnum));
    }

    // A hidraw node under interface <iface> of USB device "1-<port>"; returns its device path.
    std::string AddUsbHidraw(const std::string& port, int iface, const std::string& hidName, int node)
    {
        const std::string ifaceName = "1-" + port + ":1." + std::to_string(iface);
        return AddHidraw(UsbDir(port) / ifaceName / hidName, node);
    }

    // A hidraw node under an arbitrary parent (Bluetooth, I2C).
    std::string AddHidraw(const fs::path& hidDeviceDir, int node)
    {
        const fs::path nodeDir = hidDeviceDir / "hidraw" / ("hidraw" + std::to_string(node));
        WriteText(nodeDir / "dev", "244:" + std::to_string(node));
        fs::create_directories(root_ / "class" / "hidraw");
        fs::create_directory_symlink(
            fs::relative(nodeDir, root_ / "class" / "hidraw"), root_ / "class" / "hidraw" / nodeDir.filename());
        return "/" + fs::relative(nodeDir, root_).generic_string();
    }

    fs::path UsbDir(const std::string& port) const
    {
        return root_ / "devices/pci0000:00/0000:00:14.0/usb1" / ("1-" + port);
    }

private:
    fs::path root_;
};

// A kernel uevent message as the kernel sends it.
inline std::string Uevent(const std::string& action, const std::string& devpath, const std::string& subsystem)
{
    std::string m = action + "@" + devpath;
    m += '\0';
    for (const std::string& field :
        { "ACTION=" + action, "DEVPATH=" + devpath, "SUBSYSTEM=" + subsystem, std::string("SEQNUM=4711") }) {
        m += field;
        m += '\0';
    }
    return m;
}

// The same event as udevd broadcasts it once its rules ran: udev's header, then
// the properties.
inline std::string UdevEvent(const std::string& action, const std::string& devpath, const std::string& subsystem)
{
    const std::string kernel = Uevent(action, devpath, subsystem);
    const std::string properties = kernel.substr(kernel.find('\0') + 1);
    const std::uint32_t fields[]
        = { htonl(0xfeedcafe), 40, 40, static_cast<std::uint32_t>(properties.size()), 0, 0, 0, 0 };
    std::string m("libudev\0", 8);
    m.append(reinterpret_cast<const char*>(fields), sizeof fields);
    return m + properties;
}

inline std::pair<UniqueFd, UniqueFd> SeqpacketPair()
{
    int fds[2] = { -1, -1 };
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds), 0);
    return { UniqueFd(fds[0]), UniqueFd(fds[1]) };
}

// hidraw nodes as socket pairs: Open hands out one end, the test keeps the other.
class SocketNodes final : public HidrawNodeAccess {
public:
    struct Node {
        HidAttributes attributes;
        std::vector<std::uint8_t> descriptor;
        int openError = 0; // errno Open fails with, 0 to open
        std::optional<std::string> uniq = std::nullopt; // what HIDIOCGRAWUNIQ answers; unset: the call fails
    };

    void SetNode(unsigned node, Node spec)
    {
        std::lock_guard lock(mutex_);
        nodes_[node] = std::move(spec);
    }
    // The test's end of the node's most recent opening.
    int Peer(unsigned node)
    {
        std::lock_guard lock(mutex_);
        return peers_[node].Get();
    }
    void ClosePeer(unsigned node)
    {
        std::lock_guard lock(mutex_);
        peers_[node].Reset();
    }

    int OpenAttempts(unsigned node)
    {
        std::lock_guard lock(mutex_);
        return attempts_[node];
    }

    UniqueFd OpenNode(unsigned node, int& error) override
    {
        std::lock_guard lock(mutex_);
        ++attempts_[node];
        changed_.notify_all();
        auto it = nodes_.find(node);
        if (it == nodes_.end() || it->second.openError) {
            error = it == nodes_.end() ? ENOENT : it->second.openError;
            return {};
        }
        auto [ours, theirs] = SeqpacketPair();
        byFd_[ours.Get()] = node;
        peers_[node] = std::move(theirs);
        return std::move(ours);
    }
    bool RawInfo(int fd, std::uint32_t& bus, HidAttributes& attributes) override
    {
        std::lock_guard lock(mutex_);
        bus = 3;
        attributes = nodes_[byFd_[fd]].attributes;
        return true;
    }
    bool ReportDescriptor(int fd, std::vector<std::uint8_t>& descriptor) override
    {
        std::lock_guard lock(mutex_);
        descriptor = nodes_[byFd_[fd]].descriptor;
        return true;
    }

    bool Uniq(int fd, std::string& uniq) override
    {
        std::lock_guard lock(mutex_);
        const auto& answer = nodes_[byFd_[fd]].uniq;
        if (answer)
            uniq = *answer;
        return answer.has_value();
    }

    // While stalled, a write blocks as a hidraw write does in a USB timeout.
    void StallWrites(bool stalled)
    {
        std::lock_guard lock(mutex_);
        stalled_ = stalled;
        changed_.notify_all();
    }
    // Waits until the node was asked to open `count` times; false if it never is.
    bool WaitForOpenAttempts(unsigned node, int count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return attempts_[node] >= count; });
    }
    // Waits until a write is stuck in the stall; false if none comes.
    bool WaitForStuckWrite()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return stuckWrites_ > 0; });
    }
    long WriteReport(int fd, std::span<const std::uint8_t> report) override
    {
        {
            std::unique_lock lock(mutex_);
            ++stuckWrites_;
            changed_.notify_all();
            changed_.wait(lock, [&] { return !stalled_; });
            --stuckWrites_;
        }
        return static_cast<long>(::write(fd, report.data(), report.size()));
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stalled_ = false;
    int stuckWrites_ = 0;
    std::map<unsigned, Node> nodes_;
    std::map<int, unsigned> byFd_;
    std::map<unsigned, UniqueFd> peers_;
    std::map<unsigned, int> attempts_;
};

// String descriptors from a table, keyed by index; a missing index does not answer.
class TableStrings final : public UsbStringReader {
public:
    std::map<int, std::vector<std::uint8_t>> descriptors; // whole descriptors, header included
    std::vector<UsbDeviceAddress> asked;

    int ReadStringDescriptor(const UsbDeviceAddress& device, std::uint8_t index, std::uint16_t language,
        std::span<std::uint8_t> out) override
    {
        asked.push_back(device);
        auto it = descriptors.find(index);
        if (it == descriptors.end() || language != 0x0409)
            return -9; // a stall
        const std::size_t n = std::min(it->second.size(), out.size());
        std::copy_n(it->second.begin(), n, out.begin());
        return static_cast<int>(n);
    }
};

// A vendor-defined descriptor: input reports 2 and 7 and output report 2, each of
// 15 bytes after the id -> input and output lengths of 16.
inline std::vector<std::uint8_t> TabletDescriptor()
{
    return { 0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x02, 0x75, 0x08, 0x95, 0x0F, 0x09, 0x01, 0x81, 0x02, 0x09,
        0x01, 0x91, 0x02, 0x85, 0x07, 0x09, 0x01, 0x81, 0x02, 0xC0 };
}

} // namespace tavik::test
