#pragma once
// The continuous capture of the real-time data list: every new row copied into
// a file, either as lines of the shown columns (text or CSV form, header line
// first) or as a recording (the open tablet's header, then each report with its
// read stamp). Free of Qt: the window drives it on the GUI thread as it makes
// rows and only shows what it answers. Not safe to call from several threads.

#include "tools/CaptureFile.h"
#include "tools/CaptureLine.h"

#include "link/recording/HidRecordingWriter.h"
#include "link/recording/RecordingHeader.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavik {

class CaptureSession {
public:
    enum class State {
        Idle,
        CapturingText, // lines of the shown columns, text or CSV form
        CapturingRecording, // report lines under the tablet's header
    };

    // What a start, or the end of a batch of rows, came to.
    enum class Result {
        Ok,
        CannotOpen, // the file could not be created (or the form is not one of the start's); still idle
        StoppedAtLastRow, // a write failed: idle, the file cut back to its last whole row
        StoppedMidRow, // a write failed: idle, the file's last row may be incomplete
    };

    State GetState() const { return state_; }
    bool IsCapturing() const { return state_ != State::Idle; }

    // Starts a capture in the text or CSV form (`format`) of the `shown`
    // columns, both fixed until it stops; the header line is in the file on
    // return. A capture already running is stopped first.
    Result StartText(const std::string& path, int format, const ColumnShown& shown);
    // Starts a capture in the recording form under `source`'s header. A capture
    // already running is stopped first.
    Result StartRecording(const std::string& path, TabletRecordingSource source);

    // Copies one row: its column texts in the text forms, its report (as a
    // recording keeps it) and read stamp in the recording form. Nothing while idle.
    void Append(const ColumnTexts& texts, const std::uint8_t* report, std::size_t length, std::int64_t stampUs);
    // Hands the rows appended so far to the system, so the file holds every
    // row made so far. A failed write ends the capture (a Stopped... result).
    Result Flush();
    // Closes the file and goes idle; nothing to do while idle.
    void Stop();

private:
    State state_ = State::Idle;
    int format_ = kCaptureText;
    ColumnShown shown_ {};
    CaptureFile text_;
    HidRecordingFile recording_;
    TabletRecordingSource source_; // the header of the recording being captured
};

} // namespace tavik
