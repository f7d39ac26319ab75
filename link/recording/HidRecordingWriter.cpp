/*
 * Formats recording headers and reports as text that HidRecordingParser reads back, and writes
 * them to a file as reports arrive. Open writes the header and resets the state; Append then adds
 * one line per report, timed from the first stamp it saw. One mutex covers the file, the counters
 * and the error text. The first write failure is kept in error_: from then on Append and Flush
 * refuse, and Close still closes the file and returns that error.
 */
#include "link/recording/HidRecordingWriter.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#ifndef TAVIK_VERSION_TEXT
#define TAVIK_VERSION_TEXT "unknown"
#endif

namespace tavik {

namespace {

// A header text comes from the device (or a file): keep it on its one line.
std::string OneLine(const std::string& text)
{
    // A line feed in a device name would otherwise start a new record: "Pen\nTablet\n" becomes
    // "Pen Tablet". The unsigned cast keeps UTF-8 bytes from 0x80 up, which would compare as
    // negative where char is signed.
    std::string out = text;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// Puts the blank before each byte, so the bytes can follow a count directly and no blank trails:
// 01 ff gives " 01 ff".
void AppendHexBytes(std::string& line, std::span<const std::uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    for (std::uint8_t b : bytes) {
        line += ' ';
        line += kDigits[b >> 4];
        line += kDigits[b & 0x0F];
    }
}

std::string Hex4(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

} // namespace

std::vector<std::string> StandardRecordingComments(const std::string& interfacePath)
{
    std::vector<std::string> comments;
    comments.push_back(std::string("Tavik ") + TAVIK_VERSION_TEXT);
    const std::time_t now = std::time(nullptr);
    std::tm utc {};
    // Stays empty when the time cannot be converted; the comment then reads "recorded " without a
    // date.
    char date[32] = "";
    if (gmtime_r(&now, &utc))
        std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%SZ", &utc);
    comments.push_back(std::string("recorded ") + date);
    if (!interfacePath.empty())
        comments.push_back("interface " + interfacePath);
    return comments;
}

std::string FormatHidRecordingHeader(const HidRecordingDevice& device, const std::vector<std::string>& comments)
{
    std::string out;
    for (const auto& c : comments)
        out += "# " + OneLine(c) + "\n";
    // "D:" has to precede the other records, since the parser applies each of them to the device
    // selected last.
    out += "D: " + std::to_string(device.index) + "\n";
    out += "R: " + std::to_string(device.descriptor.size());
    AppendHexBytes(out, device.descriptor);
    out += "\n";
    out += "N: " + OneLine(device.name) + "\n";
    if (!device.physicalPath.empty())
        out += "P: " + OneLine(device.physicalPath) + "\n";
    // The longest line, "I: ffffffff ffff ffff" with its LF and NUL, takes 23 characters. Bus 3
    // with ids 0x12ab and 0x1a gives "I: 3 12ab 001a".
    char ids[48];
    std::snprintf(ids, sizeof ids, "I: %x %s %s\n", static_cast<unsigned>(device.bus), Hex4(device.vendorId).c_str(),
        Hex4(device.productId).c_str());
    out += ids;
    return out;
}

std::string FormatHidRecordingReport(std::int64_t timeUs, std::span<const std::uint8_t> bytes)
{
    // A stamp older than the first one gives a negative time, for which the format has no form; it
    // is written as 0.
    if (timeUs < 0)
        timeUs = 0;
    char head[64];
    // 1500000 with the bytes 01 ff gives "E: 000001.500000 2 01 ff". Six digits is a minimum for
    // the seconds, so longer times are not cut.
    std::snprintf(head, sizeof head, "E: %06lld.%06lld %zu", static_cast<long long>(timeUs / 1'000'000),
        static_cast<long long>(timeUs % 1'000'000), bytes.size());
    std::string line = head;
    line.reserve(line.size() + bytes.size() * 3 + 1);
    AppendHexBytes(line, bytes);
    line += '\n';
    return line;
}

// A destructor has no way to report a failed write; a caller that needs to know calls Close first.
HidRecordingFile::~HidRecordingFile()
{
    std::string ignored;
    Close(ignored);
}

bool HidRecordingFile::Open(const std::string& path, const HidRecordingDevice& device,
    const std::vector<std::string>& comments, std::string& error)
{
    std::lock_guard lock(mutex_);
    // Binary mode keeps the LF line ends on platforms that would translate them in text mode.
    file_.reset(std::fopen(path.c_str(), "wb"));
    path_ = path;
    error_.clear();
    haveFirst_ = false;
    reports_ = 0;
    if (!file_) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    const std::string header = FormatHidRecordingHeader(device, comments);
    if (std::fwrite(header.data(), 1, header.size(), file_.get()) != header.size()) {
        Fail("cannot write");
        error = error_;
        file_.reset();
        return false;
    }
    return true;
}

bool HidRecordingFile::Append(std::int64_t stampUs, std::span<const std::uint8_t> bytes)
{
    std::lock_guard lock(mutex_);
    if (!file_ || !error_.empty())
        return false;
    // A flag rather than a test for 0, since 0 can be a real stamp. First stamps of 5000200 and
    // 5010200 are written as times 0 and 10000.
    if (!haveFirst_) {
        haveFirst_ = true;
        firstStampUs_ = stampUs;
    }
    const std::string line = FormatHidRecordingReport(stampUs - firstStampUs_, bytes);
    if (std::fwrite(line.data(), 1, line.size(), file_.get()) != line.size()) {
        Fail("cannot write");
        return false;
    }
    ++reports_;
    return true;
}

bool HidRecordingFile::Flush()
{
    std::lock_guard lock(mutex_);
    if (!file_ || !error_.empty())
        return false;
    if (std::fflush(file_.get()) != 0) {
        Fail("cannot write");
        return false;
    }
    return true;
}

bool HidRecordingFile::Close(std::string& error)
{
    std::lock_guard lock(mutex_);
    if (file_) {
        if (std::fflush(file_.get()) != 0 && error_.empty())
            Fail("cannot write");
        // release() gives up ownership before fclose, so FileCloser cannot close the same stream
        // again. The file counts as closed even when fclose fails.
        if (std::fclose(file_.release()) != 0 && error_.empty())
            Fail("cannot close");
    }
    error = error_;
    return error_.empty();
}

// Stays true after a failed write, until Close; Append's result tells whether writing still works.
bool HidRecordingFile::IsOpen() const
{
    std::lock_guard lock(mutex_);
    return file_ != nullptr;
}

// Counts only lines that fwrite accepted in full. The number survives Close and is reset by Open.
std::uint64_t HidRecordingFile::Reports() const
{
    std::lock_guard lock(mutex_);
    return reports_;
}

// The caller holds mutex_, which must not be locked again here. Call it straight after the failing
// function, before another call can change errno.
void HidRecordingFile::Fail(const char* what)
{
    if (error_.empty())
        error_ = std::string(what) + " " + path_ + ": " + std::strerror(errno);
}

} // namespace tavik
