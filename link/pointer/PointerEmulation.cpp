/*
 * Turns pen events into pointer input and makes sure a pressed button is released when emulation
 * is switched off or the object goes away. settingsMutex_ guards the settings; injectMutex_ keeps
 * injections in order and guards pressedOn_.
 */
#include "link/pointer/PointerEmulation.h"

#include "link/pointer/CursorEmulation.h"

namespace tavik {

PointerEmulation::~PointerEmulation()
{
    ReleaseHeldButton();
}

void PointerEmulation::SetPointerInjector(std::shared_ptr<PointerInjector> injector)
{
    std::lock_guard lock(settingsMutex_);
    injector_ = std::move(injector);
}

void PointerEmulation::SetScreenMetrics(std::shared_ptr<ScreenMetrics> screen)
{
    std::lock_guard lock(settingsMutex_);
    screen_ = std::move(screen);
}

void PointerEmulation::SetCursorEmulation(bool on)
{
    {
        // Must be unlocked before ReleaseHeldButton: EmulateCursor takes injectMutex_ first and
        // settingsMutex_ inside it, so the opposite nesting here could deadlock.
        std::lock_guard lock(settingsMutex_);
        on_ = on;
    }
    if (!on)
        ReleaseHeldButton();
}

bool PointerEmulation::CursorEmulation() const
{
    std::lock_guard lock(settingsMutex_);
    return on_;
}

void PointerEmulation::EmulateCursor(const TabletEvent& event, std::uint32_t maxX, std::uint32_t maxY)
{
    // Shared copies keep both objects alive if a setter replaces them during the call.
    std::shared_ptr<PointerInjector> injector;
    std::shared_ptr<ScreenMetrics> screen;
    {
        std::lock_guard lock(settingsMutex_);
        injector = injector_;
        screen = screen_;
    }
    if (!injector || !screen)
        return;
    const auto input = CursorInputFor(event, maxX, maxY, screen->Width(), screen->Height());
    if (!input)
        return;
    const ScreenLayout layout = screen->Layout();
    std::lock_guard lock(injectMutex_);
    // Switched off meanwhile: the switch's release has been made, nothing may follow it.
    if (!CursorEmulation())
        return;
    injector->InjectOnDesktop(*input, layout);
    // Remembers the injector that got the press, so ReleaseHeldButton reaches that one even after
    // SetPointerInjector has put in another.
    if (input->flags & PointerInput::LeftDown)
        pressedOn_ = injector;
    if (input->flags & PointerInput::LeftUp)
        pressedOn_.reset();
}

void PointerEmulation::ReleaseHeldButton()
{
    std::lock_guard lock(injectMutex_);
    // Nothing is held, so a repeated switch-off injects no stray release.
    if (!pressedOn_)
        return;
    PointerInput release;
    release.flags = PointerInput::LeftUp;
    pressedOn_->Inject(release);
    pressedOn_.reset();
}

} // namespace tavik
