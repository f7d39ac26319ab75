// tavik: the pen tablet tester's executable.

#include "app/CTavikApp.h"
#include "app/ParentConsole.h"
#include "app/StartOptions.h"
#include "backend/HeadlessRecord.h"
#include "backend/HidBackend.h"

#include <QApplication>

#include <cstdio>

namespace {

bool HasDisplay()
{
#ifdef _WIN32
    // A Windows session always has its desktop; DISPLAY means nothing there.
    return true;
#endif
    // An empty variable counts as unset. A preset QT_QPA_PLATFORM passes as a display, so main
    // neither refuses to start nor replaces that choice with offscreen.
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char** argv)
{
    // Comes before any output, since option errors, help and version are printed well before the
    // application object exists.
    tavik::UseParentConsole();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    tavik::StartOptions options;
    QString error;
    if (!tavik::ParseStartOptions(arguments, options, error)) {
        std::fprintf(stderr, "tavik: %s\n%s", qPrintable(error), qPrintable(tavik::StartOptionsHelp()));
        // Status 2 is kept for a bad command line; the later failures in this function return 1.
        return 2;
    }
    if (options.help) {
        std::printf("%s", qPrintable(tavik::StartOptionsHelp()));
        return 0;
    }
    if (options.version) {
        std::printf("%s", qPrintable(tavik::StartOptionsVersion()));
        return 0;
    }
    // Recording returns before the display check and before QApplication, so it runs on a machine
    // with no display at all.
    if (!options.recordPath.isEmpty()) {
        // Before any thread exists, so that only the recorder takes the signals.
        tavik::BlockStopSignals();
        tavik::HidBackendChoice backend;
        if (!tavik::ChooseHidBackend(options.backend, backend, stderr))
            return 1;
        return tavik::RunHeadlessRecord(
            backend.platform, { options.recordPath.toStdString(), options.recordSeconds }, stderr);
    }
    if (!HasDisplay()) {
        if (options.snapshotPath.isEmpty()) {
            std::fprintf(stderr,
                "tavik: no display (DISPLAY and WAYLAND_DISPLAY are unset): start it under "
                "xvfb-run, or render the window headless with --snapshot FILE\n");
            return 1;
        }
        // Qt picks its platform plugin while QApplication is constructed, so the variable must be
        // set before that. Only a snapshot run without a display gets here.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    tavik::CTavikApp tavik(options);
    return tavik.InitInstance();
}
