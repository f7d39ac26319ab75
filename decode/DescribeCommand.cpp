/*
 * Loads a HID report descriptor from a file, then either lists its fields or decodes report lines
 * with it. Both commands begin with LoadDescriptor and return its status at once if it fails.
 * Decoding builds one decoder from the digitizer map and feeds it the reports in input order.
 * Messages go to standard error, so standard output carries nothing but JSON lines.
 */
#include "decode/DescribeCommand.h"

#include "decode/DecodeExit.h"
#include "decode/DescriptorFile.h"
#include "decode/ReportLineParser.h"
#include "link/pen/DescriptorDecoder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace tavik {

namespace {

// Reads and parses the descriptor in `file`; on failure says why and gives the exit status.
bool LoadDescriptor(const char* file, ReportDescriptor& descriptor, int& status)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "tavik-decode: cannot read %s: %s\n", file, std::strerror(errno));
        status = 1;
        return false;
    }
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!ReadDescriptorBytes(content, bytes, error)) {
        std::fprintf(stderr, "tavik-decode: %s: %s\n", file, error.c_str());
        status = 2;
        return false;
    }
    const auto parse = ParseHidReportDescriptor(bytes, descriptor);
    if (parse.error != DescriptorError::None) {
        const auto what = DescribeDescriptorError(parse.error);
        // The description is printed by its length, so it needs no closing null.
        std::fprintf(stderr, "tavik-decode: %s: malformed report descriptor: %.*s (byte %zu)\n", file,
            static_cast<int>(what.size()), what.data(), parse.errorOffset);
        status = 2;
        return false;
    }
    return true;
}

void PrintDecoded(const DecodedEvent& d)
{
    std::printf("{%s}\n", DecodedEventMembers(d).c_str());
}

} // namespace

int RunDescribe(const char* file)
{
    if (file == nullptr) {
        std::fprintf(stderr, "tavik-decode: --describe needs a FILE\n");
        return 1;
    }
    ReportDescriptor descriptor;
    int status = 0;
    if (!LoadDescriptor(file, descriptor, status))
        return status;
    // Fields and button arrays merged back into descriptor order.
    const DigitizerMap map = MapDigitizer(descriptor);
    // The merge relies on both lists being in ascending field order: an array at field 3 is
    // printed between role fields 2 and 5.
    auto array = map.buttonArrays.begin();
    for (const auto& f : map.fields) {
        for (; array != map.buttonArrays.end() && array->field < f.field; ++array)
            std::printf("%s\n", ButtonArrayJson(*array).c_str());
        std::printf("%s\n", RoleFieldJson(f).c_str());
    }
    // Arrays behind the last role field, or all of them when there are no role fields.
    for (; array != map.buttonArrays.end(); ++array)
        std::printf("%s\n", ButtonArrayJson(*array).c_str());
    return 0;
}

int RunDescriptorDecode(const char* descriptorFile, LineReader& reports, long length)
{
    ReportDescriptor descriptor;
    int status = 0;
    if (!LoadDescriptor(descriptorFile, descriptor, status))
        return status;
    DescriptorDecoder decoder(MapDigitizer(descriptor), descriptor.numbered);
    DecodedReport decoded;
    std::vector<std::uint8_t> bytes;
    std::string_view line;
    long lineNumber = 0;
    LineStatus lineStatus;
    while ((lineStatus = reports.Next(line)) == LineStatus::Line) {
        ++lineNumber;
        const auto parsed = ParseReportLine(line);
        if (parsed.kind == LineKind::Invalid || parsed.kind == LineKind::Ambiguous) {
            // Flushed first, so that events already decoded appear ahead of the message when both
            // streams share a terminal. The first bad line ends the run.
            std::fflush(stdout);
            std::fprintf(stderr, "tavik-decode: line %ld is not a report of hex bytes\n", lineNumber);
            return FinishOutput(2);
        }
        // Lines that hold no report are skipped but still counted, so messages name the line as it
        // stands in the input.
        if (parsed.kind != LineKind::Report)
            continue;
        bytes = parsed.bytes;
        // A given length pads or cuts each report: with 8, a 6-byte report gains two zero bytes
        // and a 10-byte one loses its last two. Zero leaves reports as they are.
        if (length > 0)
            bytes.resize(static_cast<std::size_t>(length), 0);
        decoder.Decode(bytes, decoded);
        for (std::size_t i = 0; i < decoded.count; ++i)
            PrintDecoded(decoded.events[i]);
    }
    if (lineStatus == LineStatus::TooLong)
        ++lineNumber;
    return FinishOutput(InputEndStatus(lineStatus, reports, lineNumber));
}

} // namespace tavik
