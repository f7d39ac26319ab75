#include "CaptureFile.h"

namespace tavik {

bool CaptureFile::Open(const std::string& path)
{
    Close();
    failed_ = false;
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
    return !failed_;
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
