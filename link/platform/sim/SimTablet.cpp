/*
 * Plays a scripted stream of input reports on a schedule and hands them to whichever vendor handle
 * reads next. No thread drives it: a read first moves every report due by now into the pending
 * queue, then takes the oldest or sleeps until the next one falls due. Nothing falls due until a
 * start command arrives through a vendor write. The same write path checks echo replies against
 * the last request read. Handles are thin wrappers that share one tablet, whose stream state is
 * guarded by mutex_; helpers such as SendDue and NextReport expect it to be held already.
 */
#include "link/platform/sim/SimTablet.h"

#include "link/platform/sim/SimDescriptors.h"

#include <algorithm>

namespace tavik {

// Low byte first and no terminator: "AB" becomes 41 00 42 00.
std::vector<std::uint8_t> SimUtf16(const std::string& ascii)
{
    std::vector<std::uint8_t> bytes;
    for (char c : ascii) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(0);
    }
    return bytes;
}

SimTablet::SimTablet(SimTabletConfig config)
    : config_(config)
    , pending_(config.pendingReports)
{
    // Fault overrides must be applied before the scripts are built, since the guided script takes
    // its timing from the final rate.
    if (config_.faults.productId)
        config_.productId = *config_.faults.productId;
    if (config_.faults.reportsPerSecond)
        config_.reportsPerSecond = *config_.faults.reportsPerSecond;
    // The lower bound of 1 also keeps the division in NextDue away from zero.
    config_.reportsPerSecond = std::clamp(config_.reportsPerSecond, 1, kMaxReportsPerSecond);
    script_ = ApplySimFaults(
        BuildTabletScript(config_.geometry, config_.inputReportLength), config_.faults, config_.geometry);
    if (config_.faults.guided) {
        std::vector<SimReport> guided = BuildGuidedScript(
            config_.geometry, config_.faults.pen, config_.reportsPerSecond, config_.inputReportLength);
        SimFaults measured = config_.faults; // ghosts go into the demonstration only
        measured.pen.ghosts = 0;
        guided = ApplySimFaults(std::move(guided), measured, config_.geometry);
        // The guided part is played first on each pass, then the demonstration.
        script_.insert(script_.begin(), guided.begin(), guided.end());
    }

    strings_[1] = SimUtf16("Tavik Simulated Devices");
    strings_[2] = SimUtf16("Tavik Simulated Pen Tablet");
    strings_[3] = SimUtf16("SIM0120-000001");
    strings_[4] = SimUtf16("1.02.0120");
    strings_[5] = SimUtf16("2024-05-01");
    // Coordinates are split as in a pen report: low and middle bytes together, the third byte at
    // 10 or 11. With maxX 50800 (0xC670), byte 0 is 0x70, byte 1 is 0xC6 and byte 10 is 0.
    std::vector<std::uint8_t> geometry(64, 0);
    const auto& g = config_.geometry;
    geometry[0] = static_cast<std::uint8_t>(g.maxX);
    geometry[1] = static_cast<std::uint8_t>(g.maxX >> 8);
    geometry[10] = static_cast<std::uint8_t>(g.maxX >> 16);
    geometry[2] = static_cast<std::uint8_t>(g.maxY);
    geometry[3] = static_cast<std::uint8_t>(g.maxY >> 8);
    geometry[11] = static_cast<std::uint8_t>(g.maxY >> 16);
    geometry[6] = static_cast<std::uint8_t>(g.maxPressure);
    geometry[7] = static_cast<std::uint8_t>(g.maxPressure >> 8);
    strings_[100] = geometry;
}

void SimTablet::SetReportsPerSecond(int rate)
{
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    SendDue(now); // at the old rate
    config_.reportsPerSecond = std::clamp(rate, 1, kMaxReportsPerSecond);
    // Slots are counted at the current rate, so the count has to start over with it. Slot 1000
    // lies 5 s after the anchor at 200 per second but 2.5 s at 400; keeping it would make a burst
    // of reports overdue at once.
    Restart(now);
    changed_.notify_all();
}

void SimTablet::SetScript(std::vector<SimReport> script)
{
    std::lock_guard lock(mutex_);
    script_ = std::move(script);
    // Reports of the old script that nobody has read are dropped. Whether the tablet was started,
    // and its echo counters, stay as they were.
    pending_.Clear();
    position_ = 0;
    stalledThisPass_ = false;
    scriptEnded_ = false;
    changed_.notify_all();
}

void SimTablet::SetLoop(bool loop)
{
    std::lock_guard lock(mutex_);
    config_.loop = loop;
}

void SimTablet::SetEchoEvery(int reports)
{
    std::lock_guard lock(mutex_);
    config_.echoEvery = std::max(0, reports);
}

void SimTablet::SetSilent(bool silent)
{
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    SendDue(now); // what was sent before stays to be read
    silent_ = silent;
    // Without a new anchor, the slots that passed during the silence would all fall due when it
    // ends.
    Restart(now);
    changed_.notify_all();
}

void SimTablet::EnableDepartureLog(std::size_t capacity)
{
    std::lock_guard lock(mutex_);
    // Read stops logging once this many moments are stored; the initial capacity of 0 logs
    // nothing.
    departureCapacity_ = capacity;
    departures_.clear();
    departures_.reserve(capacity); // no allocation while streaming
}

std::vector<SimTablet::Clock::time_point> SimTablet::Departures() const
{
    std::lock_guard lock(mutex_);
    return departures_;
}

bool SimTablet::Started() const
{
    std::lock_guard lock(mutex_);
    return started_;
}

std::uint64_t SimTablet::ReportsSent() const
{
    std::lock_guard lock(mutex_);
    return sent_;
}

std::uint64_t SimTablet::DroppedWhileFull() const
{
    std::lock_guard lock(mutex_);
    return pending_.Lost();
}

bool SimTablet::WaitScriptEnd(std::chrono::milliseconds bound) const
{
    // The wait itself does not advance the script, so another thread has to keep reading
    // meanwhile. A looping script never sets scriptEnded_, and the call then returns false after
    // `bound`.
    std::unique_lock lock(mutex_);
    // Reports still pending have been sent but not read yet; callers count what was read.
    return changed_.wait_for(lock, bound, [&] { return scriptEnded_ && pending_.Empty(); });
}

int SimTablet::EchoRequests() const
{
    std::lock_guard lock(mutex_);
    return echoRequests_;
}

int SimTablet::EchoAnswers() const
{
    std::lock_guard lock(mutex_);
    return echoAnswers_;
}

int SimTablet::EchoFaults() const
{
    std::lock_guard lock(mutex_);
    return echoFaults_;
}

std::vector<SimReport> SimTablet::Writes() const
{
    std::lock_guard lock(mutex_);
    return writes_;
}

void SimTablet::SetPlugged(bool plugged)
{
    std::lock_guard lock(mutex_);
    if (!SetPluggedLocked(plugged))
        return;
    // A plugged-in tablet starts afresh; what it sent before is gone.
    pending_.Clear();
    // The host must send the start command again after this.
    started_ = false;
    position_ = 0;
    scriptEnded_ = false;
    sinceEcho_ = 0;
    // A request read before the change can no longer be answered, so it must not count as a fault
    // when the next one is read.
    echoOutstanding_ = false;
    changed_.notify_all();
}

void SimTablet::VendorHandleOpened()
{
    std::lock_guard lock(mutex_);
    if (vendorHandles_++ == 0) {
        // Nobody had the interface open: nothing waits for the new reader, and
        // the stream goes on from now.
        pending_.Clear();
        // The script position is kept; only the elapsed time is forgotten. After 10 s away at 200
        // per second, 2000 reports would otherwise be due at the first read, with 64 kept and the
        // rest lost.
        Restart(Clock::now());
    }
}

void SimTablet::VendorHandleClosed()
{
    std::lock_guard lock(mutex_);
    if (--vendorHandles_ == 0) {
        pending_.Clear();
        // An emptied queue can fulfil the condition WaitScriptEnd waits for.
        changed_.notify_all();
    }
}

bool SimTablet::Streaming() const
{
    return started_ && !silent_ && !scriptEnded_ && !script_.empty();
}

// Slot 0 falls due at the anchor itself, so a streaming tablet has a report ready at once.
void SimTablet::Restart(Clock::time_point now)
{
    anchor_ = now;
    slot_ = 0;
}

// Slot 3 at 200 per second is due 15 ms after the anchor. Multiplying before dividing keeps
// rounding from adding up: at 3 per second, slot 3 lands on exactly 1 s, not on three truncated
// thirds.
SimTablet::Clock::time_point SimTablet::NextDue() const
{
    // Computed from the anchor, not accumulated, so the rate does not drift.
    const auto offset = std::chrono::nanoseconds(
        static_cast<std::int64_t>(slot_ * 1'000'000'000ull / static_cast<std::uint64_t>(config_.reportsPerSecond)));
    return anchor_ + offset;
}

void SimTablet::SendDue(Clock::time_point now)
{
    while (Streaming()) {
        // A stalling unit holds back its next report once per pass, halfway
        // through the script: nothing falls due meanwhile.
        if (config_.faults.stallMs > 0 && !stalledThisPass_ && position_ == script_.size() / 2) {
            // position_ stays at the midpoint while the stall lasts, so without this flag each
            // call would push the anchor out further. Moving the anchor shifts all later slots
            // too, so no burst follows the stall.
            stalledThisPass_ = true;
            anchor_ += std::chrono::milliseconds(config_.faults.stallMs);
        }
        const auto due = NextDue();
        if (due > now)
            return;
        // Add returns null when the queue is full; NextReport still runs, so the script and the
        // echo count move on past the lost report.
        NextReport(pending_.Add(due));
        ++slot_;
    }
}

void SimTablet::NextReport(Pending* into)
{
    const bool echoFits = config_.inputReportLength >= 16;
    // An echo request takes a time slot but no script position. With echoEvery at 64, 64 script
    // reports are followed by one request.
    if (echoFits && config_.echoEvery > 0 && sinceEcho_ >= config_.echoEvery) {
        sinceEcho_ = 0;
        // The sequence runs 1 to 255 and then returns to 1, so successive requests differ.
        // Sequence 1 gives the bytes 01 5B 00 33 07 A5.
        echoSequence_ = static_cast<std::uint8_t>(echoSequence_ == 0xFF ? 1 : echoSequence_ + 1);
        if (into) {
            const std::uint8_t s = echoSequence_;
            const std::uint8_t bytes[6]
                = { s, static_cast<std::uint8_t>(s ^ 0x5A), 0x00, 0x33, static_cast<std::uint8_t>(s * 7), 0xA5 };
            into->report = SimEchoRequest(bytes, config_.inputReportLength);
            into->echoRequest = true;
        }
        return;
    }
    if (into) {
        into->report = script_[position_];
        // Queue entries are reused, so a flag left from an earlier request must be cleared, or
        // Read would treat this report as a request.
        into->echoRequest = false;
    }
    ++position_;
    ++sinceEcho_;
    if (position_ >= script_.size()) {
        position_ = 0;
        stalledThisPass_ = false;
        if (!config_.loop) {
            scriptEnded_ = true;
            changed_.notify_all();
        }
    }
}

void SimTablet::EchoRequestRead(const SimReport& request)
{
    // A request is asked when the host reads it; the one before it had to be answered by then.
    if (echoOutstanding_)
        ++echoFaults_;
    // SimEchoRequest makes reports of at least 16 bytes, which this copy relies on. A request lost
    // to a full queue never gets here, so no answer is expected for it.
    std::copy(request.begin() + 10, request.begin() + 16, echoExpected_);
    echoOutstanding_ = true;
    ++echoRequests_;
}

ReadResult SimTablet::Read(Handle& handle, bool vendorInterface, std::span<std::uint8_t> buffer, int timeoutMs)
{
    std::unique_lock lock(mutex_);
    const auto begun = Clock::now();
    const auto deadline = begun + std::chrono::milliseconds(timeoutMs);
    const auto cancelGeneration = CancelGenerationLocked();
    for (;;) {
        if (const auto ended = EndedLocked(handle, cancelGeneration))
            return { *ended, 0 };
        const auto now = Clock::now();
        if (vendorInterface) {
            SendDue(now);
            if (!pending_.Empty()) {
                const auto& first = pending_.Front();
                if (first.payload.echoRequest)
                    EchoRequestRead(first.payload.report);
                ReadResult result = DeliverReport(first.payload.report, buffer);
                // Tells a report that was already due when the read began from one the read had to
                // wait for: due at 5 ms, it is waiting for a read begun at 7 ms but not for one
                // begun at 3 ms.
                result.waiting = first.due <= begun;
                pending_.Pop();
                ++sent_;
                if (scriptEnded_ && pending_.Empty())
                    changed_.notify_all();
                if (departures_.size() < departureCapacity_)
                    departures_.push_back(Clock::now());
                return result;
            }
        }
        // Checked after the queue, so a timeout of 0 still takes a report that is already due.
        if (now >= deadline)
            return { IoStatus::TimedOut, 0 };
        // Other calls can change the rate, script or silence during the sleep, so each wake-up
        // goes round the loop and works everything out again.
        changed_.wait_until(lock, vendorInterface && Streaming() ? std::min(NextDue(), deadline) : deadline);
    }
}

IoStatus SimTablet::Write(Handle& handle, bool vendorInterface, std::span<const std::uint8_t> report)
{
    std::lock_guard lock(mutex_);
    if (handle.interrupted)
        return IoStatus::Cancelled;
    if (!ConnectedLocked(handle))
        return IoStatus::Failed;
    // Writes on either interface are recorded, but only those on the vendor interface are acted
    // upon.
    writes_.emplace_back(report.begin(), report.end());
    if (vendorInterface)
        HandleCommand(report);
    return IoStatus::Ok;
}

void SimTablet::HandleCommand(std::span<const std::uint8_t> r)
{
    if (r.size() < 3 || r[0] != 0x02 || r[1] != 0xB0 || r[2] != 0x04)
        return;
    // Start command and echo reply share one prefix; nonzero bytes at 10..15 make it a reply.
    // Requests contain the fixed bytes 0x33 and 0xA5, so a correct reply is never all zero and
    // cannot pass for a start.
    const bool carriesEcho = r.size() >= 16 && std::any_of(r.begin() + 10, r.begin() + 16, [](auto b) { return b; });
    if (!carriesEcho) {
        // A repeated start command leaves the running schedule alone.
        if (!started_) {
            started_ = true;
            Restart(Clock::now());
            changed_.notify_all();
        }
        return;
    }
    // A reply settles the outstanding request, right or wrong; one nobody asked
    // for is a fault too.
    if (echoOutstanding_ && std::equal(r.begin() + 10, r.begin() + 16, echoExpected_))
        ++echoAnswers_;
    else
        ++echoFaults_;
    // A second reply to the same request therefore counts as a fault.
    echoOutstanding_ = false;
}

bool SimTablet::GetIndexedString(Handle& handle, int index, std::span<std::uint8_t> buffer)
{
    {
        std::lock_guard lock(mutex_);
        if (!ConnectedLocked(handle))
            return false;
    }
    auto it = strings_.find(index);
    if (it == strings_.end())
        return false;
    // A short buffer gets a truncated string; in a longer one the bytes after the string are left
    // untouched.
    std::copy_n(it->second.begin(), std::min(it->second.size(), buffer.size()), buffer.begin());
    return true;
}

SimTabletDevice::SimTabletDevice(std::shared_ptr<SimTablet> tablet, bool vendorInterface, int interfaceNumber)
    : SimulatedDeviceHandle(std::move(tablet))
    , vendorInterface_(vendorInterface)
    , interfaceNumber_(interfaceNumber)
{
    // `tablet` has been moved from by now, so the call goes through device_. The destructor makes
    // the matching call, which keeps the count of open vendor handles right.
    if (vendorInterface_)
        device_->VendorHandleOpened();
}

SimTabletDevice::~SimTabletDevice()
{
    if (vendorInterface_)
        device_->VendorHandleClosed();
}

bool SimTabletDevice::GetAttributes(HidAttributes& attributes)
{
    attributes = { 0x6C1E, device_->Config().productId, 0x0100 };
    return true;
}

bool SimTabletDevice::GetCaps(HidCaps& caps)
{
    const auto& c = device_->Config();
    caps = vendorInterface_ ? HidCaps { c.inputReportLength, c.outputReportLength, 0 } : HidCaps { 10, 0, 0 };
    return true;
}

ReadResult SimTabletDevice::Read(std::span<std::uint8_t> buffer, int timeoutMs)
{
    return device_->Read(handle_, vendorInterface_, buffer, timeoutMs);
}

// The timeout is unused, because the tablet handles a write within the call.
IoStatus SimTabletDevice::Write(std::span<const std::uint8_t> report, int)
{
    return device_->Write(handle_, vendorInterface_, report);
}

bool SimTabletDevice::GetIndexedString(int index, std::span<std::uint8_t> buffer)
{
    return device_->GetIndexedString(handle_, index, buffer);
}

bool SimTabletDevice::GetReportDescriptor(std::vector<std::uint8_t>& descriptor)
{
    const auto& c = device_->Config();
    // The vendor interface's input and output reports both carry id 2.
    descriptor = vendorInterface_ ? SimVendorDescriptor(0x02, c.inputReportLength, 0x02, c.outputReportLength)
                                  : SimPenDescriptor();
    return true;
}

bool SimTabletDevice::GetDeviceNames(HidDeviceNames& names)
{
    names.name = "Tavik Simulated Pen Tablet";
    names.physicalPath = "usb-tavik-sim-1/input" + std::to_string(interfaceNumber_);
    names.bus = 3;
    return true;
}

} // namespace tavik
