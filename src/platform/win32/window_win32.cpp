// The desktop backend on Windows: a window of class "TESSWKSASSISTANT"
// whose client area shows the frame through a device-independent bitmap
// (StretchDIBits, so a larger client area would scale for free), mouse and
// keys from the window procedure, a 10 ms tick and MessageBoxA.
//
// The tick: SetTimer's messages come at the system's timer resolution,
// 15.6 ms on a stock system, far from 10 ms. The loop instead waits for the
// next deadline on a fixed 10 ms grid (performance counter) with a
// high-resolution waitable timer, or where the system has none, a plain
// waitable timer with the timer resolution raised to 1 ms while the tick
// runs. Window messages wake the wait at once and are queued before the
// tick, as they would come before a timer message. A tick that is late fires
// once and the grid moves on.
#include <windows.h>
#include <mmsystem.h>
#include <shellapi.h>

#include <cstdio>
#include <deque>
#include <string>

#include "platform/backend.h"
#include "platform/files.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {
constexpr const char* window_class = "TESSWKSASSISTANT";

HWND window = nullptr;
int frame_w = 0;
int frame_h = 0;
int scale = 1;  // the client area is the frame enlarged this many times
// The frame last presented (the caller keeps it), for WM_PAINT.
const uint8_t* last_frame = nullptr;
std::deque<plat_event> queue;
bool close_asked = false;
// Parts of a wheel notch not yet handed on (in WHEEL_DELTA units).
int wheel_rest = 0;

HANDLE timer = nullptr;
bool raised_resolution = false;
bool timer_running = false;
LONGLONG frequency = 0;
LONGLONG interval_counts = 0;
LONGLONG next_deadline = 0;

LONGLONG counter_now() {
  LARGE_INTEGER c;
  ::QueryPerformanceCounter(&c);
  return c.QuadPart;
}

void push(const plat_event& e) {
  // Consecutive moves are one move: only the latest position matters.
  if (e.kind == plat_event_kind::mouse_move && !queue.empty() && queue.back().kind == plat_event_kind::mouse_move) {
    queue.back() = e;
    return;
  }
  queue.push_back(e);
}

void push_mouse(plat_event_kind kind, int button, LPARAM lp) {
  plat_event e;
  e.kind = kind;
  e.button = button;
  // Signed: with the mouse captured, positions left of or above the client
  // area are negative. The pages speak in frame pixels.
  const int x = int16_t(LOWORD(lp)), y = int16_t(HIWORD(lp));
  e.x = x < 0 ? x : x / scale;
  e.y = y < 0 ? y : y / scale;
  push(e);
}

void describe(BITMAPINFO& bi, int rows) {
  bi = BITMAPINFO{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = frame_w;
  bi.bmiHeader.biHeight = -rows;  // top-down rows
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;  // bytes blue, green, red, 0: the frame's own layout
  bi.bmiHeader.biCompression = BI_RGB;
}

void draw(HDC dc, const uint8_t* bgr0, int top, int bottom) {
  if (!bgr0 || top >= bottom) return;
  // Only the rows asked for, described as a bitmap of their own (the
  // scan-line origin of a top-down bitmap is then no question).
  const int rows = bottom - top;
  const uint8_t* bits = bgr0 + size_t(top) * size_t(frame_w) * 4;
  BITMAPINFO bi;
  describe(bi, rows);
  if (scale == 1) {
    ::SetDIBitsToDevice(dc, 0, top, UINT(frame_w), UINT(rows), 0, 0, 0, UINT(rows), bits, &bi, DIB_RGB_COLORS);
    return;
  }
  // Enlarged: every pixel a scale x scale block.
  ::SetStretchBltMode(dc, COLORONCOLOR);
  ::StretchDIBits(dc, 0, top * scale, frame_w * scale, rows * scale, 0, 0, frame_w, rows, bits, &bi,
                  DIB_RGB_COLORS, SRCCOPY);
}

LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
  plat_event e;
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(hwnd, &ps);
      if (last_frame) {
        draw(dc, last_frame, 0, frame_h);
      } else {
        e.kind = plat_event_kind::paint;
        push(e);
      }
      ::EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // the frame covers the whole client area
    case WM_QUERYENDSESSION:
      return TRUE;  // the program never holds the session up: it saves at the end
    case WM_ENDSESSION:
      // The session ends: the system may end the process as soon as this
      // returns, so the program's end (its save) runs here and now.
      if (wp && plat_session_end_hook) plat_session_end_hook();
      return 0;
    case WM_CLOSE:
      // The program decides: it ends its loop on the close event.
      close_asked = true;
      e.kind = plat_event_kind::close;
      push(e);
      return 0;
    case WM_LBUTTONDOWN:
      ::SetCapture(hwnd);
      push_mouse(plat_event_kind::mouse_down, 0, lp);
      return 0;
    case WM_LBUTTONUP:
      ::ReleaseCapture();
      push_mouse(plat_event_kind::mouse_up, 0, lp);
      return 0;
    case WM_RBUTTONDOWN:
      push_mouse(plat_event_kind::mouse_down, 1, lp);
      return 0;
    case WM_RBUTTONUP:
      push_mouse(plat_event_kind::mouse_up, 1, lp);
      return 0;
    case WM_MOUSEMOVE:
      push_mouse(plat_event_kind::mouse_move, 0, lp);
      return 0;
    case WM_MOUSEWHEEL: {
      // Fine-grained wheels send parts of a notch (WHEEL_DELTA is one): the
      // parts add up to whole notches before the program hears of them.
      wheel_rest += GET_WHEEL_DELTA_WPARAM(wp);
      const int notches = wheel_rest / WHEEL_DELTA;
      if (notches == 0) return 0;
      wheel_rest -= notches * WHEEL_DELTA;
      // The wheel's position is the screen's; the pages speak in frame pixels.
      // A turn with the pointer beside the window (the wheel goes to the
      // window with the focus) scrolls nothing.
      POINT p{int16_t(LOWORD(lp)), int16_t(HIWORD(lp))};
      ::ScreenToClient(hwnd, &p);
      if (p.x < 0 || p.y < 0 || p.x >= frame_w * scale || p.y >= frame_h * scale) return 0;
      e.kind = plat_event_kind::wheel;
      e.wheel = notches;
      e.x = p.x / scale;
      e.y = p.y / scale;
      push(e);
      return 0;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
      // Virtual-key codes are the program's own key codes. System keys
      // (Alt, F10: WM_SYSKEYDOWN) stay with the system.
      e.kind = message == WM_KEYDOWN ? plat_event_kind::key_down : plat_event_kind::key_up;
      e.vk = uint32_t(wp);
      push(e);
      return 0;
    case WM_DROPFILES: {
      HDROP drop = reinterpret_cast<HDROP>(wp);
      const UINT count = ::DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
      for (UINT i = 0; i < count; ++i) {
        char file[MAX_PATH * 4] = {};
        // A name that does not fit is handed on empty, not cut: the program
        // names it as one it cannot reach.
        const UINT needed = ::DragQueryFileA(drop, i, nullptr, 0);
        const UINT n = needed < sizeof file ? ::DragQueryFileA(drop, i, file, sizeof file) : 0;
        e.paths.push_back(n > 0 ? plat_win_path(file) : std::string());
      }
      if (!e.paths.empty()) {
        e.kind = plat_event_kind::drop;
        e.count = uint32_t(e.paths.size());
        e.path = e.paths.front();
        push(e);
      }
      ::DragFinish(drop);
      return 0;
    }
    case WM_CHAR:
      // The pages take typed characters from the key codes and the shift
      // state, on every system alike; the character message adds nothing.
      return 0;
    default:
      return ::DefWindowProcA(hwnd, message, wp, lp);
  }
}

// The desktop's work area (the screen less the task bar).
RECT work_area() {
  RECT work{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

// The factor asked for, lowered where the window with its frame would not
// fit the work area, or with none asked the largest whole one at which it
// fits.
int choose_scale(int asked, int width, int height, DWORD style) {
  const RECT work = work_area();
  const int work_w = work.right - work.left, work_h = work.bottom - work.top;
  if (asked < 1) return plat_scale_for_area(width, height, work_w, work_h);
  RECT frame{0, 0, 0, 0};
  ::AdjustWindowRect(&frame, style, FALSE);
  const int n =
      plat_scale_that_fits(asked, width, height, frame.right - frame.left, frame.bottom - frame.top, work_w, work_h);
  if (n < asked) plat_scale_lowered_note(asked > plat_scale_max ? plat_scale_max : asked, n, width, height, work_w, work_h);
  return n;
}

bool open(const char* title, int width, int height, int asked_scale, std::string& error) {
  HINSTANCE instance = ::GetModuleHandleA(nullptr);
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = window_procedure;
    wc.hInstance = instance;
    wc.hIcon = ::LoadIconA(instance, MAKEINTRESOURCEA(1));
    if (!wc.hIcon) wc.hIcon = ::LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    wc.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = window_class;
    if (!::RegisterClassA(&wc)) {
      error = "RegisterClass failed: error " + std::to_string(::GetLastError());
      return false;
    }
    registered = true;
  }
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  scale = choose_scale(asked_scale, width, height, style);
  RECT r{0, 0, width * scale, height * scale};
  ::AdjustWindowRect(&r, style, FALSE);
  const int ww = r.right - r.left, wh = r.bottom - r.top;
  // Centred on the desktop's work area, its title bar never off the
  // desktop when the window is the larger.
  const RECT work = work_area();
  int x = 0, y = 0;
  plat_window_place(work.left, work.top, work.right - work.left, work.bottom - work.top, ww, wh, x, y);
  window = ::CreateWindowA(window_class, title, style, x, y, ww, wh, nullptr, nullptr, instance, nullptr);
  if (!window) {
    error = "CreateWindow failed: error " + std::to_string(::GetLastError());
    return false;
  }
  frame_w = width;
  frame_h = height;
  last_frame = nullptr;
  close_asked = false;
  queue.clear();
  ::DragAcceptFiles(window, TRUE);
  ::ShowWindow(window, SW_SHOWNORMAL);
  ::UpdateWindow(window);
  return true;
}

int current_scale() { return window ? scale : 1; }

void timer_start(uint32_t interval_ms) {
  LARGE_INTEGER f;
  ::QueryPerformanceFrequency(&f);
  frequency = f.QuadPart;
  interval_counts = frequency * LONGLONG(interval_ms ? interval_ms : 1) / 1000;
  if (interval_counts == 0) interval_counts = 1;
  if (!timer) {
    timer = ::CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    if (!timer) {
      // An older system: a plain waitable timer, at 1 ms resolution while
      // the tick runs.
      timer = ::CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
      if (!raised_resolution && ::timeBeginPeriod(1) == TIMERR_NOERROR) raised_resolution = true;
    }
  }
  next_deadline = counter_now() + interval_counts;
  timer_running = true;
}

void timer_stop() {
  timer_running = false;
  if (timer) ::CancelWaitableTimer(timer);
}

// Dispatches every waiting message (the window procedure queues events).
void pump() {
  MSG m;
  while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      plat_event e;
      e.kind = plat_event_kind::close;
      push(e);
      continue;
    }
    ::TranslateMessage(&m);
    ::DispatchMessageA(&m);
  }
}

bool next_event(plat_event& out) {
  while (window) {
    pump();
    if (!queue.empty()) {
      out = queue.front();
      queue.pop_front();
      return true;
    }
    if (!timer_running) {
      ::WaitMessage();
      continue;
    }
    const LONGLONG now = counter_now();
    if (now >= next_deadline) {
      next_deadline += interval_counts;
      // Far behind (a long store operation): one tick, then the grid resumes
      // from now instead of firing the missed ones in a burst.
      if (next_deadline <= now) next_deadline = now + interval_counts;
      out = plat_event{};
      out.kind = plat_event_kind::timer;
      return true;
    }
    // Relative due time in 100 ns units (negative).
    LARGE_INTEGER due;
    due.QuadPart = -((next_deadline - now) * 10000000 / frequency);
    if (due.QuadPart == 0) due.QuadPart = -1;
    if (timer && ::SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
      ::MsgWaitForMultipleObjectsEx(1, &timer, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    } else {
      const DWORD ms = DWORD((next_deadline - now) * 1000 / frequency);
      ::MsgWaitForMultipleObjectsEx(0, nullptr, ms ? ms : 1, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
  }
  return false;
}

void present(const uint8_t* bgr0, int width, int height, int top, int bottom) {
  if (!window || !bgr0) return;
  last_frame = bgr0;
  if (top < 0) top = 0;
  if (bottom > height) bottom = height;
  HDC dc = ::GetDC(window);
  if (!dc) return;
  draw(dc, bgr0, top, bottom);
  ::ReleaseDC(window, dc);
  (void)width;
}

// The program's own message window, for when MessageBox cannot show one:
// its picture (caption bar, text, OK) comes from the painter the program
// registered and is shown at the main window's scale; OK, Enter, Escape,
// Space or closing it ends it, with the main window disabled meanwhile.
struct own_box {
  plat_message_painter paint = nullptr;
  const char* caption = "";
  const char* text = "";
  plat_message_picture picture;
  int factor = 1;
  bool pressed = false;
  bool done = false;
};
own_box* box = nullptr;
constexpr const char* box_class = "QuorvanAssistantMessage";

bool on_ok(const own_box& b, LPARAM lp) {
  const int x = int16_t(LOWORD(lp)) / b.factor, y = int16_t(HIWORD(lp)) / b.factor;
  return x >= b.picture.ok_x && x < b.picture.ok_x + b.picture.ok_width && y >= b.picture.ok_y &&
         y < b.picture.ok_y + b.picture.ok_height;
}

void box_repaint(HWND hwnd, own_box& b, bool down) {
  plat_message_picture again;
  if (b.paint(b.caption, b.text, down, again) && again.width == b.picture.width && again.height == b.picture.height)
    b.picture = std::move(again);
  ::InvalidateRect(hwnd, nullptr, FALSE);
}

LRESULT CALLBACK box_procedure(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
  if (!box) return ::DefWindowProcA(hwnd, message, wp, lp);
  own_box& b = *box;
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(hwnd, &ps);
      BITMAPINFO bi{};
      bi.bmiHeader.biSize = sizeof bi.bmiHeader;
      bi.bmiHeader.biWidth = b.picture.width;
      bi.bmiHeader.biHeight = -b.picture.height;
      bi.bmiHeader.biPlanes = 1;
      bi.bmiHeader.biBitCount = 32;
      bi.bmiHeader.biCompression = BI_RGB;
      ::SetStretchBltMode(dc, COLORONCOLOR);
      ::StretchDIBits(dc, 0, 0, b.picture.width * b.factor, b.picture.height * b.factor, 0, 0, b.picture.width,
                      b.picture.height, b.picture.bgr0.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
      ::EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONDOWN:
      if (on_ok(b, lp)) {
        ::SetCapture(hwnd);
        b.pressed = true;
        box_repaint(hwnd, b, true);
      }
      return 0;
    case WM_LBUTTONUP:
      ::ReleaseCapture();
      if (b.pressed && on_ok(b, lp)) b.done = true;
      if (b.pressed && !b.done) box_repaint(hwnd, b, false);
      b.pressed = false;
      return 0;
    case WM_KEYDOWN:
      if (wp == VK_RETURN || wp == VK_ESCAPE || wp == VK_SPACE) b.done = true;
      return 0;
    case WM_CLOSE:
      b.done = true;
      return 0;
    default:
      return ::DefWindowProcA(hwnd, message, wp, lp);
  }
}

bool own_message_window(const char* caption, const char* text) {
  own_box b;
  b.paint = plat_message_box_painter();
  b.caption = caption ? caption : "";
  b.text = text ? text : "";
  b.factor = window ? scale : 1;
  if (!b.paint || !b.paint(b.caption, b.text, false, b.picture) || b.picture.width <= 0 || b.picture.height <= 0 ||
      b.picture.bgr0.size() < size_t(b.picture.width) * size_t(b.picture.height) * 4)
    return false;
  HINSTANCE instance = ::GetModuleHandleA(nullptr);
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = box_procedure;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = box_class;
    if (!::RegisterClassA(&wc)) return false;
    registered = true;
  }
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  RECT r{0, 0, b.picture.width * b.factor, b.picture.height * b.factor};
  ::AdjustWindowRect(&r, style, FALSE);
  const int ww = r.right - r.left, wh = r.bottom - r.top;
  // Over the middle of the main window, kept on the work area.
  const RECT work = work_area();
  RECT over = work;
  if (window) ::GetWindowRect(window, &over);
  int x = 0, y = 0;
  plat_window_place(over.left, over.top, over.right - over.left, over.bottom - over.top, ww, wh, x, y);
  if (x + ww > work.right) x = work.right - ww;
  if (y + wh > work.bottom) y = work.bottom - wh;
  if (x < work.left) x = work.left;
  if (y < work.top) y = work.top;
  box = &b;
  HWND hwnd = ::CreateWindowA(box_class, b.caption, style, x, y, ww, wh, window, nullptr, instance, nullptr);
  if (!hwnd) {
    box = nullptr;
    return false;
  }
  if (window) ::EnableWindow(window, FALSE);
  ::ShowWindow(hwnd, SW_SHOWNORMAL);
  ::SetForegroundWindow(hwnd);
  ::SetFocus(hwnd);
  ::UpdateWindow(hwnd);
  MSG m;
  while (!b.done) {
    const BOOL got = ::GetMessageA(&m, nullptr, 0, 0);
    if (got <= 0) {
      // The program is asked to end: the box ends, and the main loop hears
      // the request too.
      if (got == 0) ::PostQuitMessage(int(m.wParam));
      break;
    }
    ::TranslateMessage(&m);
    ::DispatchMessageA(&m);
  }
  if (window) ::EnableWindow(window, TRUE);
  ::DestroyWindow(hwnd);
  box = nullptr;
  if (window) ::SetForegroundWindow(window);
  return true;
}

void message_box(const char* caption, const char* text) {
  // MessageBox answers 0 when it could not show the box: then the program's
  // own window says it, so no message is lost.
  const bool shown =
      !plat_message_box_system_failing() && ::MessageBoxA(window, text, caption, MB_OK | MB_ICONINFORMATION) != 0;
  if (!shown && !own_message_window(caption, text))
    std::fprintf(stderr, "(the message above could not be shown in a window: error %lu)\n",
                 static_cast<unsigned long>(::GetLastError()));
}

void close() {
  timer_stop();
  if (timer) {
    ::CloseHandle(timer);
    timer = nullptr;
  }
  if (raised_resolution) {
    ::timeEndPeriod(1);
    raised_resolution = false;
  }
  if (window) ::DestroyWindow(window);
  window = nullptr;
  last_frame = nullptr;
  queue.clear();
  pump();
}
}  // namespace

const plat_window_backend win32_window_backend = {open, current_scale, timer_start, timer_stop, next_event,
                                                  present, message_box, close};
