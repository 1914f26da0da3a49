// The Windows form of the dialogs: real dialog boxes made by the system's
// dialog manager from templates built in memory (dialog units, the
// dialog's font at 8 points), the program's icon from its resource 128,
// a window timer, the wait cursor, the window menu's About item and the
// system's message boxes.
//
// The main dialog is modeless: the program pulls its events one at a time
// (dialog.h), so the message loop runs inside dialog_form_next_event and
// the dialog procedure only queues what happened. Boxes over it are modal
// and run the system's own loop until a button ends them.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/dialog_form.h"

namespace {

constexpr int icon_resource = 128;
constexpr UINT_PTR timer_id = 1;
constexpr const char* default_font = "MS Shell Dlg";
constexpr WORD font_points = 8;

struct win_state {
  bool started = false;
  HINSTANCE instance = nullptr;
  HICON icon_big = nullptr;
  HICON icon_small = nullptr;
  HCURSOR wait = nullptr;
  HCURSOR arrow = nullptr;
  bool waiting = false;
  HWND main = nullptr;
  plat_dialog_template t;
  std::deque<plat_dialog_event> events;
  bool timer_on = false;
};
win_state w;

// ---- templates in memory ---------------------------------------------------

// A DLGTEMPLATE and its items, built word by word: every string is UTF-16,
// every item starts on a 4-byte boundary.
class template_writer {
 public:
  void word(WORD v) { words_.push_back(v); }
  void dword(DWORD v) {
    word(LOWORD(v));
    word(HIWORD(v));
  }
  void text(const char* s) {
    const char* from = s ? s : "";
    const int n = MultiByteToWideChar(CP_ACP, 0, from, -1, nullptr, 0);
    std::vector<wchar_t> wide(size_t(n > 0 ? n : 1), L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, from, -1, wide.data(), n);
    for (wchar_t c : wide) word(WORD(c));  // with the terminator
  }
  void align4() {
    if (words_.size() % 2) word(0);
  }
  const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  std::vector<WORD> words_;  // WORD-aligned storage; the vector's data is at least 4-aligned
};

bool is_button(const plat_dialog_control& c) {
  return c.kind == plat_control_kind::button || c.kind == plat_control_kind::default_button;
}

void build(const plat_dialog_template& t, bool modal, template_writer& out) {
  DWORD style = DS_SETFONT | DS_CENTER | WS_POPUP;
  if (!modal) style |= WS_VISIBLE;
  if (t.caption)
    style |= DS_MODALFRAME | WS_CAPTION | WS_SYSMENU;
  else
    style |= WS_THICKFRAME;  // a pop-up with a sizing border and no caption
  out.dword(style);
  out.dword(0);  // extended style
  out.word(WORD(t.control_count));
  out.word(0);  // x, y: centred by DS_CENTER
  out.word(0);
  out.word(WORD(t.width));
  out.word(WORD(t.height));
  out.word(0);  // no menu
  out.word(0);  // the standard dialog class
  out.text(t.caption ? t.caption : "");
  out.word(font_points);
  out.text(t.font ? t.font : default_font);
  for (int i = 0; i < t.control_count; ++i) {
    const plat_dialog_control& c = t.controls[i];
    out.align4();
    DWORD item = WS_CHILD | WS_VISIBLE;
    WORD cls = 0x0082;  // static
    switch (c.kind) {
      case plat_control_kind::text:
        item |= SS_LEFT | SS_NOPREFIX;
        break;
      case plat_control_kind::centred_text:
        item |= SS_CENTER | SS_NOPREFIX;
        break;
      case plat_control_kind::button:
        item |= BS_PUSHBUTTON | WS_TABSTOP;
        cls = 0x0080;
        break;
      case plat_control_kind::default_button:
        item |= BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP;
        cls = 0x0080;
        break;
      case plat_control_kind::icon:
        item |= SS_ICON;
        break;
    }
    out.dword(item);
    out.dword(0);
    out.word(WORD(c.x));
    out.word(WORD(c.y));
    out.word(WORD(c.w));
    out.word(WORD(c.h));
    // Texts without a command of their own carry the usual "no id".
    out.word(is_button(c) ? WORD(c.id) : WORD(c.id ? c.id : 0xFFFF));
    out.word(0xFFFF);
    out.word(cls);
    out.text(c.kind == plat_control_kind::icon ? "" : c.text);
    out.word(0);  // no creation data
  }
}

// ---- what the dialogs share --------------------------------------------------

void set_icons(HWND dialog, const plat_dialog_template& t) {
  if (w.icon_big) SendMessageA(dialog, WM_SETICON, ICON_BIG, LPARAM(w.icon_big));
  if (w.icon_small) SendMessageA(dialog, WM_SETICON, ICON_SMALL, LPARAM(w.icon_small));
  int icon_items = 0;
  for (int i = 0; i < t.control_count; ++i) {
    if (t.controls[i].kind != plat_control_kind::icon) continue;
    // Icon statics have no id of their own: find the n-th one by walking.
    int seen = 0;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      char cls[16] = {};
      GetClassNameA(child, cls, sizeof cls);
      if (lstrcmpiA(cls, "Static") || !(GetWindowLongA(child, GWL_STYLE) & SS_ICON)) continue;
      if (seen++ == icon_items && w.icon_big) SendMessageA(child, STM_SETICON, WPARAM(w.icon_big), 0);
    }
    ++icon_items;
  }
}

bool has_button(const plat_dialog_template& t, int id) {
  for (int i = 0; i < t.control_count; ++i)
    if (is_button(t.controls[i]) && t.controls[i].id == id) return true;
  return false;
}

// Enter sends the default button (plat_id_ok when there is none); the
// dialog manager sends IDOK for it, IDCANCEL for Escape and the close box.
int command_of(const plat_dialog_template& t, int id) {
  if (id == IDOK && !has_button(t, IDOK)) {
    for (int i = 0; i < t.control_count; ++i)
      if (t.controls[i].kind == plat_control_kind::default_button) return t.controls[i].id;
  }
  return id;
}

// Whether a command ends or answers the dialog: a button of its own, or
// Enter / Escape / close when the dialog takes keys.
bool accepted(const plat_dialog_template& t, int id) {
  if (has_button(t, id)) return true;
  return t.keys && (id == IDOK || id == IDCANCEL);
}

// Minimised, the window shows the icon centred in place of its controls.
bool paint_minimised(HWND dialog) {
  if (!IsIconic(dialog) || !w.icon_big) return false;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(dialog, &ps);
  SendMessageA(dialog, WM_ICONERASEBKGND, WPARAM(dc), 0);
  RECT r;
  GetClientRect(dialog, &r);
  const int x = (r.right - r.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int y = (r.bottom - r.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
  DrawIcon(dc, x, y, w.icon_big);
  EndPaint(dialog, &ps);
  return true;
}

BOOL result(HWND dialog, LONG_PTR value) {
  SetWindowLongPtrA(dialog, DWLP_MSGRESULT, value);
  return TRUE;
}

bool wait_cursor_here(HWND dialog) {
  if (!w.waiting || !w.wait) return false;
  SetCursor(w.wait);
  return result(dialog, TRUE);
}

void queue(plat_dialog_event event) {
  // A window timer does not pile up periods: one pending tick at most.
  if (event.kind == plat_dialog_event_kind::timer)
    for (const plat_dialog_event& e : w.events)
      if (e.kind == plat_dialog_event_kind::timer) return;
  w.events.push_back(event);
}

INT_PTR CALLBACK main_proc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_INITDIALOG: {
      set_icons(dialog, w.t);
      if (w.t.about_item && *w.t.about_item) {
        HMENU menu = GetSystemMenu(dialog, FALSE);
        if (menu) {
          AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
          AppendMenuA(menu, MF_STRING, plat_sys_about, w.t.about_item);
        }
      }
      // The first button would take the focus, and Enter presses the
      // focused button: a question whose first button removes things
      // starts with the focus on Cancel, so Enter answers no.
      HWND cancel = GetDlgItem(dialog, IDCANCEL);
      if (w.t.keys && cancel && has_button(w.t, IDCANCEL)) {
        SetFocus(cancel);
        return FALSE;
      }
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = command_of(w.t, LOWORD(wp));
      if (HIWORD(wp) == BN_CLICKED || lp == 0) {
        if (accepted(w.t, id)) queue({plat_dialog_event_kind::command, id});
      }
      return TRUE;
    }
    case WM_SYSCOMMAND:
      if ((wp & 0xFFF0) == plat_sys_about && w.t.about_item) {
        queue({plat_dialog_event_kind::system_command, int(wp & 0xFFFF)});
        return TRUE;
      }
      return FALSE;
    case WM_TIMER:
      if (w.timer_on) queue({plat_dialog_event_kind::timer, 0});
      return TRUE;
    case WM_SETCURSOR:
      return wait_cursor_here(dialog);
    case WM_PAINT:
      return paint_minimised(dialog);
    case WM_QUERYDRAGICON:
      return INT_PTR(w.icon_big);
    default:
      return FALSE;
  }
}

struct modal_context {
  const plat_dialog_template* t;
};

INT_PTR CALLBACK modal_proc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrA(dialog, GWLP_USERDATA, lp);
      const auto* context = reinterpret_cast<const modal_context*>(lp);
      set_icons(dialog, *context->t);
      return TRUE;
    }
    case WM_COMMAND: {
      const auto* context = reinterpret_cast<const modal_context*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
      if (!context) return FALSE;
      const int id = command_of(*context->t, LOWORD(wp));
      // A box always ends on Enter, Escape or its close box.
      if (has_button(*context->t, id) || id == IDOK || id == IDCANCEL) EndDialog(dialog, id);
      return TRUE;
    }
    case WM_SETCURSOR:
      return wait_cursor_here(dialog);
    default:
      return FALSE;
  }
}

}  // namespace

void dialog_form_console() {
  // Started from a console without a redirection, a windowed program has
  // no standard error: it writes to its caller's console instead.
  plat_console_attach();
}

bool dialog_form_start(std::string& error) {
  if (w.started) return true;
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  w.instance = GetModuleHandleA(nullptr);
  // A window that cannot even be made hidden means there is no desktop to
  // show dialogs on (a service, Wine without a display).
  HWND probe = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, w.instance, nullptr);
  if (!probe) {
    char text[64];
    std::snprintf(text, sizeof text, "no desktop to show windows on (error %lu)", GetLastError());
    error = text;
    return false;
  }
  DestroyWindow(probe);
  w.icon_big = HICON(LoadImageA(w.instance, MAKEINTRESOURCEA(icon_resource), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
  w.icon_small = HICON(LoadImageA(w.instance, MAKEINTRESOURCEA(icon_resource), IMAGE_ICON,
                                  GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  w.wait = LoadCursorA(nullptr, MAKEINTRESOURCEA(32514));   // IDC_WAIT
  w.arrow = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  w.started = true;
  return true;
}

// The icon is the program's resource 128; the PNG copy serves the other
// systems.
void dialog_form_set_icon(const uint8_t*, size_t) {}

bool dialog_form_show(const plat_dialog_template& dialog) {
  dialog_form_close();
  w.t = dialog;
  template_writer out;
  build(dialog, false, out);
  w.main = CreateDialogIndirectParamA(w.instance, out.get(), nullptr, main_proc, 0);
  if (!w.main) return false;
  ShowWindow(w.main, SW_SHOW);
  UpdateWindow(w.main);
  SetForegroundWindow(w.main);
  return true;
}

void dialog_form_timer_start(uint32_t interval_ms) {
  if (!w.main) return;
  w.timer_on = SetTimer(w.main, timer_id, interval_ms ? interval_ms : 1, nullptr) != 0;
}

void dialog_form_timer_stop() {
  if (w.main && w.timer_on) KillTimer(w.main, timer_id);
  w.timer_on = false;
  for (auto it = w.events.begin(); it != w.events.end();)
    it = it->kind == plat_dialog_event_kind::timer ? w.events.erase(it) : it + 1;
}

bool dialog_form_next_event(plat_dialog_event& event) {
  while (w.events.empty()) {
    if (!w.main) return false;
    MSG msg;
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got <= 0) {
      // The program is asked to end: the loop that follows sees it too.
      if (got == 0) PostQuitMessage(int(msg.wParam));
      return false;
    }
    if (w.main && IsDialogMessageA(w.main, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  event = w.events.front();
  w.events.pop_front();
  return true;
}

void dialog_form_wait_cursor(bool on) {
  w.waiting = on;
  // Shown at once: the work that follows keeps the message loop from
  // running until it is done.
  SetCursor(on ? w.wait : w.arrow);
}

void dialog_form_close() {
  dialog_form_timer_stop();
  w.events.clear();
  if (w.main) DestroyWindow(w.main);
  w.main = nullptr;
}

int dialog_form_modal(const plat_dialog_template& dialog) {
  template_writer out;
  build(dialog, true, out);
  modal_context context{&dialog};
  const INT_PTR id = DialogBoxIndirectParamA(w.instance, out.get(), w.main, modal_proc, LPARAM(&context));
  if (id <= 0) return plat_id_cancel;
  return int(id);
}

void dialog_form_message(const char* caption, const char* text) {
  const bool was_waiting = w.waiting;
  w.waiting = false;
  MessageBoxA(w.main, text ? text : "", caption ? caption : "", MB_OK | MB_ICONEXCLAMATION);
  w.waiting = was_waiting;
}

void dialog_form_end() {
  if (!w.started) return;
  dialog_form_close();
  if (w.icon_big) DestroyIcon(w.icon_big);
  if (w.icon_small) DestroyIcon(w.icon_small);
  w = win_state{};
}
