#pragma once
// A capture file opened for writing: created anew or truncated, never appended
// to, written in binary so the CR LF line ends are exactly what is written.
// Write errors are remembered, so a caller never reports a failed file as saved.

#include "tools/CaptureLine.h"

#include <cstdio>
#include <memory>
#include <string>

namespace tavik {

class CaptureFile {
public:
    bool Open(const std::string& path);
    bool IsOpen() const { return file_ != nullptr; }

    // Writes the text; false (and remembered) if it could not be written.
    bool Write(std::string_view text);
    // Hands buffered lines to the system now; false (and remembered) on failure.
    bool Flush();
    // Closes the file; true only if every write and the close succeeded.
    bool Close();
    // After a failed write: drops what is still buffered, cuts the file back to
    // the end of the last successful Flush (a line end, as lines are flushed
    // whole) and closes it. False when the file could not be cut.
    bool CloseAtLastFlush();

    bool Failed() const { return failed_; }

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
    bool failed_ = false;
    long long flushedEnd_ = 0; // file size after the last successful Flush
};

// Writes one line of the shown columns in the given format. False for a format
// other than text or CSV (nothing written) and for a failed write.
bool WriteCaptureLine(CaptureFile& file, const ColumnTexts& texts, const ColumnShown& shown, int format);

} // namespace tavik
