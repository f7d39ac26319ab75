/*
 * Connects a tablet link's raw reports to a recording file and then waits for a reason to stop.
 * Reports reach the file through the hook, while the calling thread only alternates between
 * waiting for a signal and checking that the tablet is present. The way down matters: the session
 * stops first, then the hook is cleared, and the file is closed last.
 */
#include "backend/HeadlessRecord.h"

#include "backend/StopSignals.h"

#include "link/pen/PenInterface.h"
#include "link/recording/HidRecordingWriter.h"
#include "link/recording/RecordingHeader.h"
#include "link/recording/RecordingInterface.h"
#include "link/session/TabletDiscovery.h"
#include "link/session/TabletSession.h"
#include "link/vendor/TabletMatching.h"

#include <algorithm>
#include <chrono>

namespace tavik {

namespace {

// How often the recorder checks that the tablet is still present.
constexpr int kPresenceCheckMs = 250;

bool TabletPresent(HidPlatform& platform, const std::string& path)
{
    // Lists the interfaces anew on each call. The match is on the exact path, so a tablet that
    // returns under a different path counts as gone.
    const auto interfaces = platform.EnumerateInterfaces();
    return std::any_of(interfaces.begin(), interfaces.end(), [&](const auto& i) { return i.path == path; });
}

} // namespace

int RunHeadlessRecord(
    std::shared_ptr<HidPlatform> platform, const HeadlessRecordOptions& options, std::FILE* diagnostics)
{
    // Created before the tablet is opened, so a stop requested during startup is held until the
    // first WaitFor.
    StopSignals signals;
    if (!signals.Valid()) {
        std::fprintf(diagnostics, "tavik: cannot watch for SIGINT/SIGTERM\n");
        return 1;
    }

    const std::string path = FindAnyTabletPath(*platform);
    const auto source = DescribeTabletForRecording(*platform, path);
    if (!source) {
        std::fprintf(diagnostics, "tavik: no tablet to record\n");
        return 1;
    }

    auto file = std::make_shared<HidRecordingFile>();
    std::string error;
    if (!file->Open(options.path, source->header, source->comments, error)) {
        std::fprintf(diagnostics, "tavik: %s\n", error.c_str());
        return 1;
    }

    auto link = TabletLink::Create(platform);
    // Set before Start so that the earliest reports are recorded too. The lambda owns a share of
    // the file and a copy of the source, so neither depends on this function's locals.
    link->RawHook().SetStamped(
        [file, source = *source](const std::uint8_t* report, std::int32_t length, std::int64_t stamp) {
            file->Append(stamp, source.Recorded(report, static_cast<std::size_t>(length)));
            return 0;
        });
    int status = 0;
    {
        TabletSession session(link);
        session.SetNoticeSink(
            [diagnostics](const std::string& line) { std::fprintf(diagnostics, "%s\n", line.c_str()); });
        if (session.Start() != 0) {
            std::fprintf(diagnostics, "tavik: the tablet could not be opened\n");
            status = 1;
        } else {
            using Clock = std::chrono::steady_clock;
            const auto end = Clock::now() + std::chrono::seconds(options.seconds);
            for (;;) {
                int waitMs = kPresenceCheckMs;
                if (options.seconds > 0) {
                    // Rounding up keeps the last fraction of a millisecond: 0.4 ms left waits 1
                    // ms, where truncation would give 0 and end early. With 900 ms left the wait
                    // is 250, with 100 ms left it is 100.
                    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
                    if (left <= 0)
                        break;
                    waitMs = static_cast<int>(std::min<long long>(left, waitMs));
                }
                if (signals.WaitFor(waitMs))
                    break;
                if (!TabletPresent(*platform, path)) {
                    std::fprintf(diagnostics, "tavik: the tablet went away; the recording ends\n");
                    break;
                }
            }
        }
        session.Stop();
    }
    link->RawHook().Set(nullptr);
    // Closing can fail after an otherwise good run; that returns 1 and skips the line that reports
    // success.
    if (!file->Close(error)) {
        std::fprintf(diagnostics, "tavik: %s\n", error.c_str());
        return 1;
    }
    if (status == 0)
        std::fprintf(diagnostics, "tavik: recorded %llu reports to %s\n",
            static_cast<unsigned long long>(file->Reports()), options.path.c_str());
    return status;
}

} // namespace tavik
