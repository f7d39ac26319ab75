/*
 * Writes rows in the order given, through pointers that must not be null. A failed Open ends the
 * save at once; after that, the result is whatever Close reports.
 */
#include "tools/SaveRows.h"

#include "tools/CaptureFile.h"
#include "tools/RowText.h"

#include "link/recording/HidRecordingWriter.h"

#include <cstdint>

namespace tavik {

bool SaveRowsAsText(
    const std::string& path, const std::vector<const RawReportRow*>& rows, int format, const ColumnShown& shown)
{
    CaptureFile file;
    if (!file.Open(path))
        return false;
    // The titles pass through the same call, columns and format as the rows, so both have the same
    // fields.
    WriteCaptureLine(file, kColumnTitles, shown, format);
    for (const RawReportRow* row : rows)
        WriteCaptureLine(file, row->Texts(), shown, format);
    return file.Close();
}

bool SaveRowsAsRecording(
    const std::string& path, const std::vector<const RawReportRow*>& rows, const TabletRecordingSource& source)
{
    HidRecordingFile file;
    std::string error;
    if (!file.Open(path, source.header, source.comments, error))
        return false;
    // The list keeps each report as its data text; the bytes are read back from it.
    std::vector<std::uint8_t> bytes;
    // One buffer serves all rows, because ParseRowData clears it before filling it.
    for (const RawReportRow* row : rows) {
        ParseRowData(row->data, bytes);
        file.Append(row->stampUs, source.Recorded(bytes.data(), bytes.size()));
    }
    return file.Close(error);
}

} // namespace tavik
