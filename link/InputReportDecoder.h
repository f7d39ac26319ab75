#pragma once
// What the reader thread hands each input report to: the vendor decoder for the
// tester's own interface, the descriptor-driven one for any other pen tablet.

#include <cstdint>
#include <span>

namespace tavik {

class InputReportDecoder {
public:
    virtual ~InputReportDecoder() = default;
    // One completed report as read, with its read stamp (steady clock, microseconds).
    virtual void Decode(std::span<std::uint8_t> report, std::int64_t stampUs = 0) = 0;
};

} // namespace tavik
