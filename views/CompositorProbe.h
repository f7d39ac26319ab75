#pragma once
// Whether the desktop composes translucent windows. A top-level window with
// per-pixel alpha shows its transparent pixels as black on an X server without
// a compositing manager, so such a window must cut itself to shape instead.

namespace tavik {

// X11: a compositing manager owns the _NET_WM_CM_S<screen> selection of the
// default screen. Other platforms (Wayland, offscreen) always compose. GUI thread.
bool CompositingManagerRunning();

} // namespace tavik
