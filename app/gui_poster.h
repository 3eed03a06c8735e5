// Installs the GUI thread's posters of common/gui_post.h on the wxWidgets application:
// posted calls go through the application's CallAfter (in the order posted), delayed calls
// through a one-shot timer started on the GUI thread. The application object outlives every
// window, so a call posted while a window closes still has somewhere to go; calls that touch
// a window check that it is still alive themselves.
#pragma once

namespace vornix {

// Call on the GUI thread once wxTheApp exists, before other threads post.
void install_wx_gui_poster();

}  // namespace vornix
