/*
 * Turns the argument list into a StartOptions and supplies the help and version texts. Parsing has
 * two stages: a loop checks each option and its value by itself, then a series of tests rejects
 * combinations that do not go together. Because those tests run after the loop, the order of
 * options on the command line does not matter to them. The first problem found ends the parse with
 * its message.
 */
#include "app/StartOptions.h"

#include "link/platform/sim/SimFaults.h"

namespace tavik {

namespace {

// 86,400,000 ms, which still fits in a 32-bit int.
constexpr int kMaxSnapshotDelayMs = 24 * 60 * 60 * 1000;
constexpr int kMaxRecordSeconds = 7 * 24 * 60 * 60;
constexpr double kMinSpeed = 0.01;
constexpr double kMaxSpeed = 100.0;

} // namespace

bool ParseStartOptions(const QStringList& arguments, StartOptions& options, QString& error)
{
    // Starts from the defaults, so nothing survives from an earlier parse. After a failure the
    // options hold whatever was read up to that point and should not be used; error is written
    // only on failure.
    options = StartOptions {};
    // These two record that an option was present where its stored value cannot tell: --after 0 is
    // valid and --after 1500 equals the default.
    bool afterGiven = false;
    bool simFaultGiven = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // Says only that another argument follows, not what it looks like: a following argument
        // that starts with dashes is still taken as the value. Branches that take a value advance
        // i past it, so the loop does not read it again as an option.
        const bool hasValue = i + 1 < arguments.size();
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            // Parsing goes on after --help and --version, so a wrong option later in the list
            // still makes the whole parse fail.
            options.help = true;
        } else if (arg == QLatin1String("--version")) {
            options.version = true;
        } else if (arg == QLatin1String("--simulate")) {
            options.backend.simulate = true;
        } else if (arg == QLatin1String("--sim-fault")) {
            if (!hasValue) {
                error = QStringLiteral("--sim-fault needs a list of faults, e.g. key-dead=3,pressure-cap=70");
                return false;
            }
            std::string faultError;
            // The fault list has its own parser, which fills the backend request directly; its
            // reason is passed on behind the option's name.
            if (!ParseSimFaults(arguments[++i].toStdString(), options.backend.simFaults, faultError)) {
                error = QStringLiteral("--sim-fault: %1").arg(QString::fromStdString(faultError));
                return false;
            }
            simFaultGiven = true;
        } else if (arg == QLatin1String("--simulate=pen")) {
            // The pen variant sets the plain simulate flag too, so the later checks on --simulate
            // cover both forms.
            options.backend.simulate = true;
            options.backend.simulatePen = true;
        } else if (arg == QLatin1String("--snapshot")) {
            if (!hasValue || arguments[i + 1].isEmpty()) {
                error = QStringLiteral("--snapshot needs a file name");
                return false;
            }
            options.snapshotPath = arguments[++i];
        } else if (arg == QLatin1String("--after")) {
            bool ok = false;
            // ok stays false when there is no value and turns false when the text is not an
            // integer, so a missing, malformed or out-of-range value all end in the same message.
            // For "--after 250", ms is 250 and the extra ++i below steps over the number.
            const int ms = hasValue ? arguments[i + 1].toInt(&ok) : 0;
            if (!ok || ms < 0 || ms > kMaxSnapshotDelayMs) {
                error = QStringLiteral("--after needs a number of milliseconds from 0 to %1").arg(kMaxSnapshotDelayMs);
                return false;
            }
            options.snapshotAfterMs = ms;
            afterGiven = true;
            ++i;
        } else if (arg == QLatin1String("--record") || arg == QLatin1String("--replay")) {
            // Both options need a non-empty file name, since an empty path later stands for "not
            // given".
            if (!hasValue || arguments[i + 1].isEmpty()) {
                error = QStringLiteral("%1 needs a file name").arg(arg);
                return false;
            }
            const QString& file = arguments[++i];
            if (arg == QLatin1String("--record"))
                options.recordPath = file;
            else
                options.backend.replayPath = file.toStdString();
        } else if (arg == QLatin1String("--qc") || arg == QLatin1String("--station")
            || arg == QLatin1String("--operator") || arg == QLatin1String("--records")) {
            if (!hasValue || arguments[i + 1].isEmpty()) {
                error = arg == QLatin1String("--qc") ? QStringLiteral("--qc needs a profile file")
                    : arg == QLatin1String("--records")
                    ? QStringLiteral("--records needs a database: a file path or postgresql://...")
                    : QStringLiteral("%1 needs a name").arg(arg);
                return false;
            }
            // The reference picks the field that the option fills, so one assignment serves all
            // four. Given twice, an option keeps its last value.
            QString& value = arg == QLatin1String("--qc") ? options.qcProfile
                : arg == QLatin1String("--station")       ? options.station
                : arg == QLatin1String("--operator")      ? options.operatorName
                                                          : options.recordsUrl;
            value = arguments[++i];
        } else if (arg == QLatin1String("--seconds")) {
            bool ok = false;
            const int seconds = hasValue ? arguments[i + 1].toInt(&ok) : 0;
            // Zero is refused because recordSeconds uses 0 for recording without a time limit.
            if (!ok || seconds < 1 || seconds > kMaxRecordSeconds) {
                error = QStringLiteral("--seconds needs a number from 1 to %1").arg(kMaxRecordSeconds);
                return false;
            }
            options.recordSeconds = seconds;
            ++i;
        } else if (arg == QLatin1String("--speed")) {
            bool ok = false;
            const double speed = hasValue ? arguments[i + 1].toDouble(&ok) : 0;
            if (!ok || !(speed >= kMinSpeed && speed <= kMaxSpeed)) {
                error = QStringLiteral("--speed needs a factor from %1 to %2").arg(kMinSpeed).arg(kMaxSpeed);
                return false;
            }
            options.backend.replaySpeed = speed;
            ++i;
        } else if (arg == QLatin1String("--loop")) {
            options.backend.replayLoop = true;
        } else {
            error = QStringLiteral("unknown option '%1'").arg(arg);
            return false;
        }
    }
    // Judged by value, not by presence: --speed 1 asks for nothing special and passes without
    // --replay, while --speed 2 does not. The exact comparison works because 1.0 has an exact
    // double representation.
    const bool replayOnly = options.backend.replaySpeed != 1.0 || options.backend.replayLoop;
    // No flag is needed here, as an accepted --seconds is at least 1.
    if (options.recordSeconds > 0 && options.recordPath.isEmpty()) {
        error = QStringLiteral("--seconds only goes with --record FILE");
        return false;
    }
    if (replayOnly && options.backend.replayPath.empty()) {
        error = QStringLiteral("--speed and --loop only go with --replay FILE");
        return false;
    }
    if (!options.recordPath.isEmpty() && !options.snapshotPath.isEmpty()) {
        error = QStringLiteral("--record runs without a window: it does not go with --snapshot");
        return false;
    }
    // Applies to --simulate=pen as well, which sets the same flag.
    if (options.backend.simulate && !options.backend.replayPath.empty()) {
        error = QStringLiteral("--simulate and --replay each choose the tablet: give one");
        return false;
    }
    // Checked after the loop, so --sim-fault may come before --simulate.
    if (simFaultGiven && !options.backend.simulate) {
        error = QStringLiteral("--sim-fault only goes with --simulate");
        return false;
    }
    // Any one of the four QC options is enough to refuse --record.
    if (!options.recordPath.isEmpty()
        && !(options.qcProfile.isEmpty() && options.station.isEmpty() && options.operatorName.isEmpty()
            && options.recordsUrl.isEmpty())) {
        error = QStringLiteral("--record runs without a window: it does not go with the QC station's options");
        return false;
    }
    // Tests the flag rather than the delay, so even --after 1500 is refused without --snapshot.
    if (afterGiven && options.snapshotPath.isEmpty()) {
        error = QStringLiteral("--after only goes with --snapshot FILE");
        return false;
    }
    return true;
}

QString StartOptionsHelp()
{
    // The text repeats limits and defaults kept elsewhere: the speed range from kMinSpeed and
    // kMaxSpeed, and the 1500 ms delay from StartOptions. Change them together. TAVIK_DATA_DIR is
    // joined to its neighbours at compile time, so it must be defined as a string literal.
    return QStringLiteral(
        "Usage: tavik [--simulate[=pen] [--sim-fault LIST] | --replay FILE [--speed X] [--loop]]\n"
        "             [--snapshot FILE [--after MS] | --record FILE [--seconds N]]\n"
        "             [--qc PROFILE] [--station NAME] [--operator NAME] [--records URL]\n"
        "       tavik --help | --version\n"
        "Tests a USB pen tablet: strokes, pressure, keys, wheel, report rate, identity, raw reports.\n"
        "\n"
        "  --simulate       run on the built-in simulated tablet instead of a real one;\n"
        "                   it starts in the pressure-line drawing mode\n"
        "  --sim-fault LIST make the simulated tablet a faulty unit; LIST is one or more\n"
        "                   of key-dead=K (express key K, 1 to 8, never reports; may be\n"
        "                   repeated), pressure-cap=P (pressure never above P % of the\n"
        "                   maximum), stall-ms=MS (no report for MS ms once per pass of\n"
        "                   its script, mid-stroke), product-id=0xPPPP, rate=N (N reports\n"
        "                   per second), barrel-dead=B (barrel button B, 1 to 3, never\n"
        "                   reports; may be repeated), wheel-dead=up|down (the wheel never\n"
        "                   steps that way); guided (a simulated operator works the\n"
        "                   measuring steps first; on by itself with a measuring --qc\n"
        "                   profile), noise-mm=X, bow-mm=X, curve=log|linear,\n"
        "                   activation-g=G, hover-mm=H, ghosts=N, duplicates=N,\n"
        "                   backwards=N, targets=N (taps N accuracy targets), tap-mm=X,\n"
        "                   eraser=dead|no-invert (a pen bad at one measurement);\n"
        "                   separated by commas. The standards-based pen (--simulate=pen)\n"
        "                   takes the pen's faults and guided\n"
        "  --simulate=pen   simulate a standards-based HID pen tablet instead: one\n"
        "                   interface whose report descriptor declares the pen, no\n"
        "                   vendor interface, the same strokes with tilt, read through\n"
        "                   its report descriptor\n"
        "  --snapshot FILE  render the main window to the PNG file FILE and exit;\n"
        "                   works without a display\n"
        "  --after MS       take the snapshot MS milliseconds after start (default 1500)\n"
        "  --record FILE    record the tablet's reports to FILE (the Linux HID recording\n"
        "                   format) without a window, until SIGINT/SIGTERM or the tablet\n"
        "                   goes away\n"
        "  --seconds N      ... or for N seconds\n"
        "  --replay FILE    run on a replay of the recording FILE instead of a tablet;\n"
        "                   the end of the recording unplugs the replayed tablet\n"
        "  --speed X        replay X times as fast (0.01 to 100, default 1)\n"
        "  --loop           start the replay over at its end instead of unplugging\n"
        "  --qc PROFILE     open the QC station's window (also F9), judging each unit\n"
        "                   plugged in against the profile PROFILE (see tavik-qc(1))\n"
        "  --station NAME   the station named in the QC records (default: the host name)\n"
        "  --operator NAME  the operator named in the QC records\n"
        "  --records URL    where the QC records go: a SQLite file path or\n"
        "                   postgresql://...; default $XDG_DATA_HOME/tavik/qc.sqlite\n"
        "  --help           show this text and exit\n"
        "  --version        show the version and exit\n"
        "\n"
        "Exit status: 0 on success; 1 when there is no display and no --snapshot, or the\n"
        "snapshot cannot be written; 2 when an option is wrong or the --qc profile\n"
        "cannot be read.\n"
        "\n"
        "Labels can be replaced by a lang_default.xml beside the executable, in\n"
        "$XDG_CONFIG_HOME/tavik (default ~/.config/tavik) or in " TAVIK_DATA_DIR ",\n"
        "searched in that order. See tavik(1).\n");
}

QString StartOptionsVersion()
{
    // TAVIK_VERSION must likewise be a string literal, or the pieces do not join.
    return QStringLiteral("tavik " TAVIK_VERSION "\n");
}

} // namespace tavik
