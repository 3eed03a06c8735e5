// The one way for a worker thread to reach the GUI thread. The application installs a
// poster at start-up (the main window's CallAfter, and a one-shot timer for delayed calls);
// workers and front-ends only call post_to_gui / post_to_gui_later and never know the window.
//
// Without an installed poster, post_to_gui runs the call at once on the calling thread (so
// the core and its tests work without a GUI), and post_to_gui_later arranges nothing and
// returns false, leaving the caller to fall back on its own (the speech worker then sleeps
// and does the delayed work itself). A test can install a poster that queues the calls and
// runs them on a thread of its own.
#pragma once

#include <chrono>
#include <functional>

namespace vornix {

using GuiCall = std::function<void()>;
using GuiPoster = std::function<void(GuiCall)>;
using GuiDelayedPoster = std::function<void(std::chrono::milliseconds, GuiCall)>;

// Installs the posters; empty functions remove them. Install before other threads post.
void set_gui_poster(GuiPoster post, GuiDelayedPoster post_later = {});

// Runs `call` on the GUI thread later, in the order posted; never waits for it.
// An exception thrown by the poster itself is passed on to the caller.
void post_to_gui(GuiCall call);

// Arranges `call` to run on the GUI thread no sooner than `delay` from now. Returns false
// when no delayed poster is installed, in which case nothing is arranged.
bool post_to_gui_later(std::chrono::milliseconds delay, GuiCall call);

}  // namespace vornix
