/*
 * Turns the start options into a platform, an optional pointer injector and a note for the user. A
 * replay path takes precedence over the simulate flags; without one, MakeHidBackend builds a
 * simulated tablet or the platform compiled in. Only the replay route reports failure, because its
 * file is read and checked before a platform is made. A build with no real backend still succeeds
 * and explains itself through the note.
 */
#include "backend/HidBackend.h"

#include "link/platform/NoTabletPlatform.h"
#include "link/platform/replay/ReplayHidPlatform.h"
#include "link/platform/sim/SimHidPlatform.h"
#include "link/platform/sim/SimPenTablet.h"
#include "link/platform/sim/SimScript.h"
#include "link/recording/HidRecording.h"

#ifdef TAVIK_LINUX_BACKEND
#include "link/platform/linux/LinuxHidPlatform.h"
#include "link/platform/linux/PointerInjectorFactory.h"
#include "link/platform/linux/ReaderPriority.h"
#endif
#ifdef TAVIK_WINDOWS_BACKEND
#include "link/platform/windows/WindowsBackend.h"
#endif

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>

namespace tavik {

bool ChooseHidBackend(const BackendRequest& request, HidBackendChoice& choice, std::FILE* diagnostics)
{
    if (!request.replayPath.empty()) {
        std::string error;
        if (!MakeReplayBackend(request.replayPath, request.replaySpeed, request.replayLoop, choice, error)) {
            std::fprintf(diagnostics, "tavik: %s\n", error.c_str());
            return false;
        }
    } else {
        choice = MakeHidBackend(request.simulate, request.simFaults, request.simulatePen);
    }
    // A note is not an error: it is printed and the choice still stands.
    if (!choice.note.empty())
        std::fprintf(diagnostics, "%s\n", choice.note.c_str());
    return true;
}

namespace {

// The simulated tablets are read on the reader thread too, so its scheduling
// counts there as well.
std::function<std::string()> SimReaderThreadSetup()
{
#ifdef TAVIK_LINUX_BACKEND
    // Returned as a callable instead of being run here, because it has to act on the reader thread
    // and not on the one building the platform.
    return [] { return RaiseReaderPriority(); };
#elif defined(TAVIK_WINDOWS_BACKEND)
    return [] { return RaiseWindowsReaderPriority(); };
#else
    // An empty function: this build has no priority call to offer.
    return {};
#endif
}

} // namespace

HidBackendChoice MakeHidBackend(bool simulate, const SimFaults& faults, bool standardPen)
{
    HidBackendChoice choice;
    // standardPen counts only together with simulate; on its own it falls through to the real
    // backend below.
    if (simulate && standardPen) {
        SimPenTabletConfig config;
        config.faults = faults;
        auto pen = std::make_shared<SimPenPlatform>(config);
        pen->SetReaderThreadSetup(SimReaderThreadSetup());
        choice.platform = pen;
        choice.simulated = true;
        return choice;
    }
    if (simulate) {
        SimTabletConfig config;
        config.faults = faults;
        auto sim = std::make_shared<SimHidPlatform>(config);
        sim->SetReaderThreadSetup(SimReaderThreadSetup());
        // The simulated keypad plays its keys and wheel so the keypad tool has something to show.
        sim->Keypad().SetDemo(
            BuildKeypadScript(sim->Keypad().Config().inputReportLength), std::chrono::milliseconds(250));
        choice.platform = sim;
        choice.simulated = true;
        return choice;
    }
#ifdef TAVIK_LINUX_BACKEND
    // One branch is compiled in. If both macros were defined, the Linux one would win, as it is
    // tested first.
    choice.platform = std::make_shared<LinuxHidPlatform>();
    choice.injector = CreatePointerInjector();
#elif defined(TAVIK_WINDOWS_BACKEND)
    choice.platform = CreateWindowsHidPlatform();
    choice.injector = CreateWindowsPointerInjector();
#else
    choice.platform = std::make_shared<NoTabletPlatform>();
    choice.note
        = "tavik: this build has no HID backend for real tablets; start with --simulate for the simulated tablet";
#endif
    return choice;
}

bool MakeReplayBackend(const std::string& path, double speed, bool loop, HidBackendChoice& choice, std::string& error)
{
    // Binary mode hands the reader the bytes as stored, without newline translation on Windows.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    HidRecording recording;
    HidRecordingError readError;
    if (!ReadHidRecording(in, recording, readError)) {
        error = path + " line " + std::to_string(readError.line) + ": " + readError.message;
        return false;
    }
    ReplayTimelineOptions options;
    options.speed = speed;
    options.loop = loop;
    // Reset only once the file has parsed: a failed call leaves the caller's choice untouched, and
    // a successful one carries over no earlier injector or note.
    choice = HidBackendChoice {};
    // The recording is moved into the platform, so the local one must not be used after this.
    choice.platform = ReplayHidPlatform::Create(std::move(recording), options);
    return true;
}

} // namespace tavik
