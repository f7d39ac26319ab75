// The continuous capture without any window: its states, what each form
// writes, and how a file that cannot be written ends it.
#include "tools/CaptureSession.h"

#include "link/recording/HidRecording.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace tavik {
namespace {

using State = CaptureSession::State;
using Result = CaptureSession::Result;
namespace fs = std::filesystem;

const ColumnShown kAll { true, true, true };
const std::string kTextHeader = "No    Time            OriginData                          \r\n";

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// An unnumbered tablet: the recording leaves out the id byte the reader puts in front.
TabletRecordingSource Tablet()
{
    TabletRecordingSource source;
    source.header.descriptor = { 0x05, 0x0D, 0x09, 0x02, 0xA1, 0x01, 0xC0 };
    source.header.name = "Test Tablet";
    source.header.bus = 3;
    source.header.vendorId = 0x256C;
    source.header.productId = 0x006D;
    source.dropIdByte = true;
    return source;
}

bool ReadRecording(const std::string& text, HidRecording& recording)
{
    std::istringstream in(text);
    HidRecordingError error;
    return ReadHidRecording(in, recording, error);
}

class CaptureSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tavik-capture-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    // One row whose report is `id`, 0xA0, `n`.
    void Append(std::uint8_t n)
    {
        const std::uint8_t report[3] = { 0x02, 0xA0, n };
        const std::string data = " 02 A0 0" + std::to_string(n);
        session.Append({ "1   ", "09:05:03.7", data }, report, sizeof report, 1'000'000 + n * 250);
    }

    CaptureSession session;
    fs::path dir;
};

// Every start and stop in every state, and the failed starts: the state after
// the steps, what the last step answered, and that every file the capture
// leaves behind is whole once it stops.
TEST_F(CaptureSessionTest, StatesAndTransitions)
{
    enum Step {
        Text,
        Csv,
        RecorderAsText,
        Recording,
        TextMissingDir,
        RecordingMissingDir,
        TextFull,
        RecordingFull,
        Row,
        Flush,
        Stop
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        State state;
        Result last;
    };
    const Case cases[] = {
        { "stop while idle", { Stop }, State::Idle, Result::Ok },
        { "flush while idle", { Row, Flush }, State::Idle, Result::Ok },
        { "text", { Text, Row }, State::CapturingText, Result::Ok },
        { "csv", { Csv, Row, Flush }, State::CapturingText, Result::Ok },
        { "text stopped twice", { Text, Row, Stop, Stop }, State::Idle, Result::Ok },
        { "recording", { Recording, Row, Flush }, State::CapturingRecording, Result::Ok },
        { "recording stopped twice", { Recording, Row, Stop, Stop }, State::Idle, Result::Ok },
        { "text restarted", { Text, Row, Text }, State::CapturingText, Result::Ok },
        { "text, then recording", { Text, Row, Recording }, State::CapturingRecording, Result::Ok },
        { "recording, then text", { Recording, Row, Text }, State::CapturingText, Result::Ok },
        { "text into a missing folder", { TextMissingDir }, State::Idle, Result::CannotOpen },
        { "recording into a missing folder", { RecordingMissingDir }, State::Idle, Result::CannotOpen },
        { "failed start ends the running capture", { Recording, Row, TextMissingDir }, State::Idle,
            Result::CannotOpen },
        { "recorder form is no text form", { RecorderAsText }, State::Idle, Result::CannotOpen },
        // /dev/full takes the open but no write; a device cannot be cut back.
        { "text on a full disk", { TextFull }, State::Idle, Result::StoppedMidRow },
        { "recording on a full disk", { RecordingFull, Row, Flush }, State::Idle, Result::StoppedMidRow },
        { "stop after a failed write", { RecordingFull, Row, Flush, Stop }, State::Idle, Result::Ok },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directory(dir);
        int files = 0;
        const auto next = [&](const char* ext) { return (dir / (std::to_string(++files) + ext)).string(); };
        Result last = Result::Ok;
        for (Step step : c.steps) {
            last = Result::Ok;
            switch (step) {
            case Text:
                last = session.StartText(next(".txt"), kCaptureText, kAll);
                break;
            case Csv:
                last = session.StartText(next(".csv"), kCaptureCsv, kAll);
                break;
            case RecorderAsText:
                last = session.StartText(next(".txt"), kCaptureHidRecorder, kAll);
                break;
            case Recording:
                last = session.StartRecording(next(".hid"), Tablet());
                break;
            case TextMissingDir:
                last = session.StartText((dir / "missing" / "rows.txt").string(), kCaptureText, kAll);
                break;
            case RecordingMissingDir:
                last = session.StartRecording((dir / "missing" / "rows.hid").string(), Tablet());
                break;
            case TextFull:
                last = session.StartText("/dev/full", kCaptureText, kAll);
                break;
            case RecordingFull:
                last = session.StartRecording("/dev/full", Tablet());
                break;
            case Row:
                Append(1);
                break;
            case Flush:
                last = session.Flush();
                break;
            case Stop:
                session.Stop();
                break;
            }
        }
        EXPECT_EQ(session.GetState(), c.state);
        EXPECT_EQ(session.IsCapturing(), c.state != State::Idle);
        EXPECT_EQ(last, c.last);

        session.Stop();
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string text = ReadFile(entry.path());
            if (entry.path().extension() == ".hid") {
                HidRecording recording;
                EXPECT_TRUE(ReadRecording(text, recording)) << entry.path() << "\n" << text;
            } else {
                EXPECT_TRUE(text.starts_with(kTextHeader.substr(0, 2)) && text.ends_with("\r\n")) << entry.path();
            }
        }
        EXPECT_FALSE(fs::exists(dir / "missing"));
    }
}

// Rows reach the file only while capturing, in the form and columns fixed at
// the start; a second stop leaves the file as the first left it.
TEST_F(CaptureSessionTest, TextFormsWriteTheRowsOfTheirStart)
{
    const std::string path = (dir / "capture.csv").string();
    Append(1); // idle: nowhere
    ASSERT_EQ(session.StartText(path, kCaptureCsv, { true, false, true }), Result::Ok);
    EXPECT_EQ(ReadFile(path), "No,OriginData\r\n"); // the header at once
    Append(2);
    Append(3);
    EXPECT_EQ(session.Flush(), Result::Ok);
    const std::string expected = "No,OriginData\r\n1   , 02 A0 02\r\n1   , 02 A0 03\r\n";
    EXPECT_EQ(ReadFile(path), expected);
    session.Stop();
    Append(4);
    session.Stop();
    EXPECT_EQ(ReadFile(path), expected);

    // Started again, the file is replaced.
    ASSERT_EQ(session.StartText(path, kCaptureText, kAll), Result::Ok);
    session.Stop();
    EXPECT_EQ(ReadFile(path), kTextHeader);
}

TEST_F(CaptureSessionTest, RecordingFormKeepsTheReportsAndTheirStampsUnderTheTabletsHeader)
{
    const std::string path = (dir / "capture.hid").string();
    ASSERT_EQ(session.StartRecording(path, Tablet()), Result::Ok);
    Append(1);
    Append(3);
    EXPECT_EQ(session.Flush(), Result::Ok);
    session.Stop();

    HidRecording recording;
    ASSERT_TRUE(ReadRecording(ReadFile(path), recording));
    ASSERT_EQ(recording.devices.size(), 1u);
    EXPECT_EQ(recording.devices[0].name, "Test Tablet");
    EXPECT_EQ(recording.devices[0].descriptor, Tablet().header.descriptor);
    ASSERT_EQ(recording.reports.size(), 2u);
    EXPECT_EQ(recording.reports[0].bytes, (std::vector<std::uint8_t> { 0xA0, 0x01 }));
    EXPECT_EQ(recording.reports[1].timeUs, 500);
}

// A write that fails mid-row ends the capture with the file cut back to its
// last whole row.
TEST_F(CaptureSessionTest, FailedWriteStopsAtTheLastWholeRow)
{
    const std::string path = (dir / "limited.txt").string();
    ASSERT_EQ(session.StartText(path, kCaptureText, kAll), Result::Ok);
    Append(1);
    ASSERT_EQ(session.Flush(), Result::Ok);
    const std::string whole = ReadFile(path);

    // A file size limit makes the next writes fail, as a full disk would.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limited = old;
    limited.rlim_cur = whole.size() + 10; // room for part of a second row
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    Append(2);
    const Result result = session.Flush();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result, Result::StoppedAtLastRow);
    EXPECT_EQ(session.GetState(), State::Idle);
    EXPECT_EQ(ReadFile(path), whole);
    EXPECT_EQ(session.Flush(), Result::Ok); // idle: nothing left to fail
}

} // namespace
} // namespace tavik
