// Whether a window manager runs on the X display a window is on.
//
// A window manager announces itself as the EWMH standard has it: the root window's
// _NET_SUPPORTING_WM_CHECK names a window of the manager's, which names itself in
// the same property. A name left behind by a manager that has ended names a window
// that no longer exists, or one without the property, and counts for none. Without a
// window manager nothing frames a window, so a window that waits for its frame waits
// for ever.
#pragma once

class QWindow;

// False only on X11 when no window manager is announced on the window's root; other
// window systems frame their windows themselves.
bool WindowManagerRuns(const QWindow& window);
