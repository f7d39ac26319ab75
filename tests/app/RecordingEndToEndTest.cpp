// Records the simulated tablet with the tavik executable, decodes and replays
// the recording, and records the replay again.

#include "link/platform/sim/SimDescriptors.h"
#include "link/platform/sim/SimScript.h"
#include "link/recording/HidRecording.h"
#include "tests/app/HeadlessRun.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

namespace tavik {
namespace {

#if defined(TAVIK_EXECUTABLE) && defined(TAVIK_DECODE_PATH)

// Runs the tavik and decoder programs as separate headless processes and checks that a recording
// keeps what the simulated tablet sent. The suite makes one recording of two seconds up front, and
// both round-trip tests read it. One compares it with the script and with the decoder's output,
// the other replays it, records the replay and looks for strokes in a snapshot. The last test
// needs no recording and feeds in a malformed one. Each run goes through Start, which allows it 60
// seconds.
test::ProgramRun Start(const QString& program, const QStringList& arguments)
{
    return test::RunHeadless(program, arguments, std::chrono::seconds(60));
}

HidRecording ReadRecording(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    HidRecording recording;
    HidRecordingError error;
    // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
    // After a parse failure the caller still gets whatever was read.
    EXPECT_TRUE(ReadHidRecording(in, recording, error)) << "line " << error.line << ": " << error.message;
    return recording;
}

bool IsEchoRequest(const std::vector<std::uint8_t>& r)
{
    // The size check comes first so that the indexing stays in range. 02 F8 02 matches, while 02
    // F8 01 does not, as bit 1 of its third byte is clear.
    return r.size() >= 3 && r[0] == 2 && r[1] == 0xF8 && (r[2] & 0x02) != 0;
}

// Decoded event lines with the "t" member taken out; echo lines left out.
QList<QByteArray> EventsWithoutTimes(const std::string& out)
{
    QList<QByteArray> events;
    for (QByteArray line : QByteArray::fromStdString(out).split('\n')) {
        // Output that ends in a newline leaves an empty last piece after the split.
        if (line.isEmpty() || line.contains("\"echo\""))
            continue;
        // Cuts up to the first comma, so {"t":0.005000,"kind":2,...} becomes {"kind":2,...}. Lines
        // without a time pass unchanged, which makes timed and untimed output comparable.
        if (line.startsWith("{\"t\":"))
            line = "{" + line.mid(line.indexOf(',') + 1);
        events << line;
    }
    return events;
}

struct RecordingRoundTrip : ::testing::Test {
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        recorded = dir->filePath("sim.hid");
        const auto run = Start(TAVIK_EXECUTABLE, { "--simulate", "--record", recorded, "--seconds", "2" });
        // The outcome is stored and not checked here, so that each test can assert it and show the
        // error text.
        recordExit = run.exitCode;
        recordErrors = run.err;
    }
    // Deleting the QTemporaryDir also removes the recordings and images inside it.
    static void TearDownTestSuite() { delete dir; }

    static inline QTemporaryDir* dir = nullptr;
    static inline QString recorded;
    // Stays -1 if the recording run never took place, which fails the tests' first check.
    static inline int recordExit = -1;
    static inline std::string recordErrors;
};

TEST_F(RecordingRoundTrip, RecordsTheSimulatedScriptAndDecodesToItsEvents)
{
    ASSERT_EQ(recordExit, 0) << recordErrors;
    const HidRecording recording = ReadRecording(recorded);
    ASSERT_EQ(recording.devices.size(), 1u);
    const auto& device = recording.devices[0];
    EXPECT_EQ(device.vendorId, 0x6C1E);
    EXPECT_EQ(device.productId, 0x0120);
    EXPECT_EQ(device.InterfaceNumber(), 2);
    EXPECT_EQ(device.descriptor, SimVendorDescriptor(2, 12, 2, 16));
    EXPECT_EQ(device.name, "Tavik Simulated Pen Tablet");

    // The reports are the script from its start, echo requests aside, at the
    // simulated 200 per second.
    const auto script = BuildTabletScript(SimGeometry {}, 12);
    std::vector<std::vector<std::uint8_t>> reports;
    for (const auto& r : recording.reports)
        if (!IsEchoRequest(r.bytes))
            reports.push_back(r.bytes);
    // At 200 reports per second this needs just over one of the two seconds, which leaves room for
    // a slow start.
    ASSERT_GT(reports.size(), 200u);
    // The script repeats, so after its last report the index wraps round to 0.
    for (std::size_t i = 0; i < reports.size(); ++i)
        ASSERT_EQ(reports[i], script[i % script.size()]) << "report " << i;
    const double seconds = static_cast<double>(recording.reports.back().timeUs) / 1e6;
    EXPECT_GT(seconds, 1.0);

    // tavik-decode on the recording prints exactly what it prints for the
    // script's reports as plain hex lines, each with its time.
    QFile plain(dir->filePath("script.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    for (const auto& r : reports) {
        QByteArray line;
        // Each byte becomes two hex digits and a space, so 2 gives "02 ". The last space is
        // trimmed before writing.
        for (std::uint8_t b : r)
            line += QByteArray::number(b, 16).rightJustified(2, '0') + ' ';
        plain.write(line.trimmed() + '\n');
    }
    // Closing flushes the file, so the decoder sees all of it.
    plain.close();
    const auto fromRecording = Start(TAVIK_DECODE_PATH, { recorded });
    const auto fromScript = Start(TAVIK_DECODE_PATH, { plain.fileName() });
    ASSERT_EQ(fromRecording.exitCode, 0) << fromRecording.err;
    ASSERT_EQ(fromScript.exitCode, 0);
    EXPECT_TRUE(fromRecording.out.starts_with("{\"t\":0.000000,\"kind\":2,")) << fromRecording.out.substr(0, 80);
    const auto events = EventsWithoutTimes(fromRecording.out);
    // Without this, two empty lists would pass the comparison below.
    EXPECT_GT(events.size(), 100);
    EXPECT_EQ(events, EventsWithoutTimes(fromScript.out));

    const auto stats = Start(TAVIK_DECODE_PATH, { "--stats", recorded });
    ASSERT_EQ(stats.exitCode, 0);
    // 5 ms apart at 200 reports per second.
    const auto median = QRegularExpression("\"median\":(\\d+)").match(QString::fromStdString(stats.out));
    ASSERT_TRUE(median.hasMatch()) << stats.out;
    // 1,000,000 / 200 = 5000 microseconds. The median is little moved by a few late reports, and
    // 1000 either way is allowed.
    EXPECT_NEAR(median.captured(1).toDouble(), 5000, 1000);
}

TEST_F(RecordingRoundTrip, AReplayRecordedAgainGivesTheSameReportsAndItsSnapshotShowsTheStrokes)
{
    ASSERT_EQ(recordExit, 0) << recordErrors;
    const QString again = dir->filePath("again.hid");
    // At four times the speed the times differ from the first recording, so only the counts and
    // bytes of the reports are compared.
    const auto replay = Start(TAVIK_EXECUTABLE, { "--replay", recorded, "--speed", "4", "--record", again });
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    const HidRecording first = ReadRecording(recorded);
    const HidRecording second = ReadRecording(again);
    // Must stop the test on a mismatch, since the loop indexes both recordings by the same i.
    ASSERT_EQ(second.reports.size(), first.reports.size());
    for (std::size_t i = 0; i < first.reports.size(); ++i)
        ASSERT_EQ(second.reports[i].bytes, first.reports[i].bytes) << "report " << i;
    EXPECT_EQ(second.devices.at(0).descriptor, first.devices.at(0).descriptor);
    EXPECT_EQ(second.devices.at(0).vendorId, first.devices.at(0).vendorId);

    const QString png = dir->filePath("replay.png");
    const auto snapshot = Start(TAVIK_EXECUTABLE, { "--replay", recorded, "--snapshot", png, "--after", "1500" });
    ASSERT_EQ(snapshot.exitCode, 0) << snapshot.err;
    const QImage image = QImage(png).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull());
    int strokePixels = 0;
    // Starts at x 130 to stay clear of the key panel on the left, and counts only pixels of pure
    // red, the pen colour.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 130; x < image.width(); ++x)
            strokePixels += image.pixel(x, y) == qRgb(255, 0, 0);
    EXPECT_GT(strokePixels, 500);
}

TEST(RecordingOptions, MalformedRecordingIsRefusedWithItsLine)
{
    QTemporaryDir dir;
    QFile bad(dir.filePath("bad.hid"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("D: 0\nE: 0.000000 2 02 a0\nE: nonsense\n");
    bad.close();
    // A snapshot is asked for because a run with neither display nor snapshot also ends with exit
    // code 1, which would hide the reason tested here.
    const auto run = Start(TAVIK_EXECUTABLE, { "--replay", bad.fileName(), "--snapshot", dir.filePath("x.png") });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("line 3"), std::string::npos) << run.err;
}

#endif

} // namespace
} // namespace tavik
