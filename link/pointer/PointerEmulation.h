#pragma once
// Pen-to-cursor emulation: while its switch is on, each queued pen event becomes
// one pointer input on the desktop. It remembers the injector that holds the
// left button down, so a stroke cut short can be released.
//
// Locks, outermost first (see the lock table in link/session/TabletLink.h):
//   injectMutex_   held across one injection; guards pressedOn_.
//   settingsMutex_ guards the switch, the injector and the screen; held only
//                  to copy or change them, never across a call out.
// EmulateCursor re-reads the switch under injectMutex_, and SetCursorEmulation
// writes the switch before it takes injectMutex_ to release: a release never
// overtakes a press in flight, and no press follows the switch's release.

#include "link/core/TabletEvent.h"
#include "link/platform/PointerInjector.h"
#include "link/platform/ScreenMetrics.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace tavik {

class PointerEmulation {
public:
    PointerEmulation() = default;
    PointerEmulation(const PointerEmulation&) = delete;
    PointerEmulation& operator=(const PointerEmulation&) = delete;
    // Releases a left button the pen still holds down.
    ~PointerEmulation();

    void SetPointerInjector(std::shared_ptr<PointerInjector> injector);
    void SetScreenMetrics(std::shared_ptr<ScreenMetrics> screen);
    // Switching off releases a held button.
    void SetCursorEmulation(bool on);
    bool CursorEmulation() const;
    // One pointer input for a queued pen event of a tablet whose coordinates run
    // to maxX/maxY (reader thread). Nothing without an injector and a screen, or
    // while the switch is off.
    void EmulateCursor(const TabletEvent& event, std::uint32_t maxX, std::uint32_t maxY);
    // Injects a left release when a pen press is still held, so no stroke cut
    // short (unplug, stop, switch off, exit) leaves the button down.
    void ReleaseHeldButton();

private:
    mutable std::mutex settingsMutex_;
    bool on_ = false; // guarded by settingsMutex_
    std::shared_ptr<PointerInjector> injector_; // guarded by settingsMutex_
    std::shared_ptr<ScreenMetrics> screen_; // guarded by settingsMutex_

    std::mutex injectMutex_;
    std::shared_ptr<PointerInjector> pressedOn_; // guarded by injectMutex_; the injector holding the button
};

} // namespace tavik
