/*
 * Builds the start and echo reports on a common header and writes a finished report to the device
 * within a time bound. The builders return nullopt for an output length too short for the command.
 */
#include "link/vendor/TabletCommands.h"

namespace tavik {

namespace {

std::vector<std::uint8_t> CommandHeader(std::size_t outputLength)
{
    // Zero-filled to the full output length. The three writes below are unchecked, so callers test
    // the length first.
    std::vector<std::uint8_t> report(outputLength, 0);
    report[0] = 0x02;
    report[1] = 0xB0;
    report[2] = 0x04;
    return report;
}

} // namespace

std::optional<std::vector<std::uint8_t>> BuildStartCommand(std::size_t outputLength)
{
    if (outputLength < kStartCommandMinLength)
        return std::nullopt;
    return CommandHeader(outputLength);
}

std::optional<std::vector<std::uint8_t>> BuildEchoCommand(
    std::size_t outputLength, const std::array<std::uint8_t, 6>& bytes)
{
    if (outputLength < kEchoCommandMinLength)
        return std::nullopt;
    auto report = CommandHeader(outputLength);
    // Puts the bytes at 10 to 15, the offsets an echo request carries them at.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        report[10 + i] = bytes[i];
    return report;
}

std::int32_t WriteCommand(HidDevice& device, const std::vector<std::uint8_t>& report)
{
    // A timed-out write leaves nothing pending (platform contract), so there is
    // nothing to cancel; cancelling here could abandon another thread's read.
    switch (device.Write(report, kCommandWriteBoundMs)) {
    case IoStatus::Ok:
        return 1;
    case IoStatus::Failed:
        return -1;
    // Neither outcome counts as a failure: both give 0, apart from 1 for written and -1 for
    // failed.
    case IoStatus::TimedOut:
    case IoStatus::Cancelled:
        break;
    }
    return 0;
}

} // namespace tavik
