#pragma once
// The lines of a capture file, as pure text: the header and each row, in the
// text form (fixed minimum widths) or the CSV form. Every line ends in CR LF
// on every platform.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tavik {

enum CaptureFormat : int {
    kCaptureText = 0,
    kCaptureCsv = 1,
    // A recording in the Linux HID recording format: not lines of the columns
    // but the device's header and one time-stamped line per report.
    kCaptureHidRecorder = 2,
};

inline constexpr int kColumnCount = 3;
using ColumnTexts = std::array<std::string_view, kColumnCount>;
using ColumnShown = std::array<bool, kColumnCount>;

// Column titles: the list's headers and a capture file's header line.
inline constexpr ColumnTexts kColumnTitles { "No", "Time", "OriginData" };

// One line with its CR LF, holding the shown columns only; nullopt for a
// format other than text or CSV. Text fields are padded, never cut.
std::optional<std::string> FormatCaptureLine(const ColumnTexts& texts, const ColumnShown& shown, int format);

// "output.txt", "output.csv", "output.hid", or "output" for any other format.
std::string DefaultCaptureFileName(int format);

} // namespace tavik
