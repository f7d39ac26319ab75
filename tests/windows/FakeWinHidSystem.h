/*
 * Simulates HID interfaces and their overlapped transfers from state that a test prepares and can
 * change while a transfer waits. Open wraps the state registered for a path in a file object, and
 * both sides then share it. Start completes a read at once from a queued report or leaves it
 * pending for Wait or Cancel to finish. The state's mutex guards the transfer data, and Feed, Wake
 * and CancelAll change it under that lock and then notify the waiter.
 */
#pragma once
// A WinHidSystem in memory: present interfaces, open failures, and files whose
// overlapped transfers a test scripts (reports queued or arriving later, waits
// that really block until a report, the wake event or the bound).

#include "link/platform/windows/WinHidSystem.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

namespace tavik::test {

// One interface's state, shared by the test and the file the backend opened.
struct FakeWinFileState {
    // These settings, and the flags for attributes and caps, are read without the lock, so a test
    // sets them before the file is in use.
    HidAttributes attributes { 0x6C1E, 0x0201, 0x0100 };
    HidCaps caps { 12, 16, 0 };
    std::string product = "Tablet";
    std::string serial = "SN1";
    bool failAttributes = false;
    bool failCaps = false;
    bool failStart = false;
    bool writesPend = false; // writes never complete by themselves
    bool reportOnCancel = false; // a queued report completes the read as it is cancelled

    void Feed(std::vector<std::uint8_t> report)
    {
        {
            std::lock_guard lock(mutex);
            reports.push_back(std::move(report));
        }
        // Notifying after the lock is released spares the woken waiter from blocking on it again.
        changed.notify_all();
    }
    int Cancels()
    {
        std::lock_guard lock(mutex);
        return cancels;
    }
    bool ReadPending()
    {
        std::lock_guard lock(mutex);
        return readPending;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::vector<std::uint8_t>> reports;
    std::vector<std::vector<std::uint8_t>> writes;
    // A view of the caller's buffer, not a copy: the caller must keep the buffer alive until the
    // pending read has completed or been cancelled.
    std::span<std::uint8_t> readBuffer;
    bool readPending = false;
    // Wait does not reset this, so after one Wake each later wait returns without blocking.
    bool woken = false;
    bool cancelAll = false;
    int cancels = 0;
};

class FakeWinHidFile final : public WinHidFile {
public:
    explicit FakeWinHidFile(std::shared_ptr<FakeWinFileState> state)
        : s_(std::move(state))
    {
    }

    bool Attributes(HidAttributes& attributes) override
    {
        attributes = s_->attributes;
        return !s_->failAttributes;
    }
    bool Caps(HidCaps& caps) override
    {
        caps = s_->caps;
        return !s_->failCaps;
    }
    bool IndexedString(int index, std::span<std::uint8_t> buffer) override
    {
        // Only string 1 exists. It is the letter T as one little-endian UTF-16 unit, hence the
        // minimum of two bytes.
        if (index != 1 || buffer.size() < 2)
            return false;
        buffer[0] = 'T';
        buffer[1] = 0;
        return true;
    }
    bool ProductString(std::string& text) override
    {
        text = s_->product;
        return true;
    }
    bool SerialString(std::string& text) override
    {
        text = s_->serial;
        return true;
    }
    bool ReportDescriptor(std::vector<std::uint8_t>& descriptor) override
    {
        descriptor.clear();
        return false;
    }

    WinIoOutcome Start(WinIoChannel channel, std::span<std::uint8_t> bytes) override
    {
        std::lock_guard lock(s_->mutex);
        if (s_->failStart)
            return { WinIoOutcome::Kind::Failed };
        if (channel == WinIoChannel::Write) {
            // Recorded before the outcome is chosen, so a test also sees writes that stay pending.
            s_->writes.emplace_back(bytes.begin(), bytes.end());
            return s_->writesPend ? WinIoOutcome { WinIoOutcome::Kind::Pending }
                                  : WinIoOutcome { WinIoOutcome::Kind::Completed, bytes.size() };
        }
        // A report fed before the read completes it here, and readPending stays false.
        if (!s_->reports.empty())
            return TakeReport(bytes);
        s_->readPending = true;
        s_->readBuffer = bytes;
        return { WinIoOutcome::Kind::Pending };
    }

    WinIoOutcome Wait(WinIoChannel channel, int timeoutMs) override
    {
        std::unique_lock lock(s_->mutex);
        const bool reading = channel == WinIoChannel::Read;
        // The condition is tested before blocking, so a report or wake that came before this call
        // is not missed. A write wait takes no notice of reports and ends as Woken or TimedOut.
        s_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
            [&] { return s_->woken || s_->cancelAll || (reading && !s_->reports.empty()); });
        // Like WaitForMultipleObjects: the transfer's own event comes before the wake event.
        if (reading && s_->cancelAll) {
            s_->cancelAll = false;
            s_->readPending = false;
            return { WinIoOutcome::Kind::Aborted };
        }
        // With a report queued and a wake set, the report is returned first and the next wait
        // gives Woken.
        if (reading && !s_->reports.empty())
            return TakeReport(s_->readBuffer);
        return { s_->woken ? WinIoOutcome::Kind::Woken : WinIoOutcome::Kind::TimedOut };
    }

    WinIoOutcome Cancel(WinIoChannel channel) override
    {
        std::lock_guard lock(s_->mutex);
        ++s_->cancels;
        // Plays the race in which data arrives just as the read is cancelled: the caller gets
        // Completed with a byte count and must not lose that report.
        if (channel == WinIoChannel::Read && s_->reportOnCancel && !s_->reports.empty())
            return TakeReport(s_->readBuffer);
        s_->readPending = false;
        return { WinIoOutcome::Kind::Aborted };
    }

    void Wake() override
    {
        {
            std::lock_guard lock(s_->mutex);
            s_->woken = true;
        }
        s_->changed.notify_all();
    }

    void CancelAll() override
    {
        {
            std::lock_guard lock(s_->mutex);
            // Armed only while a read is pending; otherwise the flag would linger and abort a
            // later read that nobody cancelled.
            s_->cancelAll = s_->readPending;
        }
        s_->changed.notify_all();
    }

private:
    // The caller must hold the mutex and have checked that a report is queued. A report longer
    // than the buffer is cut: 16 bytes into a buffer of 12 copies 12, returns 12 and drops the
    // rest.
    WinIoOutcome TakeReport(std::span<std::uint8_t> bytes)
    {
        const auto report = std::move(s_->reports.front());
        s_->reports.pop_front();
        s_->readPending = false;
        const std::size_t n = std::min(report.size(), bytes.size());
        std::copy_n(report.begin(), n, bytes.begin());
        return { WinIoOutcome::Kind::Completed, n };
    }

    std::shared_ptr<FakeWinFileState> s_;
};

class FakeWinHidSystem final : public WinHidSystem {
public:
    std::vector<WinHidInterface> interfaces;
    std::map<std::string, std::shared_ptr<FakeWinFileState>> files; // by path as opened
    std::map<std::string, WinOpenError> openErrors;
    bool watchFails = false;
    NoticeSink sink;
    int watches = 0;

    std::vector<WinHidInterface> PresentInterfaces() override { return interfaces; }

    std::unique_ptr<WinHidFile> Open(const std::string& path, WinOpenError& error) override
    {
        // Errors are looked up first, so a test can make a path fail without removing its file.
        // Opening the same path twice gives two file objects on one shared state.
        if (const auto it = openErrors.find(path); it != openErrors.end()) {
            error = it->second;
            return nullptr;
        }
        const auto it = files.find(path);
        if (it == files.end()) {
            error = WinOpenError::NotFound;
            return nullptr;
        }
        return std::make_unique<FakeWinHidFile>(it->second);
    }

    std::shared_ptr<void> WatchInterfaces(NoticeSink deliver, std::string& error) override
    {
        // Counted before the failure check, so failed attempts show up as well.
        ++watches;
        if (watchFails) {
            error = "no message window";
            return nullptr;
        }
        // Kept so that a test can deliver device notices itself. The returned token is only a
        // non-null handle, and releasing it does not clear the sink.
        sink = std::move(deliver);
        return std::make_shared<int>(0);
    }
};

} // namespace tavik::test
