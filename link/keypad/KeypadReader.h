#pragma once
// The keypad reader thread: short bounded reads, each full report turned into
// one key action handed to a callback that must not wait for whoever stops the reader.

#include "link/core/ReaderLoop.h"
#include "link/platform/HidPlatform.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace tavik {

// What one keypad report asks for.
inline constexpr int kKeypadNoChange = -1; // a key-down report with no key set
inline constexpr int kKeypadRelease = 0; // no key down: hide the highlight

// Byte 2 = 1 marks a key-down report; from byte 3 on, one byte per key. The
// lowest index whose byte is 1 wins.
int KeypadKeyFromReport(std::span<const std::uint8_t> report);

struct KeypadReaderParams {
    std::shared_ptr<HidDevice> device;
    std::size_t inputLength = 0;
    ReaderControl* control = nullptr; // outlives the loop
    std::function<void(int)> onKey; // a key index, or kKeypadRelease
    int readBoundMs = 50;
};

// Runs until the control's stop flag is set; no read is pending when it returns.
void RunKeypadReader(const KeypadReaderParams& params);

} // namespace tavik
