#pragma once
// Writes recordings in the form every reader of the format accepts: comments
// first, then "D: 0", "R:", "N:", "P:", "I: 3 vvvv pppp", then one
// "E: ssssss.uuuuuu <len> <bytes>" line per report, LF line ends.

#include "link/recording/HidRecording.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace tavik {

// "Tavik <version>", the UTC date and time, and the interface path.
std::vector<std::string> StandardRecordingComments(const std::string& interfacePath);

std::string FormatHidRecordingHeader(const HidRecordingDevice& device, const std::vector<std::string>& comments);
// One "E:" line with its LF; `timeUs` is relative to the first report.
std::string FormatHidRecordingReport(std::int64_t timeUs, std::span<const std::uint8_t> bytes);

// A recording file filled as reports arrive. Report times are the read stamps
// made relative to the first report. Safe to call from several threads.
class HidRecordingFile {
public:
    HidRecordingFile() = default;
    ~HidRecordingFile();
    HidRecordingFile(const HidRecordingFile&) = delete;
    HidRecordingFile& operator=(const HidRecordingFile&) = delete;

    // Creates (or replaces) the file and writes the header; false with
    // `error` set when it cannot be written.
    bool Open(const std::string& path, const HidRecordingDevice& device, const std::vector<std::string>& comments,
        std::string& error);
    // Appends one report; false once writing has failed (the first failure is kept).
    bool Append(std::int64_t stampUs, std::span<const std::uint8_t> bytes);
    // Hands what was appended to the system; false once writing has failed.
    bool Flush();
    // Flushes and closes; false when any write failed.
    bool Close(std::string& error);

    bool IsOpen() const;
    std::uint64_t Reports() const;

private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    void Fail(const char* what); // under mutex_

    mutable std::mutex mutex_;
    std::unique_ptr<std::FILE, FileCloser> file_;
    std::string path_;
    std::string error_;
    bool haveFirst_ = false;
    std::int64_t firstStampUs_ = 0;
    std::uint64_t reports_ = 0;
};

} // namespace tavik
