// The desktop form of the dialogs: each dialog is an SDL2 window drawn with
// the renderer, its texts set in DejaVu Sans through SDL2_ttf. Dialog units
// come from that font as they come from a dialog's font on Windows: a
// quarter of its average letter width across, an eighth of its height down,
// so texts keep the room the layout gave them. Message boxes are dialogs of
// the same kind, so they need nothing from the display server but a window.
#include <SDL.h>
#include <SDL_ttf.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "platform/dialog_form.h"
#include "platform/sdl/sdl_display.h"

namespace {

// Tried in this order; dialog_form_start takes the first that opens.
const char* const font_paths[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu-sans-fonts/DejaVuSans.ttf",
    "/usr/local/share/fonts/DejaVuSans.ttf",
};
// Default text size, also the size the dialog units are measured from.
constexpr int font_size = 11;  // pixels: an 8-point font on a 96 dpi screen
// The floor fitting_size falls back to when no larger size fits.
constexpr int smallest_size = 8;
// Pixels of border added on each side of a window without a caption.
constexpr int frame = 4;       // the sizing border of a pop-up without caption

// Text colour for every label, button and menu item.
const SDL_Color ink{0, 0, 0, 255};
// Background fill of every window.
const SDL_Color face{0xF0, 0xF0, 0xF0, 255};

// The font's base units in pixels (an 8-point dialog font: about 6 by 13).
int base_x = 6;
// Used until dialog_form_start measures the real font and replaces both.
int base_y = 13;

// Dialog units to pixels, rounded: 50 units across with base_x 6 is (300 + 2) / 4 = 75 pixels.
int px_x(int dlu) { return (dlu * base_x + 2) / 4; }
// Down: 14 units with base_y 13 is (182 + 4) / 8 = 23 pixels.
int px_y(int dlu) { return (dlu * base_y + 4) / 8; }

// One open dialog window and its pointer state; the main dialog and each modal box have their own.
struct window_state {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  plat_dialog_template t;
  // The frame width when there is no caption, 0 otherwise; every control is shifted by it.
  int offset = 0;  // client area's place inside the window (the frame)
  // Index of the button under the pointer, -1 for none.
  int hover = -1;
  // Index of the button the left mouse button went down on, -1 for none.
  int pressed = -1;
  // Whether the small About menu is open at (menu_x, menu_y).
  bool menu = false;
  int menu_x = 0, menu_y = 0;
  bool menu_hover = false;
};

struct sdl_state {
  bool started = false;
  std::string font_path;
  // Fonts by pixel size; a size that failed to open is kept as null and not tried again.
  std::map<int, TTF_Font*> fonts;
  SDL_Surface* icon = nullptr;
  SDL_Cursor* wait = nullptr;
  SDL_Cursor* arrow = nullptr;
  bool waiting = false;
  Uint32 timer_event = 0;
  SDL_TimerID timer = 0;
  // Set by dialog_form_modal, consumed first by dialog_form_next_event.
  bool timer_pending = false;  // a period that passed while a modal box was up
  window_state main;
};
// The one state of the desktop dialogs; dialog_form_end resets it so a later start begins fresh.
sdl_state s;
// True while a timer event sits in SDL's queue; it keeps the queue to at most one.
std::atomic<bool> timer_queued{false};

// Runs on SDL's timer thread: it only pushes an event, and only when none is queued, so a slow
// tick does not pile up ticks. Returning `interval` keeps the period.
Uint32 on_timer(Uint32 interval, void*) {
  bool expected = false;
  if (timer_queued.compare_exchange_strong(expected, true)) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = s.timer_event;
    SDL_PushEvent(&e);
  }
  return interval;
}

// Opens a size the first time it is asked for and reuses it after.
TTF_Font* font(int size) {
  auto it = s.fonts.find(size);
  if (it != s.fonts.end()) return it->second;
  TTF_Font* f = TTF_OpenFont(s.font_path.c_str(), size);
  s.fonts[size] = f;
  return f;
}

// The program's texts are 8-bit (Latin-1); the font takes UTF-8.
std::string utf8(const char* text) {
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p) {
    if (*p < 0x80) {
      out += char(*p);
    } else {
      out += char(0xC0 | (*p >> 6));
      out += char(0x80 | (*p & 0x3F));
    }
  }
  return out;
}

int text_width(TTF_Font* f, const std::string& text) {
  int w = 0, h = 0;
  // A missing font, an empty text or a failed measure all count as width 0.
  if (!f || text.empty() || TTF_SizeUTF8(f, text.c_str(), &w, &h) != 0) return 0;
  return w;
}

// Lines of at most `width` pixels, broken between words (a word longer than
// a line stands alone).
std::vector<std::string> wrap(TTF_Font* f, const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string line;
  size_t pos = 0;
  // Splits at each single space; two spaces give an empty word, so a blank stays in the line.
  while (pos <= text.size()) {
    size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(pos, end - pos);
    const std::string candidate = line.empty() ? word : line + " " + word;
    // A word moves to a new line only when the line already holds something, so a word wider than
    // `width` gets a line of its own.
    if (!line.empty() && text_width(f, candidate) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = candidate;
    }
    pos = end + 1;
  }
  // An empty text still yields one empty line, so callers always get at least one.
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

// The largest size (at most the dialog font's) at which the text fits the box.
int fitting_size(const std::string& text, int width, int height) {
  // Tries 11 down to 9 pixels, allowing 2 pixels over the box height; when none fits, 8 is
  // returned untried.
  for (int size = font_size; size > smallest_size; --size) {
    TTF_Font* f = font(size);
    if (!f) continue;
    if (int(wrap(f, text, width).size()) * TTF_FontLineSkip(f) <= height + 2) return size;
  }
  return smallest_size;
}

void set_colour(SDL_Renderer* r, Uint8 red, Uint8 green, Uint8 blue) {
  SDL_SetRenderDrawColor(r, red, green, blue, 255);
}

void fill(SDL_Renderer* r, int x, int y, int w, int h) {
  SDL_Rect rect{x, y, w, h};
  SDL_RenderFillRect(r, &rect);
}

void outline(SDL_Renderer* r, int x, int y, int w, int h) {
  SDL_Rect rect{x, y, w, h};
  SDL_RenderDrawRect(r, &rect);
}

// One line of text at (x, y), or centred in `width` when `centre` is set.
void draw_line(SDL_Renderer* r, TTF_Font* f, const std::string& text, int x, int y, int width, bool centre) {
  if (!f || text.empty()) return;
  SDL_Surface* surface = TTF_RenderUTF8_Blended(f, text.c_str(), ink);
  if (!surface) return;
  SDL_Texture* texture = SDL_CreateTextureFromSurface(r, surface);
  if (texture) {
    SDL_Rect to{centre ? x + (width - surface->w) / 2 : x, y, surface->w, surface->h};
    SDL_RenderCopy(r, texture, nullptr, &to);
    SDL_DestroyTexture(texture);
  }
  SDL_FreeSurface(surface);
}

// Dialog units to a pixel rectangle, shifted by the frame.
SDL_Rect control_rect(const window_state& w, const plat_dialog_control& c) {
  return SDL_Rect{w.offset + px_x(c.x), w.offset + px_y(c.y), px_x(c.w), px_y(c.h)};
}

bool is_button(const plat_dialog_control& c) {
  return c.kind == plat_control_kind::button || c.kind == plat_control_kind::default_button;
}

// The About item's text with its '&' mnemonic markers dropped.
std::string menu_text(const window_state& w) {
  std::string out;
  for (const char* p = w.t.about_item ? w.t.about_item : ""; *p; ++p)
    if (*p != '&') out += *p;
  return utf8(out.c_str());
}

SDL_Rect menu_rect(const window_state& w) {
  // 40 pixels beyond the text: the text starts 28 pixels in.
  return SDL_Rect{w.menu_x, w.menu_y, text_width(font(font_size), menu_text(w)) + 40, 26};
}

// Repaints the whole window each time: background, border, every control, then the menu on top.
void draw(window_state& w) {
  SDL_Renderer* r = w.renderer;
  if (!r) return;
  int ww = 0, wh = 0;
  SDL_GetWindowSize(w.window, &ww, &wh);
  SDL_SetRenderDrawColor(r, face.r, face.g, face.b, 255);
  SDL_RenderClear(r);
  // Only a window without a caption has a frame, drawn light on top and left, dark on bottom and
  // right.
  if (w.offset) {
    // A raised sizing border around the client area.
    set_colour(r, 0xFF, 0xFF, 0xFF);
    SDL_RenderDrawLine(r, 0, 0, ww - 1, 0);
    SDL_RenderDrawLine(r, 0, 0, 0, wh - 1);
    set_colour(r, 0x69, 0x69, 0x69);
    SDL_RenderDrawLine(r, 0, wh - 1, ww - 1, wh - 1);
    SDL_RenderDrawLine(r, ww - 1, 0, ww - 1, wh - 1);
    set_colour(r, 0xA0, 0xA0, 0xA0);
    outline(r, w.offset - 1, w.offset - 1, ww - 2 * w.offset + 2, wh - 2 * w.offset + 2);
  }
  for (int i = 0; i < w.t.control_count; ++i) {
    const plat_dialog_control& c = w.t.controls[i];
    const SDL_Rect box = control_rect(w, c);
    const std::string text = utf8(c.text);
    switch (c.kind) {
      case plat_control_kind::text:
      case plat_control_kind::centred_text: {
        // Each text control gets its own size, shrunk until its wrapped lines fit.
        TTF_Font* f = font(fitting_size(text, box.w, box.h));
        if (!f) break;
        int y = box.y;
        for (const std::string& line : wrap(f, text, box.w)) {
          draw_line(r, f, line, box.x, y, box.w, c.kind == plat_control_kind::centred_text);
          y += TTF_FontLineSkip(f);
        }
        break;
      }
      case plat_control_kind::button:
      case plat_control_kind::default_button: {
        // Drawn pressed only while the pointer is still over the button it went down on.
        const bool down = w.pressed == i && w.hover == i;
        const bool over = w.hover == i;
        if (down)
          set_colour(r, 0xCC, 0xE4, 0xF7);
        else if (over)
          set_colour(r, 0xE5, 0xF1, 0xFB);
        else
          set_colour(r, 0xE1, 0xE1, 0xE1);
        fill(r, box.x, box.y, box.w, box.h);
        if (down || over)
          set_colour(r, 0x00, 0x54, 0x99);
        else if (c.kind == plat_control_kind::default_button)
          set_colour(r, 0x00, 0x78, 0xD7);
        else
          set_colour(r, 0xAD, 0xAD, 0xAD);
        outline(r, box.x, box.y, box.w, box.h);
        // A second inner outline marks the button Enter chooses.
        if (c.kind == plat_control_kind::default_button) outline(r, box.x + 1, box.y + 1, box.w - 2, box.h - 2);
        TTF_Font* f = font(font_size);
        if (f) draw_line(r, f, text, box.x, box.y + (box.h - TTF_FontHeight(f)) / 2, box.w, true);
        break;
      }
      // Always drawn 32 by 32 at the control's corner, whatever the icon's own size.
      case plat_control_kind::icon:
        if (s.icon) {
          SDL_Texture* texture = SDL_CreateTextureFromSurface(r, s.icon);
          if (texture) {
            SDL_Rect to{box.x, box.y, 32, 32};
            SDL_RenderCopy(r, texture, nullptr, &to);
            SDL_DestroyTexture(texture);
          }
        }
        break;
    }
  }
  if (w.menu) {
    const SDL_Rect m = menu_rect(w);
    set_colour(r, 0xF2, 0xF2, 0xF2);
    fill(r, m.x, m.y, m.w, m.h);
    set_colour(r, 0x97, 0x97, 0x97);
    outline(r, m.x, m.y, m.w, m.h);
    if (w.menu_hover) {
      set_colour(r, 0x91, 0xC9, 0xF7);
      fill(r, m.x + 2, m.y + 2, m.w - 4, m.h - 4);
    }
    TTF_Font* f = font(font_size);
    if (f) draw_line(r, f, menu_text(w), m.x + 28, m.y + (m.h - TTF_FontHeight(f)) / 2, 0, false);
  }
  SDL_RenderPresent(r);
}

// Starts from an empty state; the template's caption decides between a normal window and a
// borderless one with a frame.
bool open_window(window_state& w, const plat_dialog_template& t, std::string& error) {
  w = window_state{};
  w.t = t;
  w.offset = t.caption ? 0 : frame;
  const int width = px_x(t.width) + 2 * w.offset;
  const int height = px_y(t.height) + 2 * w.offset;
  Uint32 flags = SDL_WINDOW_SHOWN;
  if (!t.caption) flags |= SDL_WINDOW_BORDERLESS;
  w.window = SDL_CreateWindow(t.caption ? t.caption : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                              height, flags);
  if (!w.window) {
    error = SDL_GetError();
    return false;
  }
  if (s.icon) SDL_SetWindowIcon(w.window, s.icon);
  w.renderer = SDL_CreateRenderer(w.window, -1, 0);
  // Falls back to the software renderer when no accelerated one can be made.
  if (!w.renderer) w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
  if (!w.renderer) {
    error = SDL_GetError();
    SDL_DestroyWindow(w.window);
    w.window = nullptr;
    return false;
  }
  // Paints once at once so the window is not blank before its first expose.
  draw(w);
  return true;
}

void close_window(window_state& w) {
  if (w.renderer) SDL_DestroyRenderer(w.renderer);
  if (w.window) SDL_DestroyWindow(w.window);
  w = window_state{};
}

// Only buttons are hit; the first button in template order that holds the point wins.
int control_at(const window_state& w, int x, int y) {
  for (int i = 0; i < w.t.control_count; ++i) {
    if (!is_button(w.t.controls[i])) continue;
    const SDL_Rect b = control_rect(w, w.t.controls[i]);
    if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h) return i;
  }
  return -1;
}

bool in_menu(const window_state& w, int x, int y) {
  const SDL_Rect m = menu_rect(w);
  return x >= m.x && x < m.x + m.w && y >= m.y && y < m.y + m.h;
}

// Enter chooses the first default button's id, or plat_id_ok when there is none.
int enter_command(const plat_dialog_template& t) {
  for (int i = 0; i < t.control_count; ++i)
    if (t.controls[i].kind == plat_control_kind::default_button) return t.controls[i].id;
  return plat_id_ok;
}

// One SDL event for window `w`: true with `out` filled when it makes a
// dialog event.
bool handle(window_state& w, const SDL_Event& e, plat_dialog_event& out) {
  out = plat_dialog_event{};
  const Uint32 id = SDL_GetWindowID(w.window);
  switch (e.type) {
    // A quit request names no window; with `keys` it becomes Cancel, otherwise it is ignored here.
    case SDL_QUIT:
      if (!w.t.keys) return false;
      out.kind = plat_dialog_event_kind::command;
      out.id = plat_id_cancel;
      return true;
    case SDL_WINDOWEVENT:
      if (e.window.windowID != id) return false;
      if (e.window.event == SDL_WINDOWEVENT_CLOSE && w.t.keys) {
        out.kind = plat_dialog_event_kind::command;
        out.id = plat_id_cancel;
        return true;
      }
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN) draw(w);
      if (e.window.event == SDL_WINDOWEVENT_LEAVE && w.hover >= 0) {
        w.hover = -1;
        draw(w);
      }
      return false;
    case SDL_MOUSEMOTION: {
      if (e.motion.windowID != id) return false;
      const int hover = control_at(w, e.motion.x, e.motion.y);
      const bool menu_hover = w.menu && in_menu(w, e.motion.x, e.motion.y);
      if (hover != w.hover || menu_hover != w.menu_hover) {
        // While the menu is open no button is shown as hovered.
        w.hover = w.menu ? -1 : hover;
        w.menu_hover = menu_hover;
        draw(w);
      }
      return false;
    }
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.windowID != id) return false;
      // Any click while the menu is open closes it; only a left click inside it chooses About.
      if (w.menu) {
        const bool chosen = e.button.button == SDL_BUTTON_LEFT && in_menu(w, e.button.x, e.button.y);
        w.menu = false;
        w.menu_hover = false;
        draw(w);
        if (chosen) {
          out.kind = plat_dialog_event_kind::system_command;
          out.id = plat_sys_about;
          return true;
        }
        return false;
      }
      // A right click opens the menu at the pointer, when the template has an About item.
      if (e.button.button == SDL_BUTTON_RIGHT && w.t.about_item) {
        w.menu = true;
        w.menu_x = e.button.x;
        w.menu_y = e.button.y;
        w.hover = -1;
        draw(w);
        return false;
      }
      if (e.button.button == SDL_BUTTON_LEFT) {
        w.pressed = control_at(w, e.button.x, e.button.y);
        w.hover = w.pressed;
        draw(w);
      }
      return false;
    case SDL_MOUSEBUTTONUP: {
      if (e.button.windowID != id || e.button.button != SDL_BUTTON_LEFT) return false;
      const int at = control_at(w, e.button.x, e.button.y);
      const int pressed = w.pressed;
      w.pressed = -1;
      draw(w);
      // A command only when released over the same button it went down on; dragging off cancels
      // the press.
      if (pressed >= 0 && pressed == at) {
        out.kind = plat_dialog_event_kind::command;
        out.id = w.t.controls[at].id;
        return true;
      }
      return false;
    }
    case SDL_KEYDOWN: {
      if (e.key.windowID != id) return false;
      const SDL_Keycode k = e.key.keysym.sym;
      if (w.menu) {
        if (k == SDLK_ESCAPE) {
          w.menu = false;
          draw(w);
        } else if (k == SDLK_RETURN || k == SDLK_KP_ENTER) {
          w.menu = false;
          draw(w);
          out.kind = plat_dialog_event_kind::system_command;
          out.id = plat_sys_about;
          return true;
        }
        return false;
      }
      // Alt+Space opens the menu at the client area's corner with its item already highlighted, so
      // Enter then chooses it.
      if (k == SDLK_SPACE && (e.key.keysym.mod & KMOD_ALT) && w.t.about_item) {
        w.menu = true;
        w.menu_x = w.offset;
        w.menu_y = w.offset;
        w.menu_hover = true;
        draw(w);
        return false;
      }
      // Escape and Enter act only in templates with `keys` set.
      if (!w.t.keys) return false;
      if (k == SDLK_ESCAPE) {
        out.kind = plat_dialog_event_kind::command;
        out.id = plat_id_cancel;
        return true;
      }
      if (k == SDLK_RETURN || k == SDLK_KP_ENTER) {
        out.kind = plat_dialog_event_kind::command;
        out.id = enter_command(w.t);
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

// The cursor of the moment: the wait cursor while the program works.
void apply_cursor() {
  // The arrow whenever the program is not working or no wait cursor could be made.
  if (s.waiting && s.wait)
    SDL_SetCursor(s.wait);
  else if (s.arrow)
    SDL_SetCursor(s.arrow);
}

}  // namespace

bool dialog_form_start(std::string& error) {
  // A second start does nothing; `started` is set only at the end, so a failed start can be tried
  // again.
  if (s.started) return true;
  // The font is looked for before SDL starts, so a missing font fails without touching the
  // display.
  for (const char* path : font_paths) {
    if (std::FILE* f = std::fopen(path, "rb")) {
      std::fclose(f);
      s.font_path = path;
      break;
    }
  }
  if (s.font_path.empty()) {
    error = "the dialog font DejaVu Sans is not installed";
    return false;
  }
  // Ctrl+C and a termination signal end the program as they end any
  // other, instead of arriving as a request to close the window.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
    error = SDL_GetError();
    return false;
  }
  if (sdl_no_display(error)) return false;
  if (TTF_Init() != 0 || !font(font_size)) {
    error = std::string("the dialog font cannot be used: ") + TTF_GetError();
    SDL_Quit();
    return false;
  }
  {
    int w = 0, h = 0;
    const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // Width of the 52 letters divided by 26 is twice the average; +1 and /2 rounds it: 312 pixels
    // gives 12, then 6.
    if (TTF_SizeUTF8(font(font_size), letters, &w, &h) == 0 && w > 0) {
      base_x = (w / 26 + 1) / 2;
      base_y = TTF_FontHeight(font(font_size));
    }
  }
  // One event type of the program's own, carrying timer ticks into the event queue.
  s.timer_event = SDL_RegisterEvents(1);
  s.wait = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
  s.arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  s.started = true;
  return true;
}

void dialog_form_set_icon(const uint8_t* png, size_t size) {
  if (!png || !size) return;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png, size)) return;
  // RGBA order in bytes, the same layout as SDL_PIXELFORMAT_RGBA32.
  image.format = PNG_FORMAT_RGBA;
  // Larger images are refused and the current icon stays.
  if (image.width > 1024 || image.height > 1024) {
    png_image_free(&image);
    return;
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, int(image.width), int(image.height), 32,
                                                        SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    png_image_free(&image);
    return;
  }
  // Rows are written at the surface's pitch, which may be wider than four bytes a pixel.
  if (!png_image_finish_read(&image, nullptr, surface->pixels, surface->pitch, nullptr)) {
    SDL_FreeSurface(surface);
    return;
  }
  // Replaces the previous icon; the main window takes it at once, later windows at open_window.
  if (s.icon) SDL_FreeSurface(s.icon);
  s.icon = surface;
  if (s.main.window) SDL_SetWindowIcon(s.main.window, s.icon);
}

bool dialog_form_show(const plat_dialog_template& dialog) {
  std::string error;
  // Only one main dialog: a new template replaces the window of the last.
  if (s.main.window) close_window(s.main);
  if (!open_window(s.main, dialog, error)) return false;
  apply_cursor();
  return true;
}

void dialog_form_timer_start(uint32_t interval_ms) {
  // Does nothing while a timer runs; the interval of a running timer does not change.
  if (!s.timer) s.timer = SDL_AddTimer(interval_ms, on_timer, nullptr);
}

void dialog_form_timer_stop() {
  if (s.timer) SDL_RemoveTimer(s.timer);
  s.timer = 0;
  // A tick held back by a modal box is dropped with the timer.
  s.timer_pending = false;
}

bool dialog_form_next_event(plat_dialog_event& event) {
  // A tick that came while a box was up is delivered before any new event.
  if (s.timer_pending && s.timer) {
    s.timer_pending = false;
    event = plat_dialog_event{plat_dialog_event_kind::timer, 0};
    return true;
  }
  SDL_Event e;
  // Waits until an event makes a dialog event; false once the main window is gone or waiting
  // fails.
  while (s.main.window && SDL_WaitEvent(&e)) {
    if (e.type == s.timer_event) {
      // Cleared before anything else so the timer thread can queue the next tick.
      timer_queued = false;
      // A tick already queued when the timer was stopped is dropped.
      if (!s.timer) continue;
      event = plat_dialog_event{plat_dialog_event_kind::timer, 0};
      return true;
    }
    if (handle(s.main, e, event)) return true;
  }
  return false;
}

void dialog_form_wait_cursor(bool on) {
  s.waiting = on;
  apply_cursor();
  // The change shows before the work of this tick starts.
  SDL_PumpEvents();
}

void dialog_form_close() {
  dialog_form_timer_stop();
  // Stopping the timer first keeps ticks from arriving for a dialog that is gone.
  close_window(s.main);
}

int dialog_form_modal(const plat_dialog_template& dialog) {
  window_state w;
  std::string error;
  // A box that cannot open counts as Cancel.
  if (!open_window(w, dialog, error)) return plat_id_cancel;
  // Keeps the box above the main dialog.
  if (s.main.window) SDL_SetWindowModalFor(w.window, s.main.window);
  SDL_RaiseWindow(w.window);
  int result = plat_id_cancel;
  SDL_Event e;
  plat_dialog_event event;
  while (SDL_WaitEvent(&e)) {
    if (e.type == s.timer_event) {
      // The main dialog's timer waits until the box is closed.
      timer_queued = false;
      if (s.timer) s.timer_pending = true;
      continue;
    }
    // The main dialog only repaints while the box is up; its clicks and keys reach handle for the
    // box, which ignores another window's events.
    if (e.type == SDL_WINDOWEVENT && s.main.window && e.window.windowID == SDL_GetWindowID(s.main.window)) {
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED) draw(s.main);
      continue;
    }
    if (e.type == SDL_QUIT) {
      // The program is asked to end: the box ends, and the main dialog
      // hears the request too.
      SDL_PushEvent(&e);
      result = plat_id_cancel;
      break;
    }
    // Only commands end the box; choosing About does not.
    if (handle(w, e, event) && event.kind == plat_dialog_event_kind::command) {
      result = event.id;
      break;
    }
  }
  close_window(w);
  // Repaints what the box covered.
  if (s.main.window) draw(s.main);
  return result;
}

void dialog_form_message(const char* caption, const char* text) {
  // A message box's size follows its text: at most about 380 pixels a line.
  TTF_Font* f = font(font_size);
  // Trace: one line of 300 pixels with base_x 6 gives (1200 + 5) / 6 + 2 = 202 units, so the box
  // is 226 wide; two lines of 13 pixels with base_y 13 give (208 + 12) / 13 + 1 = 17 units.
  const std::string t = utf8(text);
  const int widest = 380;
  const std::vector<std::string> lines = wrap(f, t, widest);
  int text_w = 0;
  for (const std::string& line : lines) text_w = std::max(text_w, text_width(f, line));
  // Without a font the default 13-pixel line is assumed.
  const int line_h = f ? TTF_FontLineSkip(f) : 13;
  // Back to dialog units, rounded up.
  const int text_du_w = (text_w * 4 + base_x - 1) / base_x + 2;
  const int text_du_h = (int(lines.size()) * line_h * 8 + base_y - 1) / base_y + 1;
  const int width = std::max(text_du_w + 24, 120);
  // Text at 10, 7 units of gap, the 14-unit OK button, 7 units below it: 17 units of text give a
  // box 55 high, the button at y 34.
  const int height = text_du_h + 14 + 14 + 10;
  plat_dialog_control controls[2];
  controls[0].kind = plat_control_kind::text;
  controls[0].text = text;
  controls[0].x = 12;
  controls[0].y = 10;
  controls[0].w = width - 24;
  controls[0].h = text_du_h;
  controls[1].kind = plat_control_kind::default_button;
  controls[1].id = plat_id_ok;
  controls[1].text = "OK";
  controls[1].w = 50;
  controls[1].h = 14;
  controls[1].x = width - 50 - 8;
  controls[1].y = height - 14 - 7;
  plat_dialog_template t_box;
  t_box.caption = caption;
  t_box.width = width;
  t_box.height = height;
  t_box.controls = controls;
  t_box.control_count = 2;
  t_box.keys = true;
  // The box shows the arrow even while the program works, and the earlier cursor comes back after.
  const bool was_waiting = s.waiting;
  s.waiting = false;
  apply_cursor();
  dialog_form_modal(t_box);
  s.waiting = was_waiting;
  apply_cursor();
}

void dialog_form_end() {
  // Ending without a start does nothing; otherwise every font, the icon and both cursors are freed
  // before SDL_ttf and SDL stop.
  if (!s.started) return;
  dialog_form_close();
  for (auto& [size, f] : s.fonts)
    if (f) TTF_CloseFont(f);
  s.fonts.clear();
  if (s.icon) SDL_FreeSurface(s.icon);
  if (s.wait) SDL_FreeCursor(s.wait);
  if (s.arrow) SDL_FreeCursor(s.arrow);
  TTF_Quit();
  SDL_Quit();
  s = sdl_state{};
}

// A Linux program always has the standard error its caller gave it.
void dialog_form_console() {}
