#pragma once
// Saves verdicts to the records database and never loses one: a verdict that cannot be
// written waits in a local queue file and is written first the next time the database answers.

#include "qc/RecordStore.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace tavik {

struct SaveOutcome {
    bool saved = false; // this record is in the database
    bool kept = false; // not saved, but waiting in the local queue
    std::size_t pending = 0; // records still waiting in the local queue
    std::string message; // why not, when not
};

class RecordKeeper {
public:
    RecordKeeper(std::string url, std::string pendingPath);

    SaveOutcome Save(const UnitRecord& record);
    // Writes what waits in the queue; saved is true when the queue is empty afterwards.
    SaveOutcome Flush();
    bool List(std::vector<UnitRecord>& out, int limit, std::string& error);
    std::size_t PendingCount() const;

    const std::string& Url() const { return url_; }

private:
    RecordStore* Store(std::string& error);
    bool SaveOne(const UnitRecord& record, std::string& error);
    bool WriteWaiting(const std::vector<std::string>& waiting, std::vector<std::string>& kept, std::string& error);

    std::string url_;
    std::string pendingPath_;
    std::unique_ptr<RecordStore> store_;
};

// $XDG_DATA_HOME/tavik (or ~/.local/share/tavik).
std::string TavikDataDir();
std::string DefaultRecordsUrl(); // the SQLite file in the data directory
// The local queue for one records URL, in the data directory; named by a hash of the URL
// so records wait for the database they were meant for and no password lands in a file name.
std::string DefaultPendingPath(const std::string& url);

} // namespace tavik
