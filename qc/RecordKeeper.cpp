#include "qc/RecordKeeper.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace tavik {

namespace {

// The queue file, locked against the other processes of this station while open.
class LockedQueue {
public:
    explicit LockedQueue(const std::string& path)
    {
        std::error_code ec;
        const auto parent = std::filesystem::path(path).parent_path();
        if (!parent.empty())
            std::filesystem::create_directories(parent, ec);
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~LockedQueue()
    {
        if (fd_ >= 0)
            ::close(fd_); // releases the lock
    }
    LockedQueue(const LockedQueue&) = delete;
    LockedQueue& operator=(const LockedQueue&) = delete;

    bool Ok() const { return fd_ >= 0; }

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

} // namespace

std::string TavikDataDir()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/')
        return std::string(xdg) + "/tavik";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/tavik";
}

std::string DefaultRecordsUrl()
{
    return TavikDataDir() + "/qc.sqlite";
}

std::string DefaultPendingPath(const std::string& url)
{
    char name[64];
    std::snprintf(name, sizeof name, "/qc-pending-%016llx.jsonl", static_cast<unsigned long long>(Fnv1a(url)));
    return TavikDataDir() + name;
}

RecordKeeper::RecordKeeper(std::string url, std::string pendingPath)
    : url_(std::move(url))
    , pendingPath_(std::move(pendingPath))
{
}

RecordStore* RecordKeeper::Store(std::string& error)
{
    if (store_ && store_->Broken())
        store_.reset();
    if (!store_)
        store_ = RecordStore::Open(url_, error);
    return store_.get();
}

bool RecordKeeper::SaveOne(const UnitRecord& record, std::string& error)
{
    RecordStore* store = Store(error);
    if (!store)
        return false;
    if (store->Save(record, error))
        return true;
    if (store->Broken())
        store_.reset();
    return false;
}

bool RecordKeeper::WriteWaiting(
    const std::vector<std::string>& waiting, std::vector<std::string>& kept, std::string& error)
{
    // In order; after the first failure the rest wait too, so records arrive in the order they were made.
    bool reachable = true;
    for (const std::string& line : waiting) {
        UnitRecord r;
        if (!UnitRecordFromJson(line, r)) {
            kept.push_back(line); // unreadable: kept for a person to look at, never dropped
            continue;
        }
        if (!reachable || !SaveOne(r, error)) {
            reachable = false;
            kept.push_back(line);
        }
    }
    return reachable;
}

SaveOutcome RecordKeeper::Save(const UnitRecord& record)
{
    SaveOutcome out;
    LockedQueue queue(pendingPath_);
    const std::vector<std::string> waiting = queue.Ok() ? queue.Lines() : std::vector<std::string> {};
    std::vector<std::string> kept;
    std::string error;
    if (WriteWaiting(waiting, kept, error) && SaveOne(record, error)) {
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
    WriteWaiting(waiting, kept, out.message);
    if (kept != waiting && !queue.Replace(kept))
        out.message = "cannot rewrite the local queue " + pendingPath_;
    out.pending = kept.size();
    out.saved = kept.empty();
    return out;
}

bool RecordKeeper::List(std::vector<UnitRecord>& out, int limit, std::string& error)
{
    RecordStore* store = Store(error);
    if (!store)
        return false;
    if (store->List(out, limit, error))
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

} // namespace tavik
