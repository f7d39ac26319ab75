#include "qc/RecordKeeper.h"

#include "qc/RecordsUrl.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <vector>

namespace tavik {

namespace {

// The queue file, locked against the other processes of this station while open.
class LockedQueue {
public:
    explicit LockedQueue(const std::string& path, bool create = true)
    {
        std::error_code ec;
        const auto parent = std::filesystem::path(path).parent_path();
        if (create && !parent.empty())
            std::filesystem::create_directories(parent, ec);
        fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~LockedQueue() { Close(); } // closing releases the lock
    LockedQueue(const LockedQueue&) = delete;
    LockedQueue& operator=(const LockedQueue&) = delete;

    bool Ok() const { return fd_ >= 0; }
    void Close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    std::vector<std::string> Lines() const
    {
        std::string text;
        char buf[65536];
        off_t at = 0;
        for (;;) {
            const ssize_t n = ::pread(fd_, buf, sizeof buf, at);
            if (n <= 0)
                break;
            text.append(buf, static_cast<std::size_t>(n));
            at += n;
        }
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            if (end > start)
                lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

    bool Replace(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& l : lines)
            text += l + "\n";
        if (::ftruncate(fd_, 0) != 0)
            return false;
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::pwrite(fd_, text.data() + done, text.size() - done, static_cast<off_t>(done));
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return ::fsync(fd_) == 0;
    }

private:
    int fd_ = -1;
};

std::uint64_t Fnv1a(const std::string& s)
{
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string PendingPathFor(const std::string& key)
{
    char name[64];
    std::snprintf(name, sizeof name, "/qc-pending-%016llx.jsonl", static_cast<unsigned long long>(Fnv1a(key)));
    return TavikDataDir() + name;
}

std::string UidOf(const std::string& line)
{
    UnitRecord r;
    return UnitRecordFromJson(line, r) ? r.uid : std::string();
}

} // namespace

std::string TavikDataDir()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && std::filesystem::path(xdg).is_absolute())
        return std::string(xdg) + "/tavik";
#ifdef _WIN32
    // Windows has no HOME, and a program started from its menu runs in its own folder,
    // which the user cannot write: the user's local application data folder instead.
    const char* local = std::getenv("LOCALAPPDATA");
    if (local && std::filesystem::path(local).is_absolute())
        return std::string(local) + "/tavik";
#endif
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/tavik";
}

std::string DefaultRecordsUrl()
{
    return TavikDataDir() + "/qc.sqlite";
}

std::string DefaultPendingPath(const std::string& url)
{
    return PendingPathFor(RecordsTargetKey(url));
}

RecordKeeper::RecordKeeper(std::string url, std::string pendingPath)
    : url_(std::move(url))
    , pendingPath_(std::move(pendingPath))
{
    // Earlier builds named the queue by the whole URL. Its records join this queue (each
    // uid once) and the old file goes, so they are written with the others.
    const std::string legacy = LegacyPendingPath();
    std::error_code ec;
    if (legacy.empty() || !std::filesystem::exists(legacy, ec))
        return;
    LockedQueue queue(pendingPath_);
    LockedQueue old(legacy, false);
    if (!queue.Ok() || !old.Ok())
        return;
    std::vector<std::string> lines = queue.Lines();
    std::set<std::string> uids;
    for (const std::string& line : lines)
        uids.insert(UidOf(line));
    for (const std::string& line : old.Lines()) {
        const std::string uid = UidOf(line);
        if (uid.empty() || uids.insert(uid).second)
            lines.push_back(line);
    }
    if (!queue.Replace(lines))
        return;
    // Windows deletes no file that is still open, and an old queue left behind would be
    // taken over again, its records sent twice: it is closed (its lock let go) first.
    old.Close();
    ::unlink(legacy.c_str());
}

std::string RecordKeeper::LegacyPendingPath() const
{
    if (pendingPath_ != DefaultPendingPath(url_))
        return {};
    const std::string legacy = PendingPathFor(url_);
    return legacy == pendingPath_ ? std::string() : legacy;
}

RecordStore* RecordKeeper::Store(std::string& error)
{
    if (store_ && store_->Broken())
        store_.reset();
    if (!store_) {
        // The data directory is made for the default file; any other folder must exist.
        const std::string path = SqlitePathOf(url_);
        if (!path.empty() && path == DefaultRecordsUrl()) {
            std::error_code ec;
            std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        }
        store_ = RecordStore::Open(url_, error);
    }
    return store_.get();
}

bool RecordKeeper::SaveOne(const UnitRecord& record, int& attempt, std::string& error)
{
    RecordStore* store = Store(error);
    if (!store)
        return false;
    if (store->Save(record, error, &attempt))
        return true;
    if (store->Broken())
        store_.reset();
    return false;
}

bool RecordKeeper::WriteWaiting(
    const std::vector<std::string>& waiting, std::vector<std::string>& kept, std::size_t& sent, std::string& error)
{
    // In order; after the first failure the rest wait too, so records arrive in the order they
    // were made and their attempts are numbered in that order.
    bool reachable = true;
    std::size_t unreadable = 0;
    for (const std::string& line : waiting) {
        UnitRecord r;
        if (!UnitRecordFromJson(line, r)) {
            kept.push_back(line); // unreadable: kept for a person to look at, never dropped
            ++unreadable;
            continue;
        }
        int attempt = 0;
        if (!reachable || !SaveOne(r, attempt, error)) {
            reachable = false;
            kept.push_back(line);
        } else {
            ++sent;
        }
    }
    if (reachable && unreadable > 0)
        error = std::to_string(unreadable) + " lines of the local queue " + pendingPath_
            + " cannot be read as records; they are kept there for a person to look at";
    return reachable;
}

SaveOutcome RecordKeeper::Save(const UnitRecord& record)
{
    SaveOutcome out;
    LockedQueue queue(pendingPath_);
    const std::vector<std::string> waiting = queue.Ok() ? queue.Lines() : std::vector<std::string> {};
    std::vector<std::string> kept;
    std::string error;
    if (WriteWaiting(waiting, kept, out.sent, error) && SaveOne(record, out.attempt, error)) {
        out.saved = true;
    } else {
        kept.push_back(UnitRecordToJson(record));
        out.message = error.empty() ? "the records database could not be reached" : error;
    }
    out.pending = kept.size();
    const bool queueWritten = kept == waiting || (queue.Ok() && queue.Replace(kept));
    if (!out.saved) {
        out.kept = queueWritten;
        out.message += queueWritten ? "; kept locally in " + pendingPath_ + " until the database can be written"
                                    : "; and it could not be kept locally in " + pendingPath_ + " either";
    }
    return out;
}

SaveOutcome RecordKeeper::Flush()
{
    SaveOutcome out;
    LockedQueue queue(pendingPath_);
    if (!queue.Ok()) {
        out.message = "cannot open the local queue " + pendingPath_;
        return out;
    }
    const std::vector<std::string> waiting = queue.Lines();
    std::vector<std::string> kept;
    WriteWaiting(waiting, kept, out.sent, out.message);
    if (kept != waiting && !queue.Replace(kept)) {
        // The records were written, but the queue still holds them: they are sent again next
        // time, and their uids keep them from being stored twice.
        out.message = "cannot rewrite the local queue " + pendingPath_;
        kept = waiting;
    }
    out.pending = kept.size();
    out.saved = kept.empty();
    out.kept = !out.saved; // what could not be written is still in the queue
    return out;
}

bool RecordKeeper::List(std::vector<UnitRecord>& out, int limit, std::string& error)
{
    return List(out, RecordFilter {}, limit, error);
}

bool RecordKeeper::List(std::vector<UnitRecord>& out, const RecordFilter& filter, int limit, std::string& error)
{
    RecordStore* store = Store(error);
    if (!store)
        return false;
    if (store->List(out, filter, limit, error))
        return true;
    if (store->Broken())
        store_.reset();
    return false;
}

std::size_t RecordKeeper::PendingCount() const
{
    LockedQueue queue(pendingPath_);
    return queue.Ok() ? queue.Lines().size() : 0;
}

bool RecordKeeper::PriorAttempts(const std::string& serial, int& count, std::string& error)
{
    count = 0;
    if (serial.empty())
        return true;
    std::set<std::string> queued;
    {
        LockedQueue queue(pendingPath_);
        for (const std::string& line : queue.Ok() ? queue.Lines() : std::vector<std::string> {}) {
            UnitRecord r;
            if (UnitRecordFromJson(line, r) && r.serial == serial)
                queued.insert(r.uid);
        }
    }
    count = static_cast<int>(queued.size());
    RecordStore* store = Store(error);
    int stored = 0;
    if (!store || !store->CountAttempts(serial, stored, error)) {
        if (store && store->Broken())
            store_.reset();
        return false;
    }
    count += stored;
    return true;
}

} // namespace tavik
