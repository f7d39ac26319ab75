#pragma once
// The Linux HID recording text format ("D:", "R:", "N:", "P:", "I:", "E:"
// lines): the model of a recording and a line-by-line reader for it.

#include <cstdint>
#include <istream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavik {

// One recorded device's header.
struct HidRecordingDevice {
    int index = 0; // the number on its "D:" line
    std::vector<std::uint8_t> descriptor; // "R:"
    std::string name; // "N:"
    std::string physicalPath; // "P:", empty when absent
    std::uint32_t bus = 0; // "I:" bus: 3 USB, 5 Bluetooth, 0x18 I2C
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    bool hasDescriptor = false;
    bool hasName = false;
    bool hasIds = false;

    // The USB interface number from a physical path ending in "/inputN".
    std::optional<int> InterfaceNumber() const;
};

// One "E:" line: an input report of a device, with its recorded time.
struct HidRecordingReport {
    int device = 0;
    std::int64_t timeUs = 0; // since the recording's first report
    std::vector<std::uint8_t> bytes;
};

struct HidRecording {
    std::vector<std::string> comments; // "#" lines, without the "#"
    std::vector<HidRecordingDevice> devices; // in order of first mention
    std::vector<HidRecordingReport> reports;

    const HidRecordingDevice* Device(int index) const;
};

// What one line held.
enum class HidRecordingLineKind {
    Skipped, // blank, a comment, "B:", or a kind this reader does not know
    Header, // "D:", "R:", "N:", "P:" or "I:" changed a device's header
    Report, // an "E:" line
    Error,
};

struct HidRecordingLine {
    HidRecordingLineKind kind = HidRecordingLineKind::Skipped;
    HidRecordingReport report; // for Report
    std::string error; // for Error: what is wrong, without the line number
};

// Reads a recording one line at a time, so a caller can act on each report as
// it comes and keep everything read before a malformed line. Accepts padded or
// unpadded numbers, trailing blanks, CR LF line ends, several devices, reports
// before any "D:" (device 0), and skips "B:" and unknown line kinds.
class HidRecordingParser {
public:
    HidRecordingLine ParseLine(std::string_view line);

    const HidRecording& Recording() const { return recording_; }
    HidRecording TakeRecording() { return std::move(recording_); }
    // Whether "E:" lines should be kept in Recording().reports (default yes).
    void SetKeepReports(bool keep) { keepReports_ = keep; }

private:
    HidRecordingDevice& Current();

    HidRecording recording_;
    int current_ = 0;
    bool keepReports_ = true;
};

struct HidRecordingError {
    long line = 0; // 1-based; 0 when the stream could not be read at all
    std::string message;
};

// Reads a whole recording. On a malformed line it stops there, returns false
// and `recording` holds everything read before that line.
bool ReadHidRecording(std::istream& in, HidRecording& recording, HidRecordingError& error);

// Whether a text looks like a recording (its first meaningful line is a "#"
// comment or a "X:" record) rather than rows of hex bytes.
bool LooksLikeHidRecording(std::string_view firstLine);

} // namespace tavik
