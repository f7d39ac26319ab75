/*
 * Turns a recording into JSON lines or one timing summary, in two passes. The first feeds each
 * line to the parser until the input ends or a line fails; the second walks the collected reports
 * in order. Between them each device gets a vendor decoder, a descriptor decoder or neither, kept
 * in two maps by device index, so that state carries from report to report of the same device. A
 * parse or read failure is held back until the reports gathered before it have been handled, and
 * only then sets the exit status.
 */
#include "decode/RecordingDecode.h"

#include "decode/DecodeExit.h"
#include "decode/DescriptorFile.h"
#include "link/core/ReportTimingStats.h"
#include "link/hid/ReportDescriptor.h"
#include "link/pen/DescriptorDecoder.h"
#include "link/recording/HidRecording.h"
#include "link/recording/RecordingInterface.h"
#include "link/vendor/ReportDecoder.h"

#include <cstdio>
#include <map>
#include <memory>

namespace tavik {

namespace {

// "t" and "device" go first so a reader sees when and where before what.
std::string EventPrefix(std::int64_t timeUs, int device, bool withDevice)
{
    // The text opens a JSON object and ends in a comma; whoever prints it must add at least one
    // member and the closing brace. The fraction is padded to six digits: 1500 microseconds gives
    // 0.001500, where unpadded digits would read as 0.1500.
    char text[96];
    if (withDevice)
        std::snprintf(text, sizeof text, "{\"t\":%lld.%06lld,\"device\":%d,",
            static_cast<long long>(timeUs / 1'000'000), static_cast<long long>(timeUs % 1'000'000), device);
    else
        std::snprintf(text, sizeof text, "{\"t\":%lld.%06lld,", static_cast<long long>(timeUs / 1'000'000),
            static_cast<long long>(timeUs % 1'000'000));
    return text;
}

// Echo lines are printed from inside Decode, so they come out before the queued events of the same
// report.
class EchoPrinter final : public DecoderSink {
public:
    std::string prefix;
    bool silent = false;
    void SendEcho(const std::array<std::uint8_t, 6>& b) override
    {
        if (silent)
            return;
        std::printf(
            "%s\"echo\":\"%02X %02X %02X %02X %02X %02X\"}\n", prefix.c_str(), b[0], b[1], b[2], b[3], b[4], b[5]);
    }
    void OnPenQueued(const TabletEvent&) override { }
};

// Decoder state is per device: reports of one never change another's.
struct DeviceDecoder {
    // Members are built in declaration order: queue takes lock and signal, and decoder takes
    // queue, hook and sink. Moving decoder or queue up would hand them objects not yet
    // constructed.
    csLock lock;
    DataReadySignal signal;
    TabletEventQueue queue { lock, signal };
    RawReportHookSlot hook;
    EchoPrinter sink;
    ReportDecoder decoder { queue, hook, &sink };
};

// Any other digitizer is read through its report descriptor.
struct DescriptorDevice {
    DescriptorDecoder decoder;
    DecodedReport decoded;
};

// The descriptor decoder for a device whose descriptor parses and has a pen
// collection with a position; nullptr (and `reason` says why) otherwise.
std::unique_ptr<DescriptorDevice> DescriptorDeviceFor(const HidRecordingDevice& device, const char*& reason)
{
    // This default covers both a device without a descriptor and one whose descriptor has no pen;
    // the other failures replace it.
    reason = "has no pen collection";
    if (!device.hasDescriptor)
        return nullptr;
    ReportDescriptor descriptor;
    if (ParseHidReportDescriptor(device.descriptor, descriptor).error != DescriptorError::None) {
        reason = "has a malformed report descriptor";
        return nullptr;
    }
    const DigitizerMap map = MapDigitizer(descriptor);
    if (!map.HasPen())
        return nullptr;
    if (!map.Find(DigitizerRole::X) || !map.Find(DigitizerRole::Y)) {
        reason = "has a pen collection without standard X and Y fields";
        return nullptr;
    }
    return std::make_unique<DescriptorDevice>(DescriptorDevice { DescriptorDecoder(map, descriptor.numbered), {} });
}

void PrintEvent(const std::string& prefix, const TabletEvent& e)
{
    std::printf("%s\"kind\":%d,\"keyMask\":%d,\"virtualKey\":%d,\"keyState\":%d,\"penState\":%d,"
                "\"penButtons\":%u,\"x\":%d,\"y\":%d,\"pressure\":%u,\"penId\":%d}\n",
        prefix.c_str(), e.kind, e.keyMask, e.virtualKey, e.keyState, e.penState, unsigned { e.penButtons }, e.x, e.y,
        unsigned { e.pressure }, int { e.penId });
}

} // namespace

LineStatus ReadFirstMeaningfulLine(LineReader& in, std::string& line, long& lineNumber)
{
    std::string_view next;
    for (;;) {
        const LineStatus status = in.Next(next);
        // An overlong line counts too, so an error message names the right line.
        if (status != LineStatus::End && status != LineStatus::Error)
            ++lineNumber;
        if (status != LineStatus::Line)
            return status;
        if (next.find_first_not_of(" \t") != std::string_view::npos) {
            // Copied because the view goes stale at the next call to Next, while the caller goes
            // on reading with the same reader.
            line.assign(next);
            return status;
        }
    }
}

int DecodeRecording(
    LineReader& in, const std::string& firstLine, long firstLineNumber, const RecordingDecodeOptions& options)
{
    // The whole recording is read first: whether events name their device
    // depends on how many devices the file holds.
    HidRecordingParser parser;
    long lineNumber = firstLineNumber;
    HidRecordingLine parsed = parser.ParseLine(firstLine);
    std::string_view line;
    LineStatus status = LineStatus::Line;
    // The parse result is tested before the next read, so after a malformed line lineNumber still
    // names that line.
    while (parsed.kind != HidRecordingLineKind::Error && (status = in.Next(line)) != LineStatus::End
        && status != LineStatus::Error) {
        ++lineNumber;
        // The overlong line is not parsed, so parsed keeps the result of the line before, and
        // status alone carries the problem to the final return.
        if (status == LineStatus::TooLong)
            break;
        parsed = parser.ParseLine(line);
    }
    const HidRecording& recording = parser.Recording();
    const bool withDevice = recording.devices.size() > 1;

    std::map<int, std::unique_ptr<DeviceDecoder>> decoders;
    std::map<int, std::unique_ptr<DescriptorDevice>> digitizers;
    for (const auto& device : recording.devices) {
        // The vendor test comes first, so a tablet interface that also has a usable descriptor
        // still goes to the vendor decoder. A device therefore lands in one map at most.
        if (IsTesterVendorInterface(device)) {
            decoders.emplace(device.index, std::make_unique<DeviceDecoder>());
            continue;
        }
        const char* reason = nullptr;
        if (auto digitizer = DescriptorDeviceFor(device, reason)) {
            digitizers.emplace(device.index, std::move(digitizer));
        } else if (!options.stats) {
            std::fprintf(stderr,
                "tavik-decode: device %d (%s) is not the tablet's vendor interface and %s; its reports are not "
                "decoded\n",
                device.index, device.name.c_str(), reason);
        }
    }

    // Falls back to the first listed device when none can be decoded. Its reports still count
    // towards the timing, with phase Other.
    int statsDevice = recording.devices.empty() ? 0 : recording.devices.front().index;
    for (const auto& device : recording.devices)
        if (decoders.count(device.index) || digitizers.count(device.index)) {
            statsDevice = device.index;
            break;
        }
    ReportTimingStats stats;

    std::vector<std::uint8_t> bytes;
    for (const auto& report : recording.reports) {
        if (const auto digitizer = digitizers.find(report.device); digitizer != digitizers.end()) {
            auto& d = *digitizer->second;
            bytes = report.bytes;
            // With a length of 12, a 10-byte report gains two zero bytes and a 16-byte report
            // loses its last four. This works on a copy, leaving the recording as parsed.
            if (options.length > 0)
                bytes.resize(static_cast<std::size_t>(options.length), 0);
            d.decoder.Decode(bytes, d.decoded);
            PenPhase phase = PenPhase::Other;
            for (std::size_t i = 0; i < d.decoded.count; ++i) {
                const DecodedEvent& e = d.decoded.events[i];
                if (options.stats) {
                    // One report can yield several events; the last one with a pen phase decides,
                    // and events of phase Other do not erase it.
                    if (PhaseOf(e.event) != PenPhase::Other)
                        phase = PhaseOf(e.event);
                } else {
                    std::printf("%s%s}\n", EventPrefix(report.timeUs, report.device, withDevice).c_str(),
                        DecodedEventMembers(e).c_str());
                }
            }
            // One sample is added per report, even when it gave no events, because the figures
            // measure the time between reports. Samples from a second device would mix two clocks
            // of arrival into one series of intervals.
            if (options.stats && report.device == statsDevice)
                stats.Add(report.timeUs, phase);
            continue;
        }
        const auto found = decoders.find(report.device);
        if (found == decoders.end()) {
            if (options.stats && report.device == statsDevice)
                stats.Add(report.timeUs, PenPhase::Other);
            continue;
        }
        auto& d = *found->second;
        bytes = report.bytes;
        if (options.length > 0)
            bytes.resize(static_cast<std::size_t>(options.length), 0);
        const std::string prefix = EventPrefix(report.timeUs, report.device, withDevice);
        // Must be set before Decode, which may call SendEcho and print with this prefix.
        d.sink.prefix = prefix;
        if (options.stats) {
            d.sink.silent = true;
            d.decoder.Decode(bytes);
            PenPhase phase = PenPhase::Other;
            // An event of kind 0 marks the empty queue. Draining happens for each vendor device,
            // also one that is not measured, so events do not pile up from report to report.
            for (auto e = d.queue.Pop(); e.kind != 0; e = d.queue.Pop())
                if (PhaseOf(e) != PenPhase::Other)
                    phase = PhaseOf(e);
            if (report.device == statsDevice)
                stats.Add(report.timeUs, phase);
            continue;
        }
        d.decoder.Decode(bytes);
        for (auto e = d.queue.Pop(); e.kind != 0; e = d.queue.Pop())
            PrintEvent(prefix, e);
    }
    if (options.stats)
        std::printf("%s\n", TimingSummaryJson(stats.Summary()).c_str());

    if (parsed.kind == HidRecordingLineKind::Error) {
        // Pushes the printed events out ahead of the message, so the two keep their order when
        // both streams go to the same place.
        std::fflush(stdout);
        std::fprintf(stderr, "tavik-decode: line %ld: %s\n", lineNumber, parsed.error.c_str());
        return FinishOutput(2);
    }
    // Here status is End, TooLong or Error, since the loop above leaves no other way out once a
    // parse error is ruled out.
    return FinishOutput(InputEndStatus(status, in, lineNumber));
}

} // namespace tavik
