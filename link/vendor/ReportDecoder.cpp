/*
 * Decodes one input report at a time into pen, key or wheel events for the queue. Decode shows the
 * raw bytes to the hook, handles echo requests through the sink, and sends the rest to
 * DecodeKeysAndWheel when byte 1 is 0xF0 or else to DecodePen. Pen contact, held keys and wheel
 * phase are remembered in state_, because an event often depends on the report before it, so
 * reports must be decoded in arrival order.
 */
#include "link/vendor/ReportDecoder.h"

namespace tavik {

std::uint8_t RewriteStatus(std::uint8_t s)
{
    if (s == 0x00)
        s = 0xA0;
    if (s == 0x01)
        s = 0xA1;
    // Moves the 0x80 group onto the 0xA0 group that ClassifyStatus knows: 0x85 becomes 0xA5, a
    // contact.
    if ((s & 0xF0) == 0x80)
        s = static_cast<std::uint8_t>(0xA0 + (s & 0x0F));
    return s;
}

StatusRule ClassifyStatus(std::uint8_t s)
{
    switch (s) {
    case 0x21:
    case 0x25:
    case 0x29:
    case 0x61:
    case 0xA1:
    case 0xA3:
    case 0xA5:
    case 0xA9:
    case 0xE1:
        return StatusRule::Contact;
    case 0x20:
    case 0x24:
    case 0x28:
    case 0x60:
    case 0xA0:
    case 0xA2:
    case 0xA4:
    case 0xA8:
    case 0xE0:
        return StatusRule::NoContact;
    case 0xC0:
        return StatusRule::Leave;
    default:
        break;
    }
    // Reached by values not listed above: 0xA7 hovers, while 0x47 is no pen status.
    switch (s & 0xF0) {
    case 0x20:
    case 0x60:
    case 0xA0:
    case 0xE0:
        return StatusRule::Hover;
    default:
        return StatusRule::NotPen;
    }
}

void ReportDecoder::Decode(std::span<std::uint8_t> b, std::int64_t stampUs)
{
    stampUs_ = stampUs;
    // Called before the id and status are rewritten, so the hook gets the bytes as they came.
    hook_.Call(b.data(), static_cast<std::int32_t>(b.size()), stampUs);

    if (b.size() >= 3 && b[0] == 2 && b[1] == 0xF8 && (b[2] & 0x02) != 0) {
        // An echo request; one too short to carry its six bytes is not answered.
        if (b.size() >= kMinEchoReport && b[10] != 0 && sink_) {
            std::array<std::uint8_t, 6> bytes {};
            for (std::size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = b[10 + i];
            sink_->SendEcho(bytes);
        }
        return;
    }
    // From here on bytes 0 to 7 may be read without another check.
    if (b.size() < kMinEventReport)
        return;
    if (b[0] == 7)
        b[0] = 2;
    else if (b[0] != 2)
        return;

    if (b[1] == 0xF0)
        DecodeKeysAndWheel(b);
    else
        DecodePen(b);
}

void ReportDecoder::DecodePen(std::span<std::uint8_t> b)
{
    const std::uint8_t s = RewriteStatus(b[1]);
    b[1] = s;
    const StatusRule rule = ClassifyStatus(s);
    if (rule == StatusRule::NotPen)
        return;
    // Set only for pen statuses; anything else returned above and leaves the state as it was.
    state_.inRange = rule != StatusRule::Leave;

    TabletEvent e;
    e.x = b[2] + 256 * b[3];
    e.y = b[4] + 256 * b[5];
    // Thirteen bits of pressure with the pen id in the top three: bytes 0x34 and 0x52 give
    // pressure 0x1234 and id 2.
    const unsigned word = b[6] + 256u * b[7];
    e.pressure = static_cast<std::uint16_t>(word & 0x1FFF);
    e.penId = static_cast<std::int16_t>(b[7] >> 5);
    e.penButtons = static_cast<std::uint16_t>(s & 0x0F);
    // The high coordinate bytes count only when the report carries them.
    if (b.size() > 10)
        e.x += 65536 * b[10];
    if (b.size() > 11)
        e.y += 65536 * b[11];

    // The remembered contact turns a level into a change: two Contact reports give PenDown and
    // PenMove, two NoContact reports after them PenUp and Hover.
    switch (rule) {
    case StatusRule::Contact:
        e.penState = state_.contact ? PenMove : PenDown;
        state_.contact = 1;
        break;
    case StatusRule::NoContact:
        e.penState = state_.contact ? PenUp : Hover;
        state_.contact = 0;
        break;
    case StatusRule::Leave:
        e.penState = state_.contact ? PenUp : Leave;
        state_.contact = 0;
        break;
    default:
        e.penState = Hover;
        break;
    }

    // Queues a run of leaves once. Contact followed by three Leave reports gives PenDown, PenUp,
    // Leave and then nothing.
    if (!(state_.lastPenState == Leave && e.penState == Leave)) {
        e.kind = Pen;
        queue_.Push(e, stampUs_);
        if (sink_)
            sink_->OnPenQueued(e);
    }
    state_.lastPenState = e.penState;
}

void ReportDecoder::DecodeKeysAndWheel(std::span<const std::uint8_t> b)
{
    TabletEvent e;
    if (b[2] != 0 || b[3] != 0 || b[4] != 0) {
        const std::uint32_t v = b[2] | (b[3] << 8) | (b[4] << 16) | (std::uint32_t { b[5] } << 24);
        const std::uint32_t k = state_.lastKeyByte;
        // A value below the remembered byte is a release of the difference: 0x01 after 0x03 gives
        // keyMask 2 with keyState 0.
        if (k != 0 && v < k) {
            e.keyMask = static_cast<std::int32_t>(k - v);
            e.keyState = 0;
        } else {
            e.keyMask = static_cast<std::int32_t>(v);
            e.keyState = 1;
        }
        e.kind = Key;
        state_.lastKeyByte = b[2];
        state_.keysHeld = 1;
        queue_.Push(e, stampUs_);
        return;
    }

    // The key bytes are all zero now, so keys held before are released together, with -1 in place
    // of a mask.
    if (state_.keysHeld) {
        e.kind = Key;
        e.keyMask = -1;
        e.keyState = 0;
        state_.lastKeyByte = 0;
        state_.keysHeld = 0;
    }

    const std::uint8_t w = b[7];
    // Only records the phase; the step comes with a later 0x00 or 0xC0. 0x40 then 0xC0 is +1,
    // while 0x80 then 0xC0 is -1.
    if (w == 0x40 || w == 0x80)
        state_.wheelPhase = w;
    int step = 0;
    if (state_.wheelPhase == 0x40) {
        if (w == 0x00)
            step = -1;
        else if (w == 0xC0)
            step = +1;
    } else if (state_.wheelPhase == 0x80) {
        if (w == 0xC0)
            step = -1;
        else if (w == 0x00)
            step = +1;
    }
    if (step != 0) {
        e.penId = static_cast<std::int16_t>(step);
        e.kind = Wheel;
        // Each step needs a new phase, so a repeated end value does not count twice.
        state_.wheelPhase = 0;
    }
    // These values are a full step by themselves and need no phase.
    if (w == 0x01 || w == 0x10) {
        e.penId = +1;
        e.kind = Wheel;
    } else if (w == 0x02 || w == 0x20 || w == 0xFF) {
        e.penId = -1;
        e.kind = Wheel;
    }

    if (e.kind != 0)
        queue_.Push(e, stampUs_);
}

} // namespace tavik
