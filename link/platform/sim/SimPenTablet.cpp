/*
 * Turns the vendor tablet's scripts into standard pen reports and streams them to each open handle
 * at a fixed rate. The constructor builds the whole script once, applying faults while the reports
 * are still in vendor layout, and afterwards it is only read. A handle brings its own playback
 * position, clock and pending queue to each read, which first queues what has fallen due and then
 * delivers the oldest. The platform class at the end lists, opens and plugs this one device,
 * changing its presence flag before telling the device and the monitors.
 */
#include "link/platform/sim/SimPenTablet.h"

#include "link/platform/sim/SimDescriptors.h"

#include <algorithm>

namespace tavik {

namespace {

// Byte 1 of the vendor tablet's pen reports, and their length with the coordinates' high bytes.
constexpr std::uint8_t kVendorPenMask = 0xE0, kVendorPen = 0xA0, kVendorLeave = 0xC0;
constexpr std::size_t kVendorLength = 12;

// Linear from `from` at 0 to `to` at max: with max 50000 and -40 to 40, 25000 gives -40 + 80 *
// 25000 / 50000 = 0. The product is taken in 64 bits so it cannot overflow, and a max of zero or
// less returns `from` instead of dividing.
std::int8_t TiltAlong(std::int32_t value, std::int32_t max, int from, int to)
{
    if (max <= 0)
        return static_cast<std::int8_t>(from);
    return static_cast<std::int8_t>(from + static_cast<std::int64_t>(to - from) * value / max);
}

} // namespace

SimReport SimStandardPenReport(const SimPenSample& s)
{
    SimReport r(kSimPenReportLength, 0);
    r[0] = 0x01;
    // A touching pen in range gives 1 + 16 = 0x11. The 16-bit values that follow go low byte
    // first, so an x of 0x1234 is stored as 0x34, 0x12.
    r[1] = static_cast<std::uint8_t>(
        (s.tip ? 1 : 0) | (s.barrel ? 2 : 0) | (s.eraser ? 4 : 0) | (s.invert ? 8 : 0) | (s.inRange ? 16 : 0));
    r[2] = static_cast<std::uint8_t>(s.x);
    r[3] = static_cast<std::uint8_t>(s.x >> 8);
    r[4] = static_cast<std::uint8_t>(s.y);
    r[5] = static_cast<std::uint8_t>(s.y >> 8);
    r[6] = static_cast<std::uint8_t>(s.pressure);
    r[7] = static_cast<std::uint8_t>(s.pressure >> 8);
    r[8] = static_cast<std::uint8_t>(s.tiltX);
    r[9] = static_cast<std::uint8_t>(s.tiltY);
    return r;
}

std::vector<SimReport> BuildStandardPenScript(const SimGeometry& g)
{
    return StandardPenScriptFrom(BuildTabletScript(g, kVendorLength), g);
}

std::vector<SimReport> StandardPenScriptFrom(const std::vector<SimReport>& vendor, const SimGeometry& g)
{
    std::vector<SimReport> script;
    for (const auto& v : vendor) {
        // Bytes 10 and 11 are read below, so a shorter report cannot be converted.
        if (v.size() < kVendorLength)
            continue;
        SimPenSample s;
        // Tested before the mask, which would discard 0xC0. The untouched sample makes a report
        // with every bit and value zero, so the pen goes out of range with no position.
        if (v[1] == kVendorLeave) {
            script.push_back(SimStandardPenReport(s));
            continue;
        }
        // Only the top three bits name the kind; 0xA1 and 0xA2 are pen reports whose low bits
        // carry tip and barrel.
        if ((v[1] & kVendorPenMask) != kVendorPen)
            continue; // keys and wheel: this tablet has none
        // Coordinates have 24 bits, the top byte standing apart at 10 or 11: bytes 0x50, 0xC3 and
        // 0x01 make 0x1C350, or 115536.
        const std::int32_t x = v[2] | v[3] << 8 | v[10] << 16;
        const std::int32_t y = v[4] | v[5] << 8 | v[11] << 16;
        s.inRange = true;
        s.tip = v[1] & 1;
        s.barrel = v[1] & 2;
        // The standard report has 16 bits for each axis, so 115536 stops at 65535 where a plain
        // cast would wrap to 50000.
        s.x = static_cast<std::uint16_t>(std::clamp(x, 0, 0xFFFF));
        s.y = static_cast<std::uint16_t>(std::clamp(y, 0, 0xFFFF));
        // Thirteen bits are kept, 8191 at most, and a pen without its tip down reports no pressure
        // whatever the vendor bytes hold.
        s.pressure = s.tip ? static_cast<std::uint16_t>((v[6] | v[7] << 8) & 0x1FFF) : 0;
        // The pen leans right at the left edge and left at the right, forward at the top.
        s.tiltX = TiltAlong(x, g.maxX, -40, 40);
        s.tiltY = TiltAlong(y, g.maxY, 20, -20);
        script.push_back(SimStandardPenReport(s));
    }
    return script;
}

std::vector<SimReport> BuildEraserTurnOver(const SimGeometry& g, const SimPen& pen, int reportsPerSecond)
{
    const int perSecond = std::max(1, reportsPerSecond);
    // Turns a duration into a number of reports, at least one so that no phase vanishes at a low
    // rate: 0.5 s is 100 reports at 200 a second, and still 1 at one a second.
    const auto reports = [perSecond](double seconds) { return std::max(1, static_cast<int>(seconds * perSecond)); };
    std::vector<SimReport> script;
    const auto add = [&script](SimPenSample s, int count) {
        for (int i = 0; i < count; ++i)
            script.push_back(SimStandardPenReport(s));
    };
    const bool dead = pen.eraser == SimEraser::Dead;
    SimPenSample s;
    add(s, reports(0.3)); // turned over away from the surface
    s.inRange = true;
    s.x = static_cast<std::uint16_t>(std::clamp(g.maxX / 2, 0, 0xFFFF));
    s.y = static_cast<std::uint16_t>(std::clamp(g.maxY / 2, 0, 0xFFFF));
    // The same sample is carried from phase to phase, so a good eraser keeps invert set while
    // touching and while lifting; the other two kinds leave it clear throughout.
    s.invert = pen.eraser == SimEraser::Good;
    add(s, reports(0.4)); // nearing the surface
    s.pressure = static_cast<std::uint16_t>(std::clamp(pen.PressureAt(100, g.maxPressure), 0, 0xFFFF));
    (dead ? s.tip : s.eraser) = true;
    add(s, reports(0.5)); // rubbing
    // Lifted but still in range at the same place; the empty sample after it takes the pen out of
    // range.
    s.pressure = 0;
    s.tip = s.eraser = false;
    add(s, reports(0.2));
    add(SimPenSample {}, reports(0.2));
    return script;
}

SimPenTablet::SimPenTablet(SimPenTabletConfig config)
    : config_(config)
{
    // Read divides by this rate, so it must not be zero; at the top rate of 8000 the period is
    // 125,000 ns.
    config_.reportsPerSecond = std::clamp(config_.reportsPerSecond, 1, 8000);
    const SimFaults& faults = config_.faults;
    script_ = StandardPenScriptFrom(
        ApplySimFaults(BuildTabletScript(config_.geometry, kVendorLength), faults, config_.geometry), config_.geometry);
    if (faults.guided) {
        SimFaults measured = faults; // ghosts go into the demonstration only
        measured.pen.ghosts = 0;
        std::vector<SimReport> guided = StandardPenScriptFrom(
            ApplySimFaults(BuildGuidedScript(config_.geometry, faults.pen, config_.reportsPerSecond, kVendorLength),
                measured, config_.geometry),
            config_.geometry);
        // Built directly as standard reports, because the conversion from vendor reports sets
        // neither the eraser nor the invert bit. It therefore does not pass through
        // ApplySimFaults.
        const std::vector<SimReport> eraser
            = BuildEraserTurnOver(config_.geometry, faults.pen, config_.reportsPerSecond);
        guided.insert(guided.end(), eraser.begin(), eraser.end());
        // The final order is measuring steps, eraser, demonstration. With `loop` set, the whole
        // sequence repeats, measuring steps included.
        script_.insert(script_.begin(), guided.begin(), guided.end());
    }
}

void SimPenTablet::SetPlugged(bool plugged)
{
    {
        std::lock_guard lock(mutex_);
        if (!SetPluggedLocked(plugged))
            return;
    }
    changed_.notify_all();
}

std::uint64_t SimPenTablet::DroppedWhileFull() const
{
    std::lock_guard lock(mutex_);
    return dropped_;
}

// Catches the handle's stream up with the clock, then returns the oldest pending report or sleeps
// until the next is due. Time that passes between reads still counts: at 200 reports a second, a
// reader away for one second finds about 200 due, of which a queue of 64 keeps the first 64.
ReadResult SimPenTablet::Read(Handle& handle, Playback& playback, std::span<std::uint8_t> buffer, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::nanoseconds(1'000'000'000 / config_.reportsPerSecond);
    std::unique_lock lock(mutex_);
    const auto since = CancelGenerationLocked();
    const auto begun = Clock::now();
    const auto deadline = begun + std::chrono::milliseconds(timeoutMs);
    // A default time point marks a stream not yet started, so time between opening the handle and
    // its first read costs no reports.
    if (playback.nextDue == Clock::time_point {})
        playback.nextDue = begun; // the first read starts the stream
    for (;;) {
        if (const auto end = EndedLocked(handle, since))
            return { *end, 0 };
        const auto now = Clock::now();
        // Also keeps an empty script away from the modulo below. Without `loop` the stream stops
        // after the last report, and reads then run to their timeout.
        const auto playing = [&] { return !script_.empty() && (config_.loop || playback.position < script_.size()); };
        // Everything sent by now waits for the read, or is lost when too much does.
        while (playing() && playback.nextDue <= now) {
            // Add yields a slot for the script index, or null when the queue is full. Position and
            // due time advance either way, so a lost report leaves a gap and does not hold up the
            // stream.
            if (std::size_t* into = playback.pending.Add(playback.nextDue))
                *into = playback.position % script_.size();
            else
                ++dropped_;
            ++playback.position;
            // Stepped from the previous due time and not from now, so late wakeups do not slow the
            // rate.
            playback.nextDue += period;
        }
        if (!playback.pending.Empty()) {
            const auto& first = playback.pending.Front();
            ReadResult result = DeliverReport(script_[first.payload], buffer);
            // True when the report was already due as this read began, false when the read had to
            // wait for it. `first` refers into the queue, so it is used before Pop.
            result.waiting = first.due <= begun;
            playback.pending.Pop();
            return result;
        }
        // Checked only after the queue, so a timeout of 0 still returns a report that is due.
        if (now >= deadline)
            return { IoStatus::TimedOut, 0 };
        changed_.wait_until(lock, playing() ? std::min(deadline, playback.nextDue) : deadline);
    }
}

// Each handle gets its own playback, so two open handles each receive the script from its first
// report.
SimPenTabletDevice::SimPenTabletDevice(std::shared_ptr<SimPenTablet> tablet)
    : SimulatedDeviceHandle(std::move(tablet))
    , playback_(device_->Config().pendingReports)
{
}

bool SimPenTabletDevice::GetAttributes(HidAttributes& attributes)
{
    attributes = { kSimPenVendorId, kSimPenProductId, 0x0100 };
    return true;
}

bool SimPenTabletDevice::GetCaps(HidCaps& caps)
{
    caps = { kSimPenReportLength, 0, 0 };
    return true;
}

ReadResult SimPenTabletDevice::Read(std::span<std::uint8_t> buffer, int timeoutMs)
{
    return device_->Read(handle_, playback_, buffer, timeoutMs);
}

IoStatus SimPenTabletDevice::Write(std::span<const std::uint8_t>, int)
{
    return IoStatus::Failed; // the pen has no output report
}

bool SimPenTabletDevice::GetReportDescriptor(std::vector<std::uint8_t>& descriptor)
{
    descriptor = SimStandardPenDescriptor();
    return true;
}

bool SimPenTabletDevice::GetDeviceNames(HidDeviceNames& names)
{
    names.name = kSimPenTabletName;
    names.physicalPath = "usb-tavik-sim-3/input0";
    names.uniq = kSimPenSerial;
    names.bus = 3;
    return true;
}

SimPenPlatform::SimPenPlatform(SimPenTabletConfig config)
    : tablet_(std::make_shared<SimPenTablet>(config))
{
}

// The hex digits repeat kSimPenVendorId and kSimPenProductId, as does the hardware id in
// EnumerateInterfaces; change them together.
std::string SimPenPlatform::Path()
{
    return "sim/hid#vid_7a5c&pid_0031&mi_00#1";
}

void SimPenPlatform::Plug(bool plugged)
{
    {
        std::lock_guard lock(mutex_);
        // Plugging to the state already held returns early, so listeners get one notice for each
        // real change.
        if (present_ == plugged)
            return;
        present_ = plugged;
    }
    tablet_->SetPlugged(plugged);
    monitors_.Deliver({ plugged ? HotPlugChange::Arrival : HotPlugChange::Removal, true, Path() });
}

void SimPenPlatform::SetReaderThreadSetup(std::function<std::string()> setup)
{
    std::lock_guard lock(mutex_);
    readerSetup_ = std::move(setup);
}

std::string SimPenPlatform::PrepareReaderThread()
{
    std::function<std::string()> setup;
    {
        std::lock_guard lock(mutex_);
        // Copied so that the setup runs without mutex_ held and may call the platform itself.
        setup = readerSetup_;
    }
    return setup ? setup() : std::string {};
}

std::vector<HidInterfaceInfo> SimPenPlatform::EnumerateInterfaces()
{
    std::lock_guard lock(mutex_);
    if (!present_)
        return {};
    return { { "HID\\VID_7A5C&PID_0031&REV_0100&MI_00", Path() } };
}

std::unique_ptr<HidDevice> SimPenPlatform::Open(const std::string& path)
{
    std::lock_guard lock(mutex_);
    if (!present_ || path != Path())
        return nullptr;
    return std::make_unique<SimPenTabletDevice>(tablet_);
}

std::unique_ptr<HotPlugMonitor> SimPenPlatform::OpenHotPlugMonitor()
{
    return monitors_.Open();
}

} // namespace tavik
