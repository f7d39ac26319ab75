#pragma once
// Where and by whom units are tested, what they are judged by, and where their records go.

#include <QString>

namespace tavik {

struct QcStationOptions {
    QString profilePath; // empty: no profile until one is opened or learned
    QString station; // empty: the host name
    QString operatorName;
    QString recordsUrl; // empty: the SQLite file in the user's data directory
};

} // namespace tavik
