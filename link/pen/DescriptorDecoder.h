#pragma once
// Decodes the input reports of any HID digitizer from its report descriptor
// into the same pen, key and wheel events the vendor decoder produces, with the
// axes the vendor layout lacks (tilt, twist, eraser, serial) carried beside.

#include "link/core/TabletEvent.h"
#include "link/hid/DigitizerMap.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tavik {

// The extra pen axes of a report; a `has` flag is false when the report has no such field.
struct PenAxes {
    bool hasTilt = false, hasTwist = false, hasEraser = false, hasSerial = false;
    std::int32_t tiltX = 0, tiltY = 0; // logical units of the device
    std::int32_t twist = 0;
    bool eraser = false; // the eraser end is in use (Eraser or Invert)
    std::uint64_t serial = 0;
};

struct DecodedEvent {
    TabletEvent event;
    PenAxes axes; // meaningful for pen events
};

// At most a pen event (or a pen-up and a leave), a key event and a wheel event per report.
struct DecodedReport {
    static constexpr std::size_t kMaxEvents = 4;
    std::array<DecodedEvent, kMaxEvents> events {};
    std::size_t count = 0;

    void Add(const TabletEvent& e, const PenAxes& axes = {})
    {
        if (count < kMaxEvents)
            events[count++] = { e, axes };
    }
};

class DescriptorDecoder {
public:
    explicit DescriptorDecoder(const DigitizerMap& map, bool numbered);

    // Decodes one report as read from the device: the report id first when the
    // descriptor is numbered. A report of no known id, or too short to carry
    // a field, gives no events for what it lacks.
    void Decode(std::span<const std::uint8_t> report, DecodedReport& out);
    // Whether the pen is in proximity after the reports decoded so far.
    bool PenInRange() const { return lastPenState_ != Leave; }

private:
    struct Slot {
        bool present = false;
        FieldLocation location;
        bool nullState = false;
        bool relative = false;
    };
    struct Button {
        Slot slot;
        std::uint16_t index; // 1 = first button
    };
    // The fields of one report id, by role (the first of each role wins).
    struct Plan {
        std::array<Slot, 17> roles {};
        std::vector<Button> buttons;
        std::vector<ButtonArrayField> buttonArrays;
        bool hasPen = false;
    };

    static bool Read(const Slot& s, std::span<const std::uint8_t> report, std::int64_t& value);
    Plan& PlanFor(std::uint8_t reportId);
    void DecodePen(const Plan& plan, std::span<const std::uint8_t> report, DecodedReport& out);
    void DecodePad(const Plan& plan, std::span<const std::uint8_t> report, DecodedReport& out);

    bool numbered_;
    std::vector<Plan> plans_;
    std::array<std::int16_t, 256> planOf_ {}; // report id -> index into plans_, -1 when none

    // State carried from report to report.
    bool contact_ = false;
    std::int32_t lastPenState_ = Leave;
    std::int32_t lastX_ = 0, lastY_ = 0;
    std::uint32_t heldButtons_ = 0;
    bool wheelKnown_ = false;
    std::int64_t lastWheel_ = 0;
};

} // namespace tavik
