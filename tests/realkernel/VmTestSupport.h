#pragma once
// Helpers for the tests that run inside the real-kernel VM: the USB device
// emulator as a child process that the test commands and listens to, waits for
// the kernel's nodes, and the project's programs by path.

#include "link/platform/linux/LinuxHidPlatform.h"
#include "link/platform/linux/UniqueFd.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tavik::vmtest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Generous: the VM's CPU is emulated, a few times slower than the machine's.
constexpr auto kPatience = 20s;

inline std::string Program(const char* relative)
{
    return std::string(TAVIK_BINARY_DIR) + "/" + relative;
}
inline std::string Data(const char* relative)
{
    return std::string(TAVIK_TEST_DATA) + "/" + relative;
}

// Every test here needs the kernel's USB gadget side: it runs only inside the VM.
class RealKernelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("TAVIK_IN_VM"))
            GTEST_SKIP() << "runs inside the real-kernel VM (tests/realkernel/run)";
    }
};

inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = kPatience)
{
    for (const auto until = std::chrono::steady_clock::now() + bound; std::chrono::steady_clock::now() < until;) {
        if (done())
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return done();
}

// tavik-usb-emulator as a child: commands go to its standard input, and every
// line it writes is kept for the test to wait on.
class Emulator {
public:
    explicit Emulator(std::vector<std::string> args)
    {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        commands_.Reset(in[1]);
        UniqueFd readEnd(in[0]), output(out[0]), writeEnd(out[1]);
        args.insert(args.begin(), Program("tests/realkernel/tavik-usb-emulator"));
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(readEnd.Get(), 0);
            ::dup2(writeEnd.Get(), 1);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        writeEnd.Reset();
        reader_ = std::thread([this, fd = std::move(output)] {
            std::string pending;
            char buffer[4096];
            ssize_t n;
            while ((n = ::read(fd.Get(), buffer, sizeof buffer)) > 0) {
                pending.append(buffer, static_cast<std::size_t>(n));
                for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
                    std::lock_guard lock(mutex_);
                    lines_.push_back(pending.substr(0, end));
                    changed_.notify_all();
                }
            }
        });
    }
    ~Emulator()
    {
        Send("quit");
        commands_.Reset();
        if (pid_ <= 0) {
            if (reader_.joinable())
                reader_.join();
            return;
        }
        // It leaves the bus within a moment; a hung one is killed.
        int status = 0;
        bool ended = WaitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, 5s);
        if (!ended) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        if (reader_.joinable())
            reader_.join();
    }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    void Send(const std::string& command)
    {
        const std::string line = command + "\n";
        if (commands_.Valid()) [[maybe_unused]]
            auto n = ::write(commands_.Get(), line.data(), line.size());
    }
    // Waits for a line that starts with `prefix`, after the first `skip` such lines.
    bool WaitLine(const std::string& prefix, std::size_t count = 1, std::chrono::milliseconds bound = kPatience)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, bound, [&] { return CountLocked(prefix) >= count; });
    }
    std::size_t Count(const std::string& prefix)
    {
        std::lock_guard lock(mutex_);
        return CountLocked(prefix);
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::string Log()
    {
        std::string text;
        for (const auto& l : Lines())
            text += l + "\n";
        return text;
    }

private:
    std::size_t CountLocked(const std::string& prefix) const
    {
        std::size_t n = 0;
        for (const auto& l : lines_)
            n += l.rfind(prefix, 0) == 0;
        return n;
    }

    pid_t pid_ = -1;
    UniqueFd commands_;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
};

// The interface paths of the present hidraw nodes with these ids.
inline std::vector<std::string> InterfacesOf(std::uint16_t vid, std::uint16_t pid)
{
    char ids[32];
    std::snprintf(ids, sizeof ids, "vid_%04x&pid_%04x", vid, pid);
    std::vector<std::string> paths;
    LinuxHidPlatform platform;
    for (const auto& i : platform.EnumerateInterfaces())
        if (i.path.find(ids) != std::string::npos)
            paths.push_back(i.path);
    return paths;
}

inline bool WaitForInterfaces(std::uint16_t vid, std::uint16_t pid, std::size_t count)
{
    return WaitUntil([&] { return InterfacesOf(vid, pid).size() == count; });
}

inline std::string ReadText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Open descriptors and threads of this process, for telling leaks.
inline std::size_t OpenFdCount()
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}
inline std::size_t ThreadCount()
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

// A fresh folder under /tmp (a tmpfs inside the VM), removed with the object.
class Scratch {
public:
    Scratch()
    {
        char name[] = "/tmp/tavik-vm-XXXXXX";
        path_ = ::mkdtemp(name);
    }
    ~Scratch()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

} // namespace tavik::vmtest

namespace tavik::vmtest {

// tavik-decode's lines without their "t" (the recording's time), which a
// recording through the kernel cannot share with the original.
inline std::string WithoutTimes(const std::string& decoded)
{
    std::istringstream in(decoded);
    std::string out, line;
    while (std::getline(in, line)) {
        if (line.rfind("{\"t\":", 0) == 0)
            if (const auto comma = line.find(','); comma != std::string::npos)
                line = "{" + line.substr(comma + 1);
        out += line + "\n";
    }
    return out;
}

// The recording `from` with `count` of its reports, from the `first` on and round
// to its start again where a device played it in a loop, written to `to` with
// their times renumbered.
inline void WriteRecordingSlice(const std::string& from, std::size_t first, std::size_t count, const fs::path& to)
{
    std::ifstream in(from);
    std::ofstream out(to);
    std::vector<std::string> reports;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("E:", 0) != 0) {
            if (reports.empty())
                out << line << "\n";
            continue;
        }
        // "E: <seconds> <length> <bytes>": keep what follows the time.
        const auto afterTime = line.find(' ', 3);
        reports.push_back(afterTime == std::string::npos ? std::string() : line.substr(afterTime));
    }
    for (std::size_t i = 0; i < count && !reports.empty(); ++i) {
        char time[32];
        std::snprintf(time, sizeof time, "E: %06zu.%06zu", i / 200, i % 200 * 5000);
        out << time << reports[(first + i) % reports.size()] << "\n";
    }
}

} // namespace tavik::vmtest
