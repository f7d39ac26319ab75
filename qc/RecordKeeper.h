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
    bool saved = false; // this record is in the database (Flush: the queue is empty)
    bool kept = false; // not saved, but waiting in the local queue
    int attempt = 0; // the attempt the record was stored as, when saved
    std::size_t pending = 0; // records still waiting in the local queue
    std::size_t sent = 0; // records of the queue written to the database by this call
    bool retry = false; // the outcome of a retry of the queue, not of a record handed in
    std::string message; // why not, when not (it says "timed out" when the database took too long)
};

class RecordKeeper {
public:
    RecordKeeper(std::string url, std::string pendingPath);

    SaveOutcome Save(const UnitRecord& record);
    // Writes what waits in the queue; saved is true when the queue is empty afterwards, else
    // kept is (what is left still waits there) and message says why it could not be written.
    SaveOutcome Flush();
    bool List(std::vector<UnitRecord>& out, int limit, std::string& error);
    bool List(std::vector<UnitRecord>& out, const RecordFilter& filter, int limit, std::string& error);
    std::size_t PendingCount() const;
    // How many times this serial was tested before: its records in the database and those
    // still waiting in the queue for it. False with a message when the database cannot be
    // read; count then holds only the queued ones. An empty serial has none.
    bool PriorAttempts(const std::string& serial, int& count, std::string& error);

    const std::string& Url() const { return url_; }

private:
    RecordStore* Store(std::string& error);
    bool SaveOne(const UnitRecord& record, int& attempt, std::string& error);
    bool WriteWaiting(
        const std::vector<std::string>& waiting, std::vector<std::string>& kept, std::size_t& sent, std::string& error);
    std::string LegacyPendingPath() const;

    std::string url_;
    std::string pendingPath_;
    std::unique_ptr<RecordStore> store_;
};

// $XDG_DATA_HOME/tavik (or ~/.local/share/tavik; on Windows %LOCALAPPDATA%\tavik).
std::string TavikDataDir();
std::string DefaultRecordsUrl(); // the SQLite file in the data directory
// The local queue for one records URL, in the data directory; named by a hash of where the
// URL's records land (RecordsTargetKey), so records wait for the database they were meant
// for, a corrected password still sends them, and no password lands in a file name.
std::string DefaultPendingPath(const std::string& url);

} // namespace tavik
