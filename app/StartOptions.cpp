#include "StartOptions.h"

namespace tavik {

namespace {

constexpr int kMaxSnapshotDelayMs = 24 * 60 * 60 * 1000;

} // namespace

bool ParseStartOptions(const QStringList& arguments, StartOptions& options, QString& error)
{
    options = StartOptions {};
    bool afterGiven = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            options.help = true;
        } else if (arg == QLatin1String("--version")) {
            options.version = true;
        } else if (arg == QLatin1String("--simulate")) {
            options.simulate = true;
        } else if (arg == QLatin1String("--snapshot")) {
            if (!hasValue || arguments[i + 1].isEmpty()) {
                error = QStringLiteral("--snapshot needs a file name");
                return false;
            }
            options.snapshotPath = arguments[++i];
        } else if (arg == QLatin1String("--after")) {
            bool ok = false;
            const int ms = hasValue ? arguments[i + 1].toInt(&ok) : 0;
            if (!ok || ms < 0 || ms > kMaxSnapshotDelayMs) {
                error = QStringLiteral("--after needs a number of milliseconds from 0 to %1").arg(kMaxSnapshotDelayMs);
                return false;
            }
            options.snapshotAfterMs = ms;
            afterGiven = true;
            ++i;
        } else {
            error = QStringLiteral("unknown option '%1'").arg(arg);
            return false;
        }
    }
    if (afterGiven && options.snapshotPath.isEmpty()) {
        error = QStringLiteral("--after only goes with --snapshot FILE");
        return false;
    }
    return true;
}

QString StartOptionsHelp()
{
    return QStringLiteral(
        "Usage: tavik [--simulate] [--snapshot FILE [--after MS]]\n"
        "       tavik --help | --version\n"
        "Tests a USB pen tablet: strokes, pressure, keys, wheel, report rate, identity, raw reports.\n"
        "\n"
        "  --simulate       run on the built-in simulated tablet instead of a real one;\n"
        "                   it starts in the pressure-line drawing mode\n"
        "  --snapshot FILE  render the main window to the PNG file FILE and exit;\n"
        "                   works without a display\n"
        "  --after MS       take the snapshot MS milliseconds after start (default 1500)\n"
        "  --help           show this text and exit\n"
        "  --version        show the version and exit\n"
        "\n"
        "Exit status: 0 on success; 1 when there is no display and no --snapshot, or the\n"
        "snapshot cannot be written; 2 when an option is wrong.\n"
        "\n"
        "Labels can be replaced by a lang_default.xml beside the executable, in\n"
        "$XDG_CONFIG_HOME/tavik (default ~/.config/tavik) or in " TAVIK_DATA_DIR ",\n"
        "searched in that order. See tavik(1).\n");
}

QString StartOptionsVersion()
{
    return QStringLiteral("tavik " TAVIK_VERSION "\n");
}

} // namespace tavik
