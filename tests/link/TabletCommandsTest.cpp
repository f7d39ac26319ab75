/*
 * Checks the commands sent to the tablet: the bytes of an echo answer, which commands a session
 * writes for a given output report length, and what WriteCommand returns. The session test feeds
 * echo requests into a fake tablet and inspects the writes it recorded, where the start command
 * comes first and the echo answer second.
 */
#include "link/vendor/TabletCommands.h"
#include "link/session/TabletSession.h"
#include "tests/link/FakeTablet.h"

#include <gtest/gtest.h>

namespace tavik {
namespace {

// Builds a request as the tablet sends it, with the six bytes to repeat at offsets 10 to 15, the
// same place they take in the answer.
std::vector<std::uint8_t> EchoRequest(std::array<std::uint8_t, 6> bytes)
{
    std::vector<std::uint8_t> report(16, 0);
    report[0] = 0x02, report[1] = 0xF8, report[2] = 0x02;
    std::copy(bytes.begin(), bytes.end(), report.begin() + 10);
    return report;
}

TEST(TabletCommands, EchoReportBytes)
{
    auto echo = BuildEchoCommand(20, { 0x11, 0x22, 0x33, 0x44, 0x55, 0x66 });
    ASSERT_TRUE(echo);
    const std::vector<std::uint8_t> expected
        = { 0x02, 0xB0, 0x04, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0, 0, 0, 0 };
    EXPECT_EQ(*echo, expected);
}

// Commands are written only when the tablet's output report can hold them.
TEST(TabletCommands, ShortOutputReportsSkipWhatDoesNotFit)
{
    // The start command needs 3 bytes and an echo answer 10 + 6 = 16, so 2 and 3 as well as 15 and
    // 16 are the lengths on either side of each limit.
    const struct {
        std::uint16_t outputLength;
        bool start;
        bool echo;
    } cases[] = { { 0, false, false }, { 2, false, false }, { 3, true, false }, { 15, true, false }, { 16, true, true },
        { 64, true, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outputLength);
        test::FakeTablet tablet;
        tablet.device->caps.inputReportByteLength = 16;
        tablet.device->caps.outputReportByteLength = c.outputLength;
        TabletSession session(tablet.link);
        ASSERT_EQ(session.Start(), 0);
        tablet.device->FeedReport(EchoRequest({ 0x11, 0x22, 0x33, 0x44, 0x55, 0x66 }));
        tablet.device->FeedReport(EchoRequest({ 0x00, 0x22, 0x33, 0x44, 0x55, 0x66 })); // first byte 0: ignored
        // The third read call means that the reader has finished with both reports, so stopping
        // now cannot cut off an answer.
        ASSERT_TRUE(tablet.device->WaitForReadCalls(3, 2000));
        session.Stop();

        const auto writes = tablet.device->Writes();
        // Each flag adds one expected write. The ignored request must not add another, so the
        // longest reports still give two.
        ASSERT_EQ(writes.size(), std::size_t { c.start } + std::size_t { c.echo });
        // Commands are padded to the full output report length, not sent at their own size.
        for (const auto& w : writes)
            EXPECT_EQ(w.size(), c.outputLength);
        if (c.echo) {
            EXPECT_EQ(writes[1], *BuildEchoCommand(c.outputLength, { 0x11, 0x22, 0x33, 0x44, 0x55, 0x66 }));
        }
    }
}

TEST(TabletCommands, WriteResults)
{
    test::FakeTablet tablet;
    auto device = tablet.platform->Open(test::kFakeTabletPath);
    const std::vector<std::uint8_t> report(16, 0);
    EXPECT_EQ(WriteCommand(*device, report), 1);
    tablet.device->writeDelayMs = 5000; // longer than the command bound
    // (The fake gives up at the bound; keep the test short by interrupting.)
    device->Interrupt();
    // WriteCommand answers 1 for a completed write and 0 for one that did not complete.
    EXPECT_EQ(WriteCommand(*device, report), 0);
}

} // namespace
} // namespace tavik
