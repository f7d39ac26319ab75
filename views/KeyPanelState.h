#pragma once
// The key panel's values as the link threads report them: key states, virtual
// key, wheel total, pen buttons and report rate, with the set of changes the
// panel has not shown yet. Any thread writes; the panel's GUI thread takes the
// changes and reads the values to show them.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace tavik {

class KeyPanelState {
public:
    enum Change : unsigned {
        KeysChanged = 1u << 0,
        VirtualKeyChanged = 1u << 1,
        WheelChanged = 1u << 2,
        WheelReset = 1u << 3,
        PenChanged = 1u << 4,
        RateChanged = 1u << 5,
    };
    static constexpr int kStoredKeys = 24;

    // What a setter noted: nothing, the first change since the panel last took
    // them (the panel must be told), or a further one (already on its way).
    enum class Noted { Nothing, First, Again };

    Noted SetKeyStates(int keyMask, int keyState)
    {
        const auto mask = static_cast<std::uint32_t>(keyMask);
        const int value = keyState == 1 ? 1 : 0;
        for (int i = 0; i < kStoredKeys; ++i) {
            if (mask & (1u << i))
                keys_[static_cast<std::size_t>(i)].store(value, std::memory_order_relaxed);
        }
        return Note(KeysChanged);
    }
    Noted SetVirtualKey(int value)
    {
        virtualKey_.store(value, std::memory_order_relaxed);
        return Note(VirtualKeyChanged);
    }
    Noted AddWheelDelta(int delta)
    {
        wheelTotal_.fetch_add(delta, std::memory_order_relaxed);
        return Note(WheelChanged);
    }
    Noted ResetWheel()
    {
        wheelTotal_.store(0, std::memory_order_relaxed);
        return Note(WheelReset);
    }
    // An unchanged value notes nothing: this runs for every pen report.
    Noted SetPenButtons(int penButtons)
    {
        if (lastPenButtons_.exchange(penButtons, std::memory_order_relaxed) == penButtons)
            return Noted::Nothing;
        return Note(PenChanged);
    }
    Noted SetReportRate(int reportsInLastSecond)
    {
        reportRate_.store(reportsInLastSecond, std::memory_order_relaxed);
        return Note(RateChanged);
    }

    // The changes not yet shown; the next change counts as a first one again.
    unsigned TakeChanges() { return pending_.exchange(0, std::memory_order_acq_rel); }

    int KeyState(int slot) const { return keys_[static_cast<std::size_t>(slot)].load(std::memory_order_relaxed); }
    int VirtualKey() const { return virtualKey_.load(std::memory_order_relaxed); }
    int WheelTotal() const { return wheelTotal_.load(std::memory_order_relaxed); }
    int PenButtons() const { return lastPenButtons_.load(std::memory_order_relaxed); }
    int ReportRate() const { return reportRate_.load(std::memory_order_relaxed); }

private:
    Noted Note(unsigned change)
    {
        return pending_.fetch_or(change, std::memory_order_acq_rel) == 0 ? Noted::First : Noted::Again;
    }

    std::array<std::atomic<int>, 32> keys_ {};
    std::atomic<int> lastPenButtons_ { 0 };
    std::atomic<int> wheelTotal_ { 0 };
    std::atomic<int> virtualKey_ { 0 };
    std::atomic<int> reportRate_ { 0 };
    std::atomic<unsigned> pending_ { 0 };
};

} // namespace tavik
