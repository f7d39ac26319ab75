/*
 * Replays a saved HID recording offline and turns it into the identity, pen events and report
 * arrivals of one tablet. ReadRecordedUnit parses the stream, picks one device, builds its
 * identity and then feeds that device's reports, in recorded order, through one of two decoders.
 * Whether a pen description was kept decides both which identity is built and which decoder runs.
 * The result is assembled in a local object and handed over only on success, so a failed read
 * leaves the caller's unit as it was. LoadRecordedUnit wraps this for a file path.
 */
#include "qc/RecordedUnit.h"

#include "link/pen/DescriptorDecoder.h"
#include "link/pen/PenInterface.h"
#include "link/recording/HidRecording.h"
#include "link/recording/RecordingHeader.h"
#include "link/recording/RecordingInterface.h"
#include "link/vendor/IdentityFields.h"
#include "link/vendor/ReportDecoder.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <fstream>

namespace tavik {

namespace {

// A high-speed interrupt endpoint's shortest interval is 125 µs.
constexpr std::int64_t kCatchUpUs = 100;

// Pads to four lowercase digits, so 0x5a becomes "005a"; an id has at most four, which fits the
// buffer with its terminator.
std::string Hex4(std::uint16_t v)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04x", v);
    return text;
}

// "recorded 2026-12-15T22:03:50Z" as written at the top of a Tavik recording.
std::optional<std::int64_t> RecordedAt(const std::vector<std::string>& comments)
{
    // The first comment that parses completely wins; the others are passed over.
    for (const std::string& c : comments) {
        std::tm tm {};
        char z = 0;
        if (std::sscanf(c.c_str(), " recorded %4d-%2d-%2dT%2d:%2d:%2d%c", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &z)
                == 7
            && z == 'Z') {
            // struct tm counts years from 1900 and months from 0, so 2026-12 is stored as 126 and
            // 11.
            tm.tm_year -= 1900;
            tm.tm_mon -= 1;
            // Reads the fields as UTC, as the Z demands; mktime would shift them by the local time
            // zone.
            const std::time_t t = timegm(&tm);
            if (t != static_cast<std::time_t>(-1))
                return static_cast<std::int64_t>(t) * 1'000'000;
        }
    }
    return std::nullopt;
}

// Builds the identity from the strings kept in the recording's comments. Whatever is missing there
// stays at its default, except the product name, which falls back to the device's name.
UnitIdentity IdentityOf(const HidRecordingDevice& device, const std::vector<std::string>& comments)
{
    UnitIdentity id;
    if (device.hasIds) {
        id.vendorId = Hex4(device.vendorId);
        id.productId = Hex4(device.productId);
    }
    const auto strings = IdentityStringsFromComments(comments);
    auto text = [&](int index) {
        const auto it = strings.find(index);
        return it == strings.end() ? std::string() : Utf16LeToUtf8(it->second);
    };
    id.productName = text(2);
    if (id.productName.empty())
        id.productName = device.name;
    id.serial = text(3);
    id.firmware = text(4);
    if (const auto it = strings.find(100); it != strings.end()) {
        std::array<std::uint8_t, 64> g {};
        // Copies at most 64 bytes; a shorter string leaves the rest zero, so the parser gets a
        // full-sized array either way.
        std::copy_n(it->second.begin(), std::min(it->second.size(), g.size()), g.begin());
        const TabletGeometry geometry = ParseGeometry(g);
        id.maxX = geometry.maxX;
        id.maxY = geometry.maxY;
        id.maxPressure = geometry.maxPressure;
    }
    return id;
}

// A pen decoded from its report descriptor names itself by its ids and name; its ranges
// are the descriptor's.
UnitIdentity IdentityOf(const HidRecordingDevice& device, const PenInterface& pen)
{
    UnitIdentity id;
    if (device.hasIds) {
        id.vendorId = Hex4(device.vendorId);
        id.productId = Hex4(device.productId);
    }
    id.productName = device.name;
    id.maxX = pen.maxX;
    id.maxY = pen.maxY;
    id.maxPressure = pen.maxPressure;
    // Without a physical size in the descriptor, width and height keep their defaults.
    if (pen.hasSize) {
        id.widthMm = pen.widthMm;
        id.heightMm = pen.heightMm;
    }
    return id;
}

// Echo requests need no answer offline.
class NoEcho final : public DecoderSink {
public:
    void SendEcho(const std::array<std::uint8_t, 6>&) override { }
    // Events are taken from the queue after each report instead, so this notice isn't needed.
    void OnPenQueued(const TabletEvent&) override { }
};

} // namespace

bool ReadRecordedUnit(std::istream& in, RecordedUnit& unit, std::string& error)
{
    HidRecording recording;
    HidRecordingError readError;
    if (!ReadHidRecording(in, recording, readError)) {
        // A line number of 0 or less means the error has no line to point at, so the message goes
        // out alone.
        error = readError.line > 0 ? "line " + std::to_string(readError.line) + ": " + readError.message
                                   : readError.message;
        return false;
    }
    // The tester's own tablet by its vendor interface; any other pen tablet by the first
    // interface whose descriptor declares a pen.
    const HidRecordingDevice* device = nullptr;
    // Holds a value only when the chosen device is a descriptor-declared pen; the code below uses
    // it to select identity and decoder.
    std::optional<PenInterface> pen;
    for (const HidRecordingDevice& d : recording.devices) {
        // The vendor interface wins even when a pen was found earlier in the list, so that pen
        // must be dropped or the wrong decoder would be chosen.
        if (IsTesterVendorInterface(d)) {
            device = &d;
            pen.reset();
            break;
        }
        // Once a pen is found, further descriptors aren't tried, but the loop goes on in case a
        // vendor interface follows.
        if (device == nullptr && d.hasDescriptor) {
            if ((pen = PenInterfaceFromDescriptor(d.descriptor)))
                device = &d;
        }
    }
    if (device == nullptr) {
        error = recording.reports.empty()
            ? "the recording holds no reports"
            : "no device of the recording is the tablet's vendor interface or a pen its descriptor declares";
        return false;
    }

    RecordedUnit out;
    out.identity = pen ? IdentityOf(*device, *pen) : IdentityOf(*device, recording.comments);
    out.recordedAtUs = RecordedAt(recording.comments);

    csLock lock;
    DataReadySignal signal;
    TabletEventQueue queue(lock, signal);
    RawReportHookSlot hook;
    NoEcho sink;
    ReportDecoder decoder(queue, hook, &sink);
    std::optional<DescriptorDecoder> penDecoder;
    if (pen)
        penDecoder.emplace(pen->map, pen->numbered);
    DecodedReport decoded;
    std::vector<std::uint8_t> bytes;
    for (const HidRecordingReport& report : recording.reports) {
        // Reports of the recording's other devices count towards neither the total nor the
        // duration, and don't affect which arrivals are late.
        if (report.device != device->index)
            continue;
        ++out.reports;
        // The highest stamp seen, so a report stamped earlier than its predecessor can't shorten
        // the duration.
        out.durationUs = std::max(out.durationUs, report.timeUs);
        bytes = report.bytes;
        bool inRange = false;
        if (penDecoder) {
            penDecoder->Decode(bytes, decoded);
            // One report can yield several events; they all share its time stamp.
            for (std::size_t i = 0; i < decoded.count; ++i)
                out.events.emplace_back(decoded.events[i].event, report.timeUs);
            inRange = penDecoder->PenInRange();
        } else {
            decoder.Decode(bytes, report.timeUs);
            // Emptied after every report, so the queue never fills and drops nothing.
            for (TabletEvent e = queue.Pop(); e.kind != 0; e = queue.Pop())
                out.events.emplace_back(e, report.timeUs);
            inRange = decoder.PenInRange();
        }
        // A recording keeps read stamps only. Reports read back to back, closer than any USB
        // device sends them, were waiting for a recorder that had fallen behind: late.
        const bool late = !out.arrivals.empty() && report.timeUs - out.arrivals.back().stampUs < kCatchUpUs;
        // Reports stamped 1000, 1125 and 1160 µs are 125 and 35 µs apart, so only the third is
        // late. The first has no predecessor and is never late.
        out.arrivals.push_back(ReportArrival { report.timeUs, late, inRange });
    }
    // The device can be listed in the recording without having sent anything.
    if (out.reports == 0) {
        error = "the recording holds no reports of the tablet";
        return false;
    }
    unit = std::move(out);
    return true;
}

bool LoadRecordedUnit(const std::string& path, RecordedUnit& unit, std::string& error)
{
    // Binary mode passes the bytes on without newline translation.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open recording " + path;
        return false;
    }
    if (!ReadRecordedUnit(in, unit, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

} // namespace tavik
