// tavik-decode: decodes saved tablet reports offline, one JSON object per event.

#include "decode/DescribeCommand.h"
#include "decode/LineReader.h"
#include "decode/OutputBuffer.h"
#include "decode/RecordingDecode.h"
#include "decode/ReportLineParser.h"
#include "link/recording/HidRecording.h"
#include "link/vendor/ReportDecoder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The text starts right after the opening parenthesis so that the help does not begin with an
// empty line. The exit statuses it lists are the values main returns, so the two must change
// together.
constexpr const char* kHelp = R"(Usage: tavik-decode [--length L] [FILE]
       tavik-decode --describe FILE
       tavik-decode --descriptor FILE [REPORTS]
       tavik-decode --help | --version

Decodes tablet input reports exactly as Tavik does and prints one JSON object
per event that Tavik would queue, one per line, for example:
  {"kind":1,"keyMask":0,"virtualKey":0,"keyState":0,"penState":1,"penButtons":1,"x":1000,"y":2000,"pressure":300,"penId":0}

Input (FILE, or standard input when FILE is absent or "-"): one report per line
(CR, LF or CR LF end a line; a line may hold at most 1 MiB),
as hex bytes of two digits separated by blanks, in either case:
  02 A1 E8 03 D0 07 2C 01 00 00 00 00
Rows of Tavik's capture files are accepted too, in text form or CSV form
(number, time, then the bytes as the last field, with any of them hidden);
their header line and blank lines are skipped. A text-form row whose time is
hidden and whose number has two digits looks like plain bytes unless its
spacing tells it apart; when it does not, that line is an error.

Recordings in the Linux HID recording format ("D:", "R:", "N:", "P:", "I:",
"E:" lines, as hid-recorder and tavik --record write them) are recognised by
their content. Each event then starts with "t", the report's time in seconds,
and, when the recording holds several devices, "device". The tablet's vendor
interface is decoded as above; any other device whose report descriptor ("R:")
has a pen collection with X and Y is decoded from that descriptor, as
--descriptor does. Other devices are named on standard error.

Decoder state (pen contact, held keys, wheel phase) carries from line to line.
A report that yields no event prints nothing. An echo request that Tavik would
answer prints {"echo":"11 22 33 44 55 66"} with the six bytes sent back.

Options:
  --length L  the input report length the decoder assumes (1..65535), for the
              vendor layout and descriptor-decoded reports alike. Shorter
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

Exit status: 0 on success; 1 when the input cannot be read, the output cannot
be written or an option is wrong; 2 when a line is not hex, is ambiguous or is
too long (every earlier line has been decoded and written, and the error names
the line number).
)";

// Formats each event into the output buffer.
class PrintingSink final : public tavik::DecoderSink {
public:
    // Keeps only a reference, so the buffer must outlive the sink.
    explicit PrintingSink(tavik::OutputBuffer& out)
        : out_(out)
    {
    }

    // Called by the decoder during Decode, before main pops the queue, so an echo line precedes
    // the events of the same report. Both go through the same buffer, which keeps that order in
    // the output.
    void SendEcho(const std::array<std::uint8_t, 6>& b) override
    {
        Print("{\"echo\":\"%02X %02X %02X %02X %02X %02X\"}\n", b[0], b[1], b[2], b[3], b[4], b[5]);
    }
    void OnPenQueued(const tavik::TabletEvent&) override { }

    void PrintEvent(const tavik::TabletEvent& e)
    {
        Print("{\"kind\":%d,\"keyMask\":%d,\"virtualKey\":%d,\"keyState\":%d,\"penState\":%d,"
              "\"penButtons\":%u,\"x\":%d,\"y\":%d,\"pressure\":%u,\"penId\":%d}\n",
            e.kind, e.keyMask, e.virtualKey, e.keyState, e.penState, unsigned { e.penButtons }, e.x, e.y,
            unsigned { e.pressure }, int { e.penId });
    }

private:
    // snprintf returns the length the full text would have, or a negative number on failure, so
    // the clamp keeps the view within the 255 characters that fit before the terminator. The
    // longest event line stays below that: 104 fixed characters plus ten numbers of at most 11
    // characters make 214. A longer format would be cut and lose its line end, so enlarge the
    // array along with it. The result of Write is dropped here because the buffer remembers a
    // failure and main asks for it after each report.
    template <typename... Args> void Print(const char* format, Args... args)
    {
        std::array<char, 256> text {};
        const int n = std::snprintf(text.data(), text.size(), format, args...);
        out_.Write(std::string_view(text.data(), static_cast<std::size_t>(std::clamp(n, 0, 255))));
    }

    tavik::OutputBuffer& out_;
};

// Returns the exit status for a failed write, so main can report and leave in one statement.
int WriteFailed(int error)
{
    std::fprintf(stderr, "tavik-decode: cannot write the output: %s\n", std::strerror(error));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    long length = 0;
    bool stats = false;
    const char* file = nullptr;
    const char* descriptorFile = nullptr;
    for (int i = 1; i < argc; ++i) {
        // Arguments are handled from left to right, so --help, --version and --describe take
        // effect as soon as they are reached, and whatever follows them is not examined.
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("tavik-decode " TAVIK_VERSION);
            return 0;
        }
        // A missing file name is passed on as nullptr, leaving that case to RunDescribe.
        if (std::strcmp(argv[i], "--describe") == 0)
            return tavik::RunDescribe(i + 1 < argc ? argv[i + 1] : nullptr);
        if (std::strcmp(argv[i], "--descriptor") == 0 && i + 1 < argc) {
            descriptorFile = argv[++i];
        } else if (std::strcmp(argv[i], "--stats") == 0) {
            stats = true;
        } else if (std::strcmp(argv[i], "--length") == 0) {
            char* end = nullptr;
            // Without a value, end stays null and the test below rejects it. With one, end must
            // point at the terminator: "12x" stops at the x and is refused. An empty value does
            // reach the terminator, but gives 0 and fails the range test.
            length = i + 1 < argc ? std::strtol(argv[++i], &end, 10) : 0;
            if (!end || *end != '\0' || length < 1 || length > 65535) {
                std::fprintf(stderr, "tavik-decode: --length needs a number from 1 to 65535\n");
                return 1;
            }
        } else if (file == nullptr) {
            // The first argument that matches no option is the input name, "-" included; a second
            // one is an error.
            file = argv[i];
        } else {
            std::fprintf(stderr, "tavik-decode: unexpected argument '%s' (see --help)\n", argv[i]);
            return 1;
        }
    }

    int inFd = STDIN_FILENO;
    const char* inName = "standard input";
    if (file && std::strcmp(file, "-") != 0) {
        // The process ends soon after; the descriptor is closed with it.
        inFd = ::open(file, O_RDONLY | O_CLOEXEC);
        if (inFd < 0) {
            std::fprintf(stderr, "tavik-decode: cannot read %s: %s\n", file, std::strerror(errno));
            return 1;
        }
        inName = file;
    }

    tavik::LineReader reader(tavik::FdSource(inFd));
    // Taken before anything is read from the reader, so the descriptor decoder sees the input from
    // its first line.
    if (descriptorFile)
        return tavik::RunDescriptorDecode(descriptorFile, reader, length);

    // The first line that is not blank tells a recording from report lines.
    std::string first;
    long lineNumber = 0;
    // Status, text and line number all carry over: a recording continues from them in
    // DecodeRecording, and plain report lines continue in the loop below. Blank lines skipped here
    // are already counted.
    auto status = tavik::ReadFirstMeaningfulLine(reader, first, lineNumber);
    if (status == tavik::LineStatus::Line && tavik::LooksLikeHidRecording(first))
        return tavik::DecodeRecording(reader, first, lineNumber, { length, stats });
    // Also reached when the input is empty or its first line could not be read, since only a
    // recognised recording returns above.
    if (stats) {
        std::fprintf(stderr, "tavik-decode: --stats needs a recording (its reports carry time stamps)\n");
        return 1;
    }

    // These are declared in order of dependence: queue refers to lock and signal, sink to out, and
    // decoder takes queue, hook and sink. Locals are destroyed in reverse, so the decoder goes
    // before what it was given.
    tavik::csLock lock;
    tavik::DataReadySignal signal;
    tavik::TabletEventQueue queue(lock, signal);
    tavik::RawReportHookSlot hook;
    tavik::OutputBuffer out(tavik::FdSink(STDOUT_FILENO));
    PrintingSink sink(out);
    tavik::ReportDecoder decoder(queue, hook, &sink);

    std::string_view line = first;
    // The first pass uses the line and status already obtained above, and later passes read their
    // own. The flag turns false in the loop's step, which a continue also runs, so a skipped first
    // line is not handled twice.
    for (bool haveRead = true;; haveRead = false) {
        if (!haveRead) {
            status = reader.Next(line);
            if (status != tavik::LineStatus::End && status != tavik::LineStatus::Error)
                ++lineNumber;
        }
        if (status == tavik::LineStatus::End)
            break;
        if (status == tavik::LineStatus::Error) {
            // Events from earlier lines are written before the message. If that write fails, the
            // write error is reported instead of the read error.
            if (!out.Flush())
                return WriteFailed(out.WriteError());
            std::fprintf(stderr, "tavik-decode: cannot read %s: %s\n", inName, std::strerror(reader.ReadError()));
            return 1;
        }
        const char* problem = nullptr;
        // Only a complete line is parsed. For an overlong one, line still holds older text, so an
        // empty result of kind Skip takes its place and the problem is chosen from status.
        auto parsed = status == tavik::LineStatus::Line ? tavik::ParseReportLine(line) : tavik::ParsedLine {};
        if (status == tavik::LineStatus::TooLong)
            problem = "too long";
        else if (parsed.kind == tavik::LineKind::Invalid)
            problem = "is not a report of hex bytes";
        else if (parsed.kind == tavik::LineKind::Ambiguous)
            problem = "is ambiguous: its first number may be a row number or a report byte";
        if (problem) {
            // The flush comes first so that the output of earlier lines is complete before the run
            // stops; if it fails, the exit status is 1 rather than 2.
            if (!out.Flush())
                return WriteFailed(out.WriteError());
            std::fprintf(stderr, "tavik-decode: line %ld %s\n", lineNumber, problem);
            return 2;
        }
        // Blank lines, header rows and rows without bytes do not reach the decoder, so they leave
        // pen contact and held keys as they were.
        if (parsed.kind != tavik::LineKind::Report)
            continue;
        // Applied before decoding because the decoder sees only the resulting size: with --length
        // 12, a line of 10 bytes gets two zeros and one of 14 loses two bytes.
        if (length > 0)
            parsed.bytes.resize(static_cast<std::size_t>(length), 0);
        decoder.Decode(parsed.bytes);
        // Pop gives an event of kind 0 once the queue is empty. Emptying it after each report
        // keeps the output in the order of the input lines.
        for (auto e = queue.Pop(); e.kind != 0; e = queue.Pop())
            sink.PrintEvent(e);
        // Checked once per report so that a long input is not decoded to its end after the output
        // has failed. A failure shows up only when the buffer has been flushed, which may be many
        // lines after the event concerned.
        if (out.WriteError() != 0)
            return WriteFailed(out.WriteError());
    }
    // Writes what is left below the buffer's capacity; for short inputs this is the only write, so
    // success can be reported only after it.
    if (!out.Flush())
        return WriteFailed(out.WriteError());
    return 0;
}
