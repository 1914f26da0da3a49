// The desktop session's end on Windows comes to the window as
// WM_QUERYENDSESSION and WM_ENDSESSION (window_win32.cpp), not as a signal:
// nothing to watch here.
#include "platform/backend.h"
#include "platform/window.h"

void plat_session_end_watch() {}

bool plat_session_end_take() { return false; }
