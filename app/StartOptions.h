#pragma once
// Tavik's command line; the program has no other configuration.

#include "link/platform/sim/SimFaults.h"

#include <QString>
#include <QStringList>

namespace tavik {

struct StartOptions {
    bool help = false;
    bool version = false;
    bool simulate = false; // run on a simulated tablet
    bool simulatePen = false; // ... the standards-based pen tablet instead of the vendor one
    SimFaults simFaults; // ... the vendor one as a faulty unit
    QString snapshotPath; // render the main window to this PNG and exit
    int snapshotAfterMs = 1500; // ... this long after start
    QString recordPath; // record the tablet's reports to this file, without a window
    int recordSeconds = 0; // ... for this long; 0 until SIGINT/SIGTERM or the tablet goes away
    QString replayPath; // run on a replay of this recording instead of a tablet
    double replaySpeed = 1.0;
    bool replayLoop = false;
    QString qcProfile; // open the QC station's window, checking units against this profile
    QString station; // the QC station's name in its records (default: the host name)
    QString operatorName; // who tests the units
    QString recordsUrl; // where the QC records go (default: the SQLite file in the data directory)
};

// False with a one-line reason in error when the arguments are not understood.
bool ParseStartOptions(const QStringList& arguments, StartOptions& options, QString& error);

QString StartOptionsHelp();

// "tavik <version>", one line.
QString StartOptionsVersion();

} // namespace tavik
