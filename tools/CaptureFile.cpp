#include "tools/CaptureFile.h"

#ifdef _WIN32
#include <io.h>
#else
#include <stdio_ext.h>
#endif
#include <unistd.h>

namespace tavik {

bool CaptureFile::Open(const std::string& path)
{
    Close();
    failed_ = false;
    flushedEnd_ = 0;
    file_.reset(std::fopen(path.c_str(), "wb"));
    return file_ != nullptr;
}

bool CaptureFile::Write(std::string_view text)
{
    if (!file_)
        return false;
    if (std::fwrite(text.data(), 1, text.size(), file_.get()) != text.size())
        failed_ = true;
    return !failed_;
}

bool CaptureFile::Flush()
{
    if (!file_)
        return false;
    if (std::fflush(file_.get()) != 0)
        failed_ = true;
    if (!failed_)
        flushedEnd_ = ::ftello(file_.get());
    return !failed_;
}

bool CaptureFile::CloseAtLastFlush()
{
    if (!file_)
        return false;
#ifdef _WIN32
    // Windows has no way to drop a stream's buffer: the cut is made after the
    // close has written it, through a second descriptor of the same file.
    const int kept = ::_dup(::_fileno(file_.get()));
    std::fclose(file_.release());
    const bool cut = kept >= 0 && flushedEnd_ >= 0 && ::_chsize_s(kept, flushedEnd_) == 0;
    if (kept >= 0)
        ::_close(kept);
#else
    // Purged first, so closing cannot write the rest of a torn line after the cut.
    __fpurge(file_.get());
    const bool cut = flushedEnd_ >= 0 && ::ftruncate(::fileno(file_.get()), flushedEnd_) == 0;
    std::fclose(file_.release());
#endif
    failed_ = true;
    return cut;
}

bool CaptureFile::Close()
{
    if (!file_)
        return !failed_;
    if (std::fclose(file_.release()) != 0)
        failed_ = true;
    return !failed_;
}

bool WriteCaptureLine(CaptureFile& file, const ColumnTexts& texts, const ColumnShown& shown, int format)
{
    const auto line = FormatCaptureLine(texts, shown, format);
    return line && file.Write(*line);
}

} // namespace tavik
