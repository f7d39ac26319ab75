// tavik-decode: decodes saved tablet reports offline, one JSON object per event.

#include "DescribeCommand.h"
#include "HidRecording.h"
#include "RecordingDecode.h"
#include "ReportDecoder.h"
#include "ReportLineParser.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

namespace {

constexpr const char* kHelp = R"(Usage: tavik-decode [--length L] [FILE]
       tavik-decode --describe FILE
       tavik-decode --descriptor FILE [REPORTS]
       tavik-decode --help | --version

Decodes tablet input reports exactly as Tavik does and prints one JSON object
per event that Tavik would queue, one per line, for example:
  {"kind":1,"keyMask":0,"virtualKey":0,"keyState":0,"penState":1,"penButtons":1,"x":1000,"y":2000,"pressure":300,"penId":0}

Input (FILE, or standard input when FILE is absent or "-"): one report per line,
as hex bytes of two digits separated by blanks, in either case:
  02 A1 E8 03 D0 07 2C 01 00 00 00 00
Rows of Tavik's capture files are accepted too, in text form or CSV form
(number, time, then the bytes as the last field); their header line and blank
lines are skipped.

Recordings in the Linux HID recording format ("D:", "R:", "N:", "P:", "I:",
"E:" lines, as hid-recorder and tavik --record write them) are recognised by
their content. Each event then starts with "t", the report's time in seconds,
and, when the recording holds several devices, "device". Only the tablet's
vendor interface is decoded; other devices are named on standard error.

Decoder state (pen contact, held keys, wheel phase) carries from line to line.
A report that yields no event prints nothing. An echo request that Tavik would
answer prints {"echo":"11 22 33 44 55 66"} with the six bytes sent back.

Options:
  --length L  the input report length the decoder assumes (1..65535). Shorter
              lines are padded with zeros, longer ones are cut. Default: the
              number of bytes on each line.
  --stats     for a recording: print its report-timing figures as one JSON
              object instead of the events: reports per second in hover and
              in contact, inter-report intervals (median, p5, p95, p99, max,
              a histogram), jitter (p95 - median) and gaps (intervals over
              twice the median while the pen is in range).
  --describe FILE
              print the pen and pad fields of the HID report descriptor in
              FILE (raw bytes, hex text, or a recording's R: line), one JSON
              object per field value, e.g.
  {"report":2,"role":"x","offset":8,"size":16,"logicalMin":0,"logicalMax":32767,...}
              Exit status 2 when the descriptor is malformed.
  --descriptor FILE
              decode the reports of any HID pen tablet with the report
              descriptor in FILE instead of Tavik's own tablet layout. Pen
              events carry tiltX/tiltY, twist, eraser and serial when the
              tablet reports them.
  --help      show this text.
  --version   show the version.

Exit status: 0 on success; 1 when the file cannot be read or an option is
wrong; 2 when a line is not hex (every earlier line has been decoded and the
error names the line number).
)";

class PrintingSink final : public tavik::DecoderSink {
public:
    void SendEcho(const std::array<std::uint8_t, 6>& b) override
    {
        std::printf("{\"echo\":\"%02X %02X %02X %02X %02X %02X\"}\n", b[0], b[1], b[2], b[3], b[4], b[5]);
    }
    void OnPenQueued(const tavik::TabletEvent&) override { }
};

void PrintEvent(const tavik::TabletEvent& e)
{
    std::printf("{\"kind\":%d,\"keyMask\":%d,\"virtualKey\":%d,\"keyState\":%d,\"penState\":%d,"
                "\"penButtons\":%u,\"x\":%d,\"y\":%d,\"pressure\":%u,\"penId\":%d}\n",
        e.kind, e.keyMask, e.virtualKey, e.keyState, e.penState, unsigned { e.penButtons }, e.x, e.y,
        unsigned { e.pressure }, int { e.penId });
}

} // namespace

int main(int argc, char** argv)
{
    long length = 0;
    bool stats = false;
    const char* file = nullptr;
    const char* descriptorFile = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("tavik-decode " TAVIK_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--describe") == 0)
            return tavik::RunDescribe(i + 1 < argc ? argv[i + 1] : nullptr);
        if (std::strcmp(argv[i], "--descriptor") == 0 && i + 1 < argc) {
            descriptorFile = argv[++i];
        } else if (std::strcmp(argv[i], "--stats") == 0) {
            stats = true;
        } else if (std::strcmp(argv[i], "--length") == 0) {
            char* end = nullptr;
            length = i + 1 < argc ? std::strtol(argv[++i], &end, 10) : 0;
            if (!end || *end != '\0' || length < 1 || length > 65535) {
                std::fprintf(stderr, "tavik-decode: --length needs a number from 1 to 65535\n");
                return 1;
            }
        } else if (file == nullptr) {
            file = argv[i];
        } else {
            std::fprintf(stderr, "tavik-decode: unexpected argument '%s' (see --help)\n", argv[i]);
            return 1;
        }
    }

    std::ifstream stream;
    std::istream* in = &std::cin;
    if (file && std::strcmp(file, "-") != 0) {
        stream.open(file, std::ios::binary);
        if (!stream) {
            std::fprintf(stderr, "tavik-decode: cannot read %s: %s\n", file, std::strerror(errno));
            return 1;
        }
        in = &stream;
    }
    if (descriptorFile)
        return tavik::RunDescriptorDecode(descriptorFile, *in);

    tavik::csLock lock;
    tavik::DataReadySignal signal;
    tavik::TabletEventQueue queue(lock, signal);
    tavik::RawReportHookSlot hook;
    PrintingSink sink;
    tavik::ReportDecoder decoder(queue, hook, &sink);

    std::string line;
    long lineNumber = 0;
    bool haveLine = tavik::ReadFirstMeaningfulLine(*in, line, lineNumber);
    if (haveLine && tavik::LooksLikeHidRecording(line))
        return tavik::DecodeRecording(*in, line, lineNumber, { length, stats });
    if (stats) {
        std::fprintf(stderr, "tavik-decode: --stats needs a recording (its reports carry time stamps)\n");
        return 1;
    }
    auto nextLine = [&] { return std::getline(*in, line) && ++lineNumber > 0; };
    for (; haveLine; haveLine = nextLine()) {
        auto parsed = tavik::ParseReportLine(line);
        if (parsed.kind == tavik::LineKind::Invalid) {
            std::fflush(stdout);
            std::fprintf(stderr, "tavik-decode: line %ld is not a report of hex bytes\n", lineNumber);
            return 2;
        }
        if (parsed.kind != tavik::LineKind::Report)
            continue;
        if (length > 0)
            parsed.bytes.resize(static_cast<std::size_t>(length), 0);
        decoder.Decode(parsed.bytes);
        for (auto e = queue.Pop(); e.kind != 0; e = queue.Pop())
            PrintEvent(e);
    }
    return 0;
}
