#pragma once
// Tavik's command line; the program has no other configuration.

#include "backend/HidBackend.h"

#include <QString>
#include <QStringList>

namespace tavik {

struct StartOptions {
    bool help = false;
    bool version = false;
    BackendRequest backend; // --simulate, --sim-fault, --replay, --speed, --loop
    QString snapshotPath; // render the main window to this PNG and exit
    int snapshotAfterMs = 1500; // ... this long after start
    QString recordPath; // record the tablet's reports to this file, without a window
    int recordSeconds = 0; // ... for this long; 0 until SIGINT/SIGTERM or the tablet goes away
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
