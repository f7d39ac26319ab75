/*
 * Routes each row to one of two files according to the current state, which a successful start
 * sets and Stop() resets. Append() ignores write results, so callers learn of a failure from
 * Flush(), which also ends the capture.
 */
#include "tools/CaptureSession.h"

#include <utility>

namespace tavik {

CaptureSession::Result CaptureSession::StartText(const std::string& path, int format, const ColumnShown& shown)
{
    Stop();
    // The format is tested before Open(), which truncates, so a rejected format leaves an existing
    // file untouched.
    if ((format != kCaptureText && format != kCaptureCsv) || !text_.Open(path))
        return Result::CannotOpen;
    state_ = State::CapturingText;
    format_ = format;
    shown_ = shown;
    WriteCaptureLine(text_, kColumnTitles, shown_, format_);
    // Also reports a failed header write; nothing was flushed before it, so the cut then goes back
    // to length 0.
    return Flush();
}

CaptureSession::Result CaptureSession::StartRecording(const std::string& path, TabletRecordingSource source)
{
    Stop();
    std::string error;
    if (!recording_.Open(path, source.header, source.comments, error))
        return Result::CannotOpen;
    // Moved only after Open() has read the header and comments; Append() needs the source for
    // every report.
    source_ = std::move(source);
    state_ = State::CapturingRecording;
    return Result::Ok;
}

void CaptureSession::Append(
    const ColumnTexts& texts, const std::uint8_t* report, std::size_t length, std::int64_t stampUs)
{
    // A failed write is remembered by the file and answered by the next Flush.
    switch (state_) {
    case State::Idle:
        break;
    case State::CapturingText:
        WriteCaptureLine(text_, texts, shown_, format_);
        break;
    case State::CapturingRecording:
        recording_.Append(stampUs, source_.Recorded(report, length));
        break;
    }
}

CaptureSession::Result CaptureSession::Flush()
{
    switch (state_) {
    case State::Idle:
        break;
    case State::CapturingText:
        if (!text_.Flush()) {
            // Lines are flushed whole, so the last flush ended on a line end.
            const bool cut = text_.CloseAtLastFlush();
            // The text file is already closed here, so this only resets the state. Calling Stop()
            // before the cut would close the file normally and lose the chance to shorten it.
            Stop();
            return cut ? Result::StoppedAtLastRow : Result::StoppedMidRow;
        }
        break;
    case State::CapturingRecording:
        if (!recording_.Flush()) {
            Stop();
            return Result::StoppedMidRow;
        }
        break;
    }
    return Result::Ok;
}

void CaptureSession::Stop()
{
    if (text_.IsOpen())
        text_.Close();
    if (recording_.IsOpen()) {
        std::string error;
        recording_.Close(error);
    }
    state_ = State::Idle;
}

} // namespace tavik
