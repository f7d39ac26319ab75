#include "tests/realkernel/emulator/GadgetSession.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace tavik::emulator {

namespace {

// Interrupts a session thread's blocking raw-gadget call; the emulator installs
// a handler that does nothing, without SA_RESTART.
constexpr int kWakeSignal = SIGUSR1;

// Longer than the 1 s a host's string read waits, so the unanswered request has
// timed out before the device clears it.
constexpr auto kSilentAnswerDelay = std::chrono::milliseconds(1500);

std::string Hex(const std::vector<std::uint8_t>& bytes)
{
    std::string text;
    char b[4];
    for (auto v : bytes) {
        std::snprintf(b, sizeof b, "%02x", v);
        text += b;
    }
    return text;
}

std::vector<std::uint8_t> StringDescriptor(const std::vector<std::uint8_t>& text)
{
    const std::size_t n = std::min<std::size_t>(text.size(), 253);
    // Sized once and copied into: GCC 12 warns falsely about inserting into a two-byte vector.
    std::vector<std::uint8_t> d(n + 2);
    d[0] = static_cast<std::uint8_t>(n + 2);
    d[1] = 0x03;
    std::copy_n(text.begin(), n, d.begin() + 2);
    return d;
}

} // namespace

GadgetSession::GadgetSession(const DeviceDescription& description, EventLog& log, std::function<void()> unplugRequested)
    : description_(description)
    , log_(log)
    , unplugRequested_(std::move(unplugRequested))
    , gadget_("dummy_udc", description.udc)
    , inHandles_(description.interfaces.size(), -1)
    , outHandles_(description.interfaces.size(), -1)
    , started_(description.interfaces.size(), false)
{
    if (!gadget_.Running()) {
        log_.Line("error " + gadget_.Error());
        return;
    }
    for (std::size_t i = 0; i < description_.interfaces.size(); ++i)
        started_[i] = description_.interfaces[i].startCommand.empty();
    StartWorker([this] { ControlLoop(); });
}

GadgetSession::~GadgetSession()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // Taken one at a time: a thread being stopped may still start another.
    for (;;) {
        std::unique_ptr<Worker> worker;
        {
            std::lock_guard lock(workersMutex_);
            if (workers_.empty())
                break;
            worker = std::move(workers_.back());
            workers_.pop_back();
        }
        // A signal ends the raw-gadget call the thread may be blocked in; repeated,
        // in case it arrived just before the call began.
        while (!worker->finished) {
            ::pthread_kill(worker->thread.native_handle(), kWakeSignal);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        worker->thread.join();
    }
}

void GadgetSession::StartWorker(std::function<void()> body)
{
    std::lock_guard lock(workersMutex_);
    auto worker = std::make_unique<Worker>();
    auto* w = worker.get();
    w->thread = std::thread([w, body = std::move(body)] {
        body();
        w->finished = true;
    });
    workers_.push_back(std::move(worker));
}

bool GadgetSession::SleepUntil(std::chrono::steady_clock::time_point until)
{
    std::unique_lock lock(mutex_);
    return !changed_.wait_until(lock, until, [&] { return stopping_; });
}

void GadgetSession::Unplug(const std::string& why)
{
    if (unplugging_.exchange(true))
        return;
    log_.Line("unplugging " + why);
    unplugRequested_();
}

void GadgetSession::ControlLoop()
{
    for (;;) {
        const GadgetEvent event = gadget_.FetchEvent();
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
        }
        switch (event.kind) {
        case GadgetEvent::Kind::Connect:
            log_.Line("connect");
            break;
        case GadgetEvent::Kind::Control:
            if (!unplugging_)
                Answer(event.setup);
            break;
        case GadgetEvent::Kind::Other:
            break;
        case GadgetEvent::Kind::Failed:
            if (event.error != EINTR) {
                log_.Line("control-error " + std::to_string(event.error));
                return;
            }
            break;
        }
    }
}

bool GadgetSession::Acknowledge()
{
    std::vector<std::uint8_t> none;
    return gadget_.Ep0Read(none, 0) >= 0;
}

bool GadgetSession::Send(std::vector<std::uint8_t> data, std::uint16_t wLength)
{
    if (data.size() > wLength)
        data.resize(wLength);
    return gadget_.Ep0Write(data);
}

void GadgetSession::Answer(const usb_ctrlrequest& setup)
{
    const std::uint8_t type = setup.bRequestType;
    const std::uint8_t request = setup.bRequest;
    if (request == USB_REQ_GET_DESCRIPTOR && (type == 0x80 || type == 0x81)) {
        AnswerGetDescriptor(setup);
    } else if (type == 0x00 && request == USB_REQ_SET_CONFIGURATION) {
        if (setup.wValue != 0 && !configured_)
            SetConfiguration();
        else
            Acknowledge();
    } else if ((type == 0x01 && request == USB_REQ_SET_INTERFACE)
        || (type == 0x02 && request == USB_REQ_CLEAR_FEATURE)) {
        Acknowledge();
    } else if (type == 0x80 && request == USB_REQ_GET_STATUS) {
        Send({ 0, 0 }, setup.wLength);
    } else if (type == 0x80 && request == USB_REQ_GET_CONFIGURATION) {
        Send({ static_cast<std::uint8_t>(configured_ ? 1 : 0) }, setup.wLength);
    } else if ((type & USB_TYPE_MASK) == USB_TYPE_CLASS && (type & USB_RECIP_MASK) == USB_RECIP_INTERFACE) {
        AnswerClassRequest(setup);
    } else {
        char text[80];
        std::snprintf(text, sizeof text, "unhandled %02x %02x %04x %04x", type, request, setup.wValue, setup.wIndex);
        log_.Line(text);
        gadget_.Ep0Stall();
    }
}

void GadgetSession::AnswerGetDescriptor(const usb_ctrlrequest& setup)
{
    const int kind = setup.wValue >> 8;
    const int index = setup.wValue & 0xFF;
    if (setup.bRequestType == 0x81) {
        // HID class descriptors of an interface.
        const std::size_t position = setup.wIndex;
        if (position >= description_.interfaces.size() || (kind != 0x21 && kind != 0x22)) {
            gadget_.Ep0Stall();
            return;
        }
        const auto& interface = description_.interfaces[position];
        Send(kind == 0x22 ? interface.reportDescriptor : HidDescriptor(interface), setup.wLength);
        return;
    }
    switch (kind) {
    case USB_DT_DEVICE:
        Send(DeviceDescriptor(description_), setup.wLength);
        return;
    case USB_DT_CONFIG:
        Send(ConfigurationDescriptor(description_), setup.wLength);
        return;
    case USB_DT_STRING:
        break;
    default: // device qualifier, BOS, ...: a full-speed-only USB 2.0 device has none
        gadget_.Ep0Stall();
        return;
    }
    if (index == 0) {
        Send({ 4, USB_DT_STRING, 0x09, 0x04 }, setup.wLength); // English (US) only
        return;
    }
    const std::string name = "string " + std::to_string(index);
    if (description_.unplugOn.kind == UnplugTrigger::Kind::String && description_.unplugOn.value == index) {
        Unplug(name);
        return;
    }
    if (std::find(description_.silentStrings.begin(), description_.silentStrings.end(), index)
        != description_.silentStrings.end()) {
        log_.Line(name + " silent");
        StallLater();
        return;
    }
    const auto it = description_.strings.find(index);
    if (it == description_.strings.end()) {
        // A real device stalls a string index it does not have.
        log_.Line(name + " refused");
        gadget_.Ep0Stall();
        return;
    }
    log_.Line(name);
    Send(StringDescriptor(it->second), setup.wLength);
}

void GadgetSession::StallLater()
{
    // The request stays unanswered past the host's timeout; then the device clears
    // it, as a stalled one, so that later requests are answered again.
    StartWorker([this] {
        if (SleepUntil(std::chrono::steady_clock::now() + kSilentAnswerDelay))
            gadget_.Ep0Stall();
    });
}

void GadgetSession::AnswerClassRequest(const usb_ctrlrequest& setup)
{
    constexpr std::uint8_t kGetReport = 0x01, kSetReport = 0x09, kSetIdle = 0x0A, kSetProtocol = 0x0B;
    const std::size_t position = setup.wIndex;
    const int reportType = setup.wValue >> 8; // 1 input, 2 output, 3 feature
    const std::uint8_t reportId = setup.wValue & 0xFF;
    if (position >= description_.interfaces.size()) {
        gadget_.Ep0Stall();
        return;
    }
    const auto& interface = description_.interfaces[position];
    const std::string where = std::to_string(interface.number) + " " + std::to_string(reportId);
    switch (setup.bRequest) {
    case kSetIdle:
    case kSetProtocol:
        Acknowledge();
        return;
    case kGetReport:
        if (reportType == 3 && description_.unplugOn.kind == UnplugTrigger::Kind::Feature
            && description_.unplugOn.value == reportId) {
            Unplug("feature " + where);
            return;
        }
        if (reportType == 3) {
            std::vector<std::uint8_t> answer;
            {
                std::lock_guard lock(mutex_);
                const auto it = interface.features.find(reportId);
                if (it != interface.features.end())
                    answer = it->second;
            }
            if (!answer.empty()) {
                log_.Line("feature-get " + where);
                Send(answer, setup.wLength);
                return;
            }
        }
        log_.Line("get-report refused " + std::to_string(reportType) + " " + where);
        gadget_.Ep0Stall();
        return;
    case kSetReport: {
        if (reportType == 2 && description_.unplugOn.kind == UnplugTrigger::Kind::Output) {
            Unplug("output " + where);
            return;
        }
        std::vector<std::uint8_t> data;
        if (gadget_.Ep0Read(data, setup.wLength) < 0)
            return;
        if (reportType == 2)
            HandleOutput(position, data);
        else
            log_.Line("set-report " + std::to_string(reportType) + " " + where + " " + Hex(data));
        return;
    }
    default:
        gadget_.Ep0Stall();
    }
}

void GadgetSession::SetConfiguration()
{
    for (std::size_t i = 0; i < description_.interfaces.size(); ++i) {
        usb_endpoint_descriptor in {};
        in.bLength = USB_DT_ENDPOINT_SIZE;
        in.bDescriptorType = USB_DT_ENDPOINT;
        in.bEndpointAddress = InEndpointAddress(i);
        in.bmAttributes = USB_ENDPOINT_XFER_INT;
        in.wMaxPacketSize = MaxPacketSize(description_.interfaces[i]);
        in.bInterval = 4;
        inHandles_[i] = gadget_.EnableEndpoint(in);
        if (description_.interfaces[i].outEndpoint) {
            usb_endpoint_descriptor out = in;
            out.bEndpointAddress = OutEndpointAddress(i);
            outHandles_[i] = gadget_.EnableEndpoint(out);
        }
        if (inHandles_[i] < 0 || (description_.interfaces[i].outEndpoint && outHandles_[i] < 0))
            log_.Line("error endpoint of interface " + std::to_string(i) + ": " + std::to_string(errno));
    }
    if (!gadget_.Configure()) {
        log_.Line("error configure");
        gadget_.Ep0Stall();
        return;
    }
    Acknowledge();
    configured_ = true;
    log_.Line("configured");
    for (std::size_t i = 0; i < description_.interfaces.size(); ++i) {
        if (inHandles_[i] >= 0 && !description_.interfaces[i].reports.empty())
            StartWorker([this, i] { PlayReports(i); });
        if (outHandles_[i] >= 0)
            StartWorker([this, i] { TakeOutputs(i); });
    }
}

void GadgetSession::HandleOutput(std::size_t position, const std::vector<std::uint8_t>& report)
{
    const auto& interface = description_.interfaces[position];
    log_.Line("output " + std::to_string(interface.number) + " " + Hex(report));
    if (description_.unplugOn.kind == UnplugTrigger::Kind::Output) {
        Unplug("output " + std::to_string(interface.number));
        return;
    }
    const auto& start = interface.startCommand;
    if (start.empty() || report.size() < start.size() || !std::equal(start.begin(), start.end(), report.begin()))
        return;
    {
        std::lock_guard lock(mutex_);
        if (started_[position])
            return;
        started_[position] = true;
    }
    changed_.notify_all();
    log_.Line("started " + std::to_string(interface.number));
}

void GadgetSession::PlayReports(std::size_t position)
{
    const auto& interface = description_.interfaces[position];
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopping_ || started_[position]; });
        if (stopping_)
            return;
    }
    std::uint64_t sent = 0;
    do {
        const auto t0 = std::chrono::steady_clock::now();
        for (const auto& report : interface.reports) {
            if (!SleepUntil(t0 + std::chrono::microseconds(report.timeUs)))
                return;
            // Blocks until the host polls; a report is never dropped.
            while (gadget_.EndpointWrite(inHandles_[position], report.bytes) < 0) {
                const int error = errno;
                std::lock_guard lock(mutex_);
                if (stopping_ || error != EINTR)
                    return;
            }
            ++sent;
            if (description_.unplugOn.kind == UnplugTrigger::Kind::Report
                && sent == static_cast<std::uint64_t>(description_.unplugOn.value)) {
                Unplug("after " + std::to_string(sent) + " reports");
                return;
            }
        }
        log_.Line("played " + std::to_string(interface.number) + " " + std::to_string(sent));
    } while (description_.loop);
}

void GadgetSession::TakeOutputs(std::size_t position)
{
    const std::size_t length = MaxPacketSize(description_.interfaces[position]);
    for (;;) {
        std::vector<std::uint8_t> report;
        if (gadget_.EndpointRead(outHandles_[position], report, length) < 0) {
            const int error = errno;
            std::lock_guard lock(mutex_);
            if (stopping_ || error != EINTR)
                return;
            continue;
        }
        HandleOutput(position, report);
    }
}

} // namespace tavik::emulator
