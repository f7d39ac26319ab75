#pragma once
// One plugged-in life of the emulated device: from the constructor (the device
// appears on the bus) to the destructor (it leaves). A control thread answers
// ep0 as USB chapter 9 asks; each interface plays its input reports on its interrupt
// IN endpoint and takes output reports on its OUT endpoint when it has one.

#include "tests/realkernel/emulator/DeviceDescription.h"
#include "tests/realkernel/emulator/EventLog.h"
#include "tests/realkernel/emulator/RawGadget.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tavik::emulator {

class GadgetSession {
public:
    // `unplugRequested` is called (on a session thread) when a fault trigger fires;
    // the owner then destroys the session.
    GadgetSession(const DeviceDescription& description, EventLog& log, std::function<void()> unplugRequested);
    ~GadgetSession();
    GadgetSession(const GadgetSession&) = delete;
    GadgetSession& operator=(const GadgetSession&) = delete;

    bool Running() const { return gadget_.Running(); }

private:
    struct Worker {
        std::thread thread;
        std::atomic<bool> finished { false };
    };

    void StartWorker(std::function<void()> body);
    void ControlLoop();
    void Answer(const usb_ctrlrequest& setup);
    void AnswerGetDescriptor(const usb_ctrlrequest& setup);
    void AnswerClassRequest(const usb_ctrlrequest& setup);
    void SetConfiguration();
    void PlayReports(std::size_t position);
    void TakeOutputs(std::size_t position);
    void HandleOutput(std::size_t position, const std::vector<std::uint8_t>& report);
    void StallLater();
    void Unplug(const std::string& why);
    bool Acknowledge();
    bool Send(std::vector<std::uint8_t> data, std::uint16_t wLength);
    // Waits until `until` or the session ends; false when it ended.
    bool SleepUntil(std::chrono::steady_clock::time_point until);

    const DeviceDescription& description_;
    EventLog& log_;
    std::function<void()> unplugRequested_;
    RawGadget gadget_;
    std::vector<int> inHandles_, outHandles_;
    bool configured_ = false; // control thread only

    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::vector<bool> started_; // per interface, under mutex_
    std::atomic<bool> unplugging_ { false };
    std::vector<std::unique_ptr<Worker>> workers_;
    std::mutex workersMutex_;
};

} // namespace tavik::emulator
