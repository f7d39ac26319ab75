#pragma once
// Where and by whom units are tested, what they are judged by, and where their records go.
// Station, operator and profile are settings of the station: they change only through the
// station settings dialog, and never while a unit is under test.

#include <QString>

namespace tavik {

struct QcStationOptions {
    QString profilePath; // empty: no profile until one is chosen or learned
    QString station; // empty: the host name
    QString operatorName;
    QString recordsUrl; // empty: the SQLite file in the user's data directory
    bool sound = true; // a sound for each verdict, distinct for PASS and FAIL
    bool fullScreen = false; // the station fills a line monitor
};

} // namespace tavik
