#pragma once
// The two output reports the link sends the tablet: the start command and the
// echo of an echo request.

#include "link/platform/HidPlatform.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavik {

// Shortest output reports that hold each command's bytes.
inline constexpr std::size_t kStartCommandMinLength = 3;
inline constexpr std::size_t kEchoCommandMinLength = 16;
inline constexpr int kCommandWriteBoundMs = 1000;

// Reports of the tablet's output report length, zero-filled around the command
// bytes; nullopt when that length cannot hold the command.
std::optional<std::vector<std::uint8_t>> BuildStartCommand(std::size_t outputLength);
std::optional<std::vector<std::uint8_t>> BuildEchoCommand(
    std::size_t outputLength, const std::array<std::uint8_t, 6>& bytes);

// Writes one report with the command bound: 1 when it completed, 0 when it timed
// out or was abandoned, -1 when the device failed it.
std::int32_t WriteCommand(HidDevice& device, const std::vector<std::uint8_t>& report);

} // namespace tavik
