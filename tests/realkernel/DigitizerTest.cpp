// Real pen digitizers' report descriptors presented to the kernel as USB devices:
// each pen is found through the Linux backend and described as the offline tool
// describes the file; and a pen's recording replayed through the kernel decodes
// as the original does.
#include "link/pen/PenInterface.h"
#include "link/platform/linux/HidrawNames.h"
#include "link/recording/HidRecording.h"
#include "tests/realkernel/VmTestSupport.h"
#include "tests/support/RunProgram.h"

#include <algorithm>

namespace tavik::vmtest {
namespace {

class DigitizerTest : public RealKernelTest { };

std::vector<std::uint8_t> Bytes(const fs::path& file)
{
    const std::string text = ReadText(file);
    return { text.begin(), text.end() };
}

// Every device's first pen descriptor, from every `stride`-th device folder.
std::vector<fs::path> PenDescriptors(std::size_t stride)
{
    std::vector<fs::path> folders;
    for (const auto& e : fs::directory_iterator(Data("digitizers")))
        if (e.is_directory())
            folders.push_back(e.path());
    std::sort(folders.begin(), folders.end());
    std::vector<fs::path> chosen;
    for (std::size_t i = 0; i < folders.size(); i += stride) {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(folders[i]))
            if (e.path().string().ends_with(".hid.bin"))
                files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            const auto bytes = Bytes(f);
            // The kernel's limit on a report descriptor.
            if (bytes.size() <= 4096 && PenInterfaceFromDescriptor(bytes)) {
                chosen.push_back(f);
                break;
            }
        }
    }
    return chosen;
}

TEST_F(DigitizerTest, EachPenIsFoundAndDescribedAsOffline)
{
    // A sample by default; TAVIK_REALKERNEL_ALL_DIGITIZERS=1 takes every device.
    const std::size_t stride = std::getenv("TAVIK_REALKERNEL_ALL_DIGITIZERS") ? 1 : 24;
    const auto files = PenDescriptors(stride);
    ASSERT_GE(files.size(), 8u);
    std::uint16_t pid = 0x7D00;
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        ++pid;
        char pidText[8];
        std::snprintf(pidText, sizeof pidText, "%04x", pid);
        Emulator device({ "--vid", "1209", "--pid", pidText, "--descriptor", "0=" + file.string() });
        ASSERT_TRUE(WaitForInterfaces(0x1209, pid, 1)) << device.Log();
        const std::string path = InterfacesOf(0x1209, pid).front();

        LinuxHidPlatform platform;
        std::vector<std::uint8_t> descriptor;
        ASSERT_TRUE(platform.ReadReportDescriptor(path, descriptor));
        EXPECT_EQ(descriptor, Bytes(file));
        const auto pens = FindPenInterfaces(platform);
        EXPECT_TRUE(std::any_of(pens.begin(), pens.end(), [&](const auto& c) { return c.path == path; }));

        const auto node = HidrawNodeOfPath(path);
        ASSERT_TRUE(node);
        const std::string sysfs = "/sys/class/hidraw/hidraw" + std::to_string(*node) + "/device/report_descriptor";
        const auto live = test::RunProgram({ Program("decode/tavik-decode"), "--describe", sysfs });
        const auto offline = test::RunProgram({ Program("decode/tavik-decode"), "--describe", file.string() });
        EXPECT_EQ(live.exitCode, 0) << live.err;
        EXPECT_FALSE(live.out.empty());
        EXPECT_EQ(live.out, offline.out);
    }
}

TEST_F(DigitizerTest, PenRecordingReplayedThroughTheKernelDecodesAsTheOriginal)
{
    Scratch scratch;
    const std::string original = scratch / "pen.hid";
    const auto made
        = test::RunProgram({ Program("app/tavik"), "--simulate=pen", "--record", original, "--seconds", "3" },
            test::ProgramOptions::ErrorsInOutput());
    ASSERT_EQ(made.exitCode, 0) << made.out;

    // A pen streams whether or not anyone listens: played in a loop, so that the
    // recording below finds it streaming whenever tavik gets to open it.
    Emulator pen({ "--recording", original, "--loop" });
    std::ifstream in(original);
    HidRecording sent;
    HidRecordingError error;
    ASSERT_TRUE(ReadHidRecording(in, sent, error));
    ASSERT_TRUE(WaitForInterfaces(sent.devices[0].vendorId, sent.devices[0].productId, 1)) << pen.Log();

    const std::string live = scratch / "live.hid";
    const auto recorded = test::RunProgram(
        { Program("app/tavik"), "--record", live, "--seconds", "2" }, test::ProgramOptions::ErrorsInOutput());
    ASSERT_EQ(recorded.exitCode, 0) << recorded.out;
    std::ifstream liveIn(live);
    HidRecording got;
    ASSERT_TRUE(ReadHidRecording(liveIn, got, error));
    ASSERT_GE(got.reports.size(), 50u);
    ASSERT_LE(got.reports.size(), sent.reports.size());
    // The recording joins the stream where tavik opened the node: from there on,
    // every report in order, round the loop.
    const std::size_t n = sent.reports.size();
    const auto runFrom = [&](std::size_t first) {
        for (std::size_t i = 0; i < got.reports.size(); ++i)
            if (got.reports[i].bytes != sent.reports[(first + i) % n].bytes)
                return false;
        return true;
    };
    std::size_t first = 0;
    while (first < n && !runFrom(first))
        ++first;
    ASSERT_LT(first, n) << "the reports are not a run of the original's";

    WriteRecordingSlice(original, first, got.reports.size(), scratch / "prefix.hid");
    const auto decodedLive = test::RunProgram({ Program("decode/tavik-decode"), live });
    const auto decodedSent = test::RunProgram({ Program("decode/tavik-decode"), scratch / "prefix.hid" });
    ASSERT_EQ(decodedLive.exitCode, 0) << decodedLive.err;
    EXPECT_FALSE(decodedLive.out.empty());
    EXPECT_EQ(WithoutTimes(decodedLive.out), WithoutTimes(decodedSent.out));
}

} // namespace
} // namespace tavik::vmtest
