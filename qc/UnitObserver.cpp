/*
 * Folds a unit's event stream into counts, maxima and bit sets that can be read at any moment.
 * Every event enters through Feed, which keeps the time span, passes pen and key events on and
 * handles wheel steps itself. Pen reports are judged against the one before, kept in lastPen_, so
 * events must be fed in the order they happened. The key and wheel paths share keysHeld_, because
 * either kind of event can release keys.
 */
#include "qc/UnitObserver.h"

#include <algorithm>

namespace tavik {

namespace {

bool InContact(std::int32_t state)
{
    return state == PenDown || state == PenMove;
}

} // namespace

std::string_view PenStateName(std::int32_t state)
{
    switch (state) {
    case Hover:
        return "hover";
    case PenDown:
        return "down";
    case PenMove:
        return "move";
    case PenUp:
        return "up";
    case Leave:
        return "leave";
    default:
        return "unknown";
    }
}

std::int64_t MedianOf(std::vector<std::int64_t> values)
{
    if (values.empty())
        return 0;
    // With an even count this picks the upper of the two middle values, not their mean: 10, 20,
    // 30, 40 puts mid at index 2 and gives 30.
    auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), mid, values.end());
    return *mid;
}

void UnitObserver::SetCornerBoxes(std::int32_t maxX, std::int32_t maxY, double fraction)
{
    // Reports already fed are not looked at again, so the ranges must be set before the pen events
    // whose corners should count.
    cornerMaxX_ = maxX;
    cornerMaxY_ = maxY;
    cornerFraction_ = fraction;
}

void UnitObserver::Feed(const TabletEvent& event, std::int64_t stampUs)
{
    ++obs_.events;
    if (!obs_.firstStampUs)
        obs_.firstStampUs = stampUs;
    obs_.lastStampUs = stampUs;
    if (event.kind == Pen)
        FeedPen(event, stampUs);
    else if (event.kind == Key)
        FeedKey(event);
    else if (event.kind == Wheel) {
        if (event.penId > 0)
            ++obs_.wheelUp;
        else if (event.penId < 0)
            ++obs_.wheelDown;
        // A wheel step may carry the release of every held key.
        if (event.keyMask == -1) {
            obs_.keysReleased |= keysHeld_;
            keysHeld_ = 0;
        }
    }
}

void UnitObserver::FeedKey(const TabletEvent& event)
{
    const auto mask = static_cast<std::uint32_t>(event.keyMask);
    if (event.keyState == 1) {
        obs_.keysPressed |= mask;
        keysHeld_ = mask;
    } else {
        // A mask of -1 stands for whatever is held at that moment, so it must be resolved before
        // keysHeld_ is cleared.
        const std::uint32_t released = event.keyMask == -1 ? keysHeld_ : mask;
        obs_.keysReleased |= released;
        keysHeld_ &= ~released;
    }
}

void UnitObserver::FeedPen(const TabletEvent& event, std::int64_t stampUs)
{
    const std::int32_t state = event.penState;
    obs_.barrelSeen |= event.penButtons & 0x0E;
    obs_.maxXSeen = std::max(obs_.maxXSeen, event.x);
    obs_.maxYSeen = std::max(obs_.maxYSeen, event.y);
    if (InContact(state))
        obs_.maxPressureSeen = std::max<std::int32_t>(obs_.maxPressureSeen, event.pressure);
    else if (event.pressure != 0) {
        // PenUp is not contact, so pressure left in the lifting report itself counts here too.
        // Only the first case is described; later ones just raise the count.
        if (obs_.pressureWhileUp++ == 0)
            obs_.firstPressureWhileUp = "pressure " + std::to_string(event.pressure) + " while "
                + std::string(PenStateName(state)) + " at " + std::to_string(stampUs) + " us";
    }

    if (state != Leave && cornerMaxX_ > 0 && cornerMaxY_ > 0) {
        // With a range of 1000 on both axes and a fraction of 0.1, x 50 and y 950 lie in left (up
        // to 100) and bottom (from 900), which sets bit 4.
        const bool left = event.x <= cornerFraction_ * cornerMaxX_;
        const bool right = event.x >= (1.0 - cornerFraction_) * cornerMaxX_;
        const bool top = event.y <= cornerFraction_ * cornerMaxY_;
        const bool bottom = event.y >= (1.0 - cornerFraction_) * cornerMaxY_;
        obs_.cornersSeen |= static_cast<std::uint8_t>(
            (top && left ? 1 : 0) | (top && right ? 2 : 0) | (bottom && left ? 4 : 0) | (bottom && right ? 8 : 0));
    }

    // A tip is up before the first report, so the unit must start with a down.
    const std::int32_t prev = lastPen_ ? lastPen_->penState : Leave;
    // From contact the tip may only move or lift, so down to hover without an up is illegal. Out
    // of contact, a move or an up is illegal, as no down came first.
    const bool legal = InContact(prev) ? (state == PenMove || state == PenUp) : (state != PenMove && state != PenUp);
    if (!legal) {
        if (obs_.illegalTransitions++ == 0)
            obs_.firstIllegal = std::string(PenStateName(prev)) + " -> " + std::string(PenStateName(state)) + " at "
                + std::to_string(stampUs) + " us";
    } else if (state == PenUp) {
        ++obs_.strokes;
    }

    // The flag says whether the previous report was in the same state, so the pause between two
    // strokes is not taken for a report interval.
    if (state == Hover)
        obs_.hover.Add(stampUs, prev == Hover);
    else if (InContact(state))
        obs_.contact.Add(stampUs, InContact(prev));
    // Stored after an illegal step as well, so one lost down is counted once and the moves that
    // follow it are legal again.
    lastPen_ = event;
}

} // namespace tavik
