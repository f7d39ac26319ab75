// tavik-usb-emulator: a USB HID device on the kernel's raw_gadget, for the tests
// that run inside the real-kernel VM (tests/realkernel). What it is comes from the
// command line (DeviceDescription.h); standard input takes "unplug", "plug" and "quit";
// standard output says what the host did (EventLog.h).

#include "tests/realkernel/emulator/DeviceDescription.h"
#include "tests/realkernel/emulator/EventLog.h"
#include "tests/realkernel/emulator/GadgetSession.h"

#include <signal.h>

#include <condition_variable>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

using namespace tavik::emulator;

namespace {

// Commands from standard input and from the device's own fault triggers.
class CommandQueue {
public:
    void Push(std::string command)
    {
        {
            std::lock_guard lock(mutex_);
            commands_.push_back(std::move(command));
        }
        changed_.notify_one();
    }
    std::string Pop()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !commands_.empty(); });
        std::string command = std::move(commands_.front());
        commands_.pop_front();
        return command;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> commands_;
};

void Wake(int) { }

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << Usage();
        return 0;
    }
    std::string error;
    const auto description = ParseDeviceDescription(args, error);
    if (!description) {
        std::cerr << "tavik-usb-emulator: " << error << "\n" << Usage();
        return 2;
    }

    // Ends a session thread's blocking raw-gadget call (no SA_RESTART).
    struct sigaction wake { };
    wake.sa_handler = Wake;
    sigemptyset(&wake.sa_mask);
    sigaction(SIGUSR1, &wake, nullptr);

    EventLog log;
    CommandQueue commands;
    // Standard input may stay open and silent for the whole run: the reader is
    // left to the end of the process.
    std::thread([&commands] {
        std::string line;
        while (std::getline(std::cin, line))
            commands.Push(line);
    }).detach();

    std::unique_ptr<GadgetSession> session;
    const auto plug = [&] {
        session = std::make_unique<GadgetSession>(*description, log, [&commands] { commands.Push("unplug"); });
        if (!session->Running())
            return false;
        log.Line("plugged");
        return true;
    };
    if (!plug())
        return 1;
    for (;;) {
        const std::string command = commands.Pop();
        if (command == "unplug" && session) {
            session.reset();
            log.Line("unplugged");
        } else if (command == "plug" && !session) {
            if (!plug())
                return 1;
        } else if (command == "quit") {
            session.reset();
            log.Line("unplugged");
            return 0;
        }
    }
}
