// The desktop backend: an SDL2 window showing the frame, a 10 ms tick, the
// mouse and keys, and modal message boxes.
//
// The frame is 800 x 600 and shown at most ten times a second: it goes
// straight into the window's own surface, dirty rows only. No renderer: a
// renderer (even a software one) lets SDL load the GPU driver stack, which
// costs about 95 MiB for nothing here.
//
// On a large desktop the window is a whole multiple of the frame and every
// frame pixel becomes an N x N block (no smoothing: the bitmap fonts stay
// crisp); mouse positions are divided back here, so the rest of the program
// only ever sees frame pixels.
//
// The tick needs no timer thread either: the event wait itself ends at the
// next tick's deadline. Deadlines follow a fixed 10 ms grid, so the pace
// stays exact however long a tick took; a tick that is late fires once, as
// the window timer's message does, and the grid moves on past it.
//
// An idle window costs little more than its clock: asking SDL for events
// reads the display connection several times over, so on X11 the wait for
// the deadline watches the connection itself and the display is read only
// when it has sent something (and after each present, and every tenth tick,
// for what arrives by other ways: a quit signal, events the display library
// took in while waiting for a reply). Other video drivers are read every
// tick.
#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/files.h"
#include "platform/sdl/sdl_display.h"
#include "platform/sdl/sdl_keys.h"

namespace {
SDL_Window* window = nullptr;
int frame_w = 0;
int frame_h = 0;
int scale = 1;
// One enlarged row, for surfaces whose format needs a conversion.
std::vector<uint32_t> wide_row;
// A drop of several files arrives as one event per file between a begin
// and a complete event; the program hears of it once, at the end.
std::vector<std::string> drop_paths;
// The frame last presented (the caller keeps it), for repaints after an
// expose or a message box.
const uint8_t* last_frame = nullptr;

bool timer_running = false;
Uint64 interval_ticks = 0;  // in performance-counter units
Uint64 next_deadline = 0;

// The X11 display connection, when that is the video driver: its socket
// tells when the display has sent something.
Display* x_display = nullptr;
int display_fd = -1;
// The display must be read before the next tick.
bool read_due = true;
int ticks_unread = 0;
constexpr int read_every_ticks = 10;

void find_display_connection() {
  x_display = nullptr;
  display_fd = -1;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display) {
    x_display = info.info.x11.display;
    display_fd = ConnectionNumber(x_display);
  }
}

// The usable area of the display the window opens on (the desktop less
// its panels, where the window manager tells); false when none is known.
bool usable_area(SDL_Rect& area) {
  if (SDL_GetDisplayUsableBounds(0, &area) == 0 && area.w > 0 && area.h > 0) return true;
  return SDL_GetDisplayBounds(0, &area) == 0 && area.w > 0 && area.h > 0;
}

// The factor asked for, lowered where that would not fit the usable area,
// or with none asked the largest that fits it.
int choose_scale(int asked, int width, int height, const SDL_Rect* area) {
  if (asked >= 1) return area ? plat_scale_that_fits(asked, width, height, 0, 0, area->w, area->h)
                              : (asked > plat_scale_max ? plat_scale_max : asked);
  return area ? plat_scale_for_area(width, height, area->w, area->h) : 1;
}

bool open(const char* title, int width, int height, int asked_scale, std::string& error) {
  // Set before the video subsystem starts: the window surface is then a
  // plain memory buffer, with no OpenGL context behind it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return false;
  }
  if (sdl_no_display(error)) return false;
  SDL_Rect area{};
  const bool area_known = usable_area(area);
  scale = choose_scale(asked_scale, width, height, area_known ? &area : nullptr);
  // Centred, but never with its top-left corner off the desktop: a window
  // larger than the desktop keeps its title bar in reach. SDL places the
  // client area; the border is not known before the window is shown.
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  if (area_known) plat_window_place(area.x, area.y, area.w, area.h, width * scale, height * scale, x, y);
  window = SDL_CreateWindow(title, x, y, width * scale, height * scale, SDL_WINDOW_SHOWN);
  if (window && area_known) {
    // Shown, the window has its border: the scale asked for is lowered
    // further if the border leaves it too large, and the whole window,
    // border and title bar included, is placed anew.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0 && top + left + bottom + right > 0) {
      if (asked_scale >= 1) {
        const int fitting =
            plat_scale_that_fits(scale, width, height, left + right, top + bottom, area.w, area.h);
        if (fitting != scale) {
          scale = fitting;
          SDL_SetWindowSize(window, width * scale, height * scale);
        }
      }
      int fx = 0, fy = 0;
      plat_window_place(area.x, area.y, area.w, area.h, width * scale + left + right, height * scale + top + bottom,
                        fx, fy);
      SDL_SetWindowPosition(window, fx + left, fy + top);
    }
  }
  if (asked_scale >= 1 && scale < asked_scale)
    plat_scale_lowered_note(asked_scale > plat_scale_max ? plat_scale_max : asked_scale, scale, width, height,
                            area.w, area.h);
  if (!window || !SDL_GetWindowSurface(window)) {
    error = SDL_GetError();
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    SDL_Quit();
    return false;
  }
  frame_w = width;
  frame_h = height;
  last_frame = nullptr;
  drop_paths.clear();
  find_display_connection();
  read_due = true;
  return true;
}

int current_scale() { return window ? scale : 1; }

int32_t to_frame(int32_t v) { return v < 0 ? v : v / scale; }

void timer_start(uint32_t interval_ms) {
  interval_ticks = SDL_GetPerformanceFrequency() * (interval_ms ? interval_ms : 1) / 1000;
  if (interval_ticks == 0) interval_ticks = 1;
  next_deadline = SDL_GetPerformanceCounter() + interval_ticks;
  timer_running = true;
}

void timer_stop() { timer_running = false; }

// Waits until the performance counter reaches `deadline` (from `now`), or,
// on X11, until the display sends something; sets read_due when the display
// is to be read.
void wait_until(Uint64 deadline, Uint64 now) {
  if (deadline <= now) return;
  const Uint64 freq = SDL_GetPerformanceFrequency();
  Uint64 us = (deadline - now) * 1000000 / freq;
  if (us > 1000000) us = 1000000;
  if (display_fd < 0) {
    std::this_thread::sleep_for(std::chrono::microseconds(us));
    read_due = true;
    return;
  }
  pollfd p{display_fd, POLLIN, 0};
  const timespec limit{time_t(us / 1000000), long(us % 1000000) * 1000};
  // Readable, broken, or a signal (SDL turns SIGTERM into a quit event when
  // the display is read): read it.
  if (::ppoll(&p, 1, &limit, nullptr) != 0) read_due = true;
}

// Events the display library or SDL already took in but nobody has read.
bool events_taken_in() {
  if (x_display && QLength(x_display) > 0) return true;
  return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
}

int button_of(Uint8 b) { return b == SDL_BUTTON_RIGHT ? 1 : 0; }

// Turns an SDL event into one of ours; false for events the program ignores.
bool translate(const SDL_Event& e, plat_event& out) {
  out = plat_event{};
  switch (e.type) {
    case SDL_QUIT:
      out.kind = plat_event_kind::close;
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT) return false;
      out.kind = e.type == SDL_MOUSEBUTTONDOWN ? plat_event_kind::mouse_down : plat_event_kind::mouse_up;
      out.button = button_of(e.button.button);
      out.x = to_frame(e.button.x);
      out.y = to_frame(e.button.y);
      return true;
    case SDL_MOUSEMOTION:
      out.kind = plat_event_kind::mouse_move;
      out.x = to_frame(e.motion.x);
      out.y = to_frame(e.motion.y);
      return true;
    case SDL_MOUSEWHEEL: {
      // Whole notches only (a touch pad's finer steps add up in SDL), up
      // positive whatever the system's direction setting made of them.
      int32_t notches = e.wheel.y;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      if (notches == 0) return false;
      out.kind = plat_event_kind::wheel;
      out.wheel = notches;
#if SDL_VERSION_ATLEAST(2, 26, 0)
      out.x = to_frame(e.wheel.mouseX);
      out.y = to_frame(e.wheel.mouseY);
#else
      int mx = 0, my = 0;
      SDL_GetMouseState(&mx, &my);
      out.x = to_frame(mx);
      out.y = to_frame(my);
#endif
      return true;
    }
    case SDL_DROPBEGIN:
      drop_paths.clear();
      return false;
    case SDL_DROPFILE:
      if (e.drop.file) {
        drop_paths.push_back(plat_win_path(e.drop.file));
        SDL_free(e.drop.file);
      }
      return false;
    case SDL_DROPTEXT:
      if (e.drop.file) SDL_free(e.drop.file);
      return false;
    case SDL_DROPCOMPLETE:
      if (drop_paths.empty()) return false;
      out.kind = plat_event_kind::drop;
      out.count = uint32_t(drop_paths.size());
      out.path = drop_paths.front();
      out.paths.swap(drop_paths);
      drop_paths.clear();
      return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const uint32_t vk = sdl_key_to_vk(e.key.keysym.sym);
      if (!vk) return false;
      out.kind = e.type == SDL_KEYDOWN ? plat_event_kind::key_down : plat_event_kind::key_up;
      out.vk = vk;
      return true;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
        out.kind = plat_event_kind::paint;
        return true;
      }
      return false;
    default:
      return false;
  }
}

bool next_event(plat_event& out) {
  SDL_Event e;
  while (window) {
    // The session ends: before anything else, the program must end.
    if (plat_session_end_take()) {
      out = plat_event{};
      out.kind = plat_event_kind::end_session;
      return true;
    }
    if (!timer_running) {
      // Not for ever: the session's end is looked for between events.
      if (SDL_WaitEventTimeout(&e, 100) && translate(e, out)) return true;
      continue;
    }
    // What the display has sent is read before the tick (as window
    // messages come before the timer's): one read of the connection, then
    // the events one by one.
    if (read_due) {
      SDL_PumpEvents();
      read_due = false;
      ticks_unread = 0;
    }
    if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
      if (translate(e, out)) return true;
      continue;
    }
    const Uint64 now = SDL_GetPerformanceCounter();
    if (now < next_deadline) {
      if (events_taken_in()) {
        read_due = true;
        continue;
      }
      wait_until(next_deadline, now);
      continue;
    }
    next_deadline += interval_ticks;
    // Far behind (a long store operation): one tick, then the grid resumes
    // from now instead of firing the missed ones in a burst.
    if (next_deadline <= now) next_deadline = now + interval_ticks;
    if (++ticks_unread >= read_every_ticks) read_due = true;
    out = plat_event{};
    out.kind = plat_event_kind::timer;
    return true;
  }
  return false;
}

// Copies rows top .. bottom - 1 of the frame into the window surface, each
// pixel as a scale x scale block, and shows them.
void show_rows(const uint8_t* bgr0, int width, int height, int top, int bottom) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface || !bgr0) return;
  if (top < 0) top = 0;
  if (bottom > height) bottom = height;
  if (bottom * scale > surface->h) bottom = surface->h / scale;
  if (width * scale > surface->w) width = surface->w / scale;
  if (top >= bottom || width <= 0) return;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  // Bytes blue, green, red, 0 in memory: XRGB8888 on a little-endian host.
  const int src_pitch = frame_w * 4;
  const bool direct =
      surface->format->format == SDL_PIXELFORMAT_RGB888 || surface->format->format == SDL_PIXELFORMAT_ARGB8888;
  uint8_t* dst = static_cast<uint8_t*>(surface->pixels) + size_t(top) * size_t(scale) * size_t(surface->pitch);
  const uint8_t* src = bgr0 + size_t(top) * size_t(src_pitch);
  if (scale == 1 && direct) {
    for (int y = top; y < bottom; ++y, dst += surface->pitch, src += src_pitch) std::memcpy(dst, src, size_t(width) * 4);
  } else if (scale == 1) {
    SDL_ConvertPixels(width, bottom - top, SDL_PIXELFORMAT_RGB888, src, src_pitch, surface->format->format, dst,
                      surface->pitch);
  } else {
    const size_t wide = size_t(width) * size_t(scale);
    if (!direct) wide_row.resize(wide);
    for (int y = top; y < bottom; ++y, src += src_pitch) {
      // The first of the block's rows is widened, the others copy it.
      uint32_t* out = direct ? reinterpret_cast<uint32_t*>(dst) : wide_row.data();
      for (int x = 0; x < width; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, src + size_t(x) * 4, 4);
        for (int k = 0; k < scale; ++k) *out++ = pixel;
      }
      if (!direct)
        SDL_ConvertPixels(int(wide), 1, SDL_PIXELFORMAT_RGB888, wide_row.data(), int(wide * 4),
                          surface->format->format, dst, surface->pitch);
      const uint8_t* first = dst;
      dst += surface->pitch;
      const size_t row_bytes = wide * size_t(surface->format->BytesPerPixel);
      for (int k = 1; k < scale; ++k, dst += surface->pitch) std::memcpy(dst, first, row_bytes);
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  const SDL_Rect rows{0, top * scale, width * scale, (bottom - top) * scale};
  SDL_UpdateWindowSurfaceRects(window, &rows, 1);
}

void present(const uint8_t* bgr0, int width, int height, int top, int bottom) {
  if (!window) return;
  last_frame = bgr0;
  show_rows(bgr0, width, height, top, bottom);
  // Showing waits for the display, which may meanwhile have sent events.
  read_due = true;
}

// Shows a picture of the program's own message window in `w`, each pixel
// a scale x scale block.
void show_picture(SDL_Window* w, const plat_message_picture& picture, int factor) {
  SDL_Surface* surface = SDL_GetWindowSurface(w);
  if (!surface || picture.width <= 0 || picture.height <= 0) return;
  const int wide = picture.width * factor;
  std::vector<uint32_t> row(static_cast<size_t>(wide));
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  for (int y = 0; y < picture.height && (y + 1) * factor <= surface->h; ++y) {
    const uint8_t* src = picture.bgr0.data() + size_t(y) * size_t(picture.width) * 4;
    for (int x = 0; x < picture.width; ++x) {
      uint32_t pixel;
      std::memcpy(&pixel, src + size_t(x) * 4, 4);
      for (int k = 0; k < factor; ++k) row[size_t(x * factor + k)] = pixel;
    }
    const int columns = wide < surface->w ? wide : surface->w;
    for (int k = 0; k < factor; ++k) {
      uint8_t* dst = static_cast<uint8_t*>(surface->pixels) + size_t(y * factor + k) * size_t(surface->pitch);
      SDL_ConvertPixels(columns, 1, SDL_PIXELFORMAT_RGB888, row.data(), wide * 4, surface->format->format, dst,
                        surface->pitch);
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  SDL_UpdateWindowSurface(w);
}

// The program's own message window, for when SDL's message box cannot be
// shown (no way to show one on this display): the caption, the text and an
// OK button, drawn by the painter the program registered, shown at the main
// window's scale over it. It ends with OK, Enter, Escape, Space or closing
// it; meanwhile the main window is only repainted. False when it cannot be
// shown either.
bool own_message_window(const char* caption, const char* text) {
  const plat_message_painter paint = plat_message_box_painter();
  plat_message_picture picture;
  if (!paint || !paint(caption, text, false, picture) || picture.width <= 0 || picture.height <= 0 ||
      picture.bgr0.size() < size_t(picture.width) * size_t(picture.height) * 4)
    return false;
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const int factor = window ? scale : 1;
  const int w = picture.width * factor, h = picture.height * factor;
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  if (window) {
    // Over the middle of the main window, its corner on the desktop.
    int mx = 0, my = 0, mw = 0, mh = 0;
    SDL_GetWindowPosition(window, &mx, &my);
    SDL_GetWindowSize(window, &mw, &mh);
    SDL_Rect area{};
    if (usable_area(area)) {
      plat_window_place(mx, my, mw, mh, w, h, x, y);
      if (x + w > area.x + area.w) x = area.x + area.w - w;
      if (y + h > area.y + area.h) y = area.y + area.h - h;
      if (x < area.x) x = area.x;
      if (y < area.y) y = area.y;
    }
  }
  SDL_Window* box = SDL_CreateWindow(caption ? caption : "", x, y, w, h, SDL_WINDOW_SHOWN);
  if (!box) return false;
  if (window) SDL_SetWindowModalFor(box, window);
  SDL_RaiseWindow(box);
  show_picture(box, picture, factor);
  const Uint32 id = SDL_GetWindowID(box);
  const Uint32 main_id = window ? SDL_GetWindowID(window) : 0;
  bool pressed = false;
  auto on_ok = [&](int px, int py) {
    px /= factor;
    py /= factor;
    return px >= picture.ok_x && px < picture.ok_x + picture.ok_width && py >= picture.ok_y &&
           py < picture.ok_y + picture.ok_height;
  };
  auto repaint = [&](bool down) {
    plat_message_picture again;
    if (paint(caption, text, down, again) && again.width == picture.width && again.height == picture.height)
      picture = std::move(again);
    show_picture(box, picture, factor);
  };
  SDL_Event e;
  bool done = false;
  while (!done && SDL_WaitEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        // The program is asked to end: the window ends, and the main loop
        // hears the request too.
        SDL_PushEvent(&e);
        done = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.windowID == id && e.window.event == SDL_WINDOWEVENT_CLOSE) done = true;
        if (e.window.windowID == id && e.window.event == SDL_WINDOWEVENT_EXPOSED) show_picture(box, picture, factor);
        if (main_id && e.window.windowID == main_id && e.window.event == SDL_WINDOWEVENT_EXPOSED && last_frame)
          show_rows(last_frame, frame_w, frame_h, 0, frame_h);
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.windowID == id && e.button.button == SDL_BUTTON_LEFT && on_ok(e.button.x, e.button.y)) {
          pressed = true;
          repaint(true);
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.windowID == id && e.button.button == SDL_BUTTON_LEFT) {
          if (pressed && on_ok(e.button.x, e.button.y)) done = true;
          if (pressed && !done) repaint(false);
          pressed = false;
        }
        break;
      case SDL_KEYDOWN:
        if (e.key.windowID == id) {
          const SDL_Keycode k = e.key.keysym.sym;
          if (k == SDLK_RETURN || k == SDLK_KP_ENTER || k == SDLK_ESCAPE || k == SDLK_SPACE) done = true;
        }
        break;
      default:
        break;
    }
  }
  SDL_DestroyWindow(box);
  return true;
}

void message_box(const char* caption, const char* text) {
  // SDL's box fails where it cannot be shown (no means on this display):
  // then the program's own window says it, so no message is lost.
  const bool shown = !plat_message_box_system_failing() &&
                     SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption, text, window) == 0;
  if (!shown && !own_message_window(caption, text))
    std::fprintf(stderr, "(the message above could not be shown in a window: %s)\n", SDL_GetError());
  // The box may have hidden part of the window.
  if (window && last_frame) show_rows(last_frame, frame_w, frame_h, 0, frame_h);
  read_due = true;
}

void close() {
  timer_stop();
  if (window) SDL_DestroyWindow(window);
  window = nullptr;
  last_frame = nullptr;
  scale = 1;
  wide_row = {};
  x_display = nullptr;
  display_fd = -1;
  SDL_Quit();
}

// Sound output: one device opened at the rate of the sound to play, fed
// through SDL's queue, so no callback thread of ours exists. The audio
// subsystem starts only when a sound is first played.
SDL_AudioDeviceID audio_device = 0;
uint32_t audio_rate = 0;

void audio_close() {
  if (audio_device) SDL_CloseAudioDevice(audio_device);
  audio_device = 0;
  audio_rate = 0;
  if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool audio_play(const int16_t* samples, size_t count, uint32_t rate) {
  if (!samples || count == 0 || rate == 0) return false;
  if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  if (audio_device && audio_rate != rate) {
    SDL_CloseAudioDevice(audio_device);
    audio_device = 0;
  }
  if (!audio_device) {
    SDL_AudioSpec want{};
    want.freq = int(rate);
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    // No allowed changes: SDL converts to what the device takes.
    audio_device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (!audio_device) return false;
    audio_rate = rate;
  }
  SDL_PauseAudioDevice(audio_device, 1);
  SDL_ClearQueuedAudio(audio_device);
  if (SDL_QueueAudio(audio_device, samples, Uint32(count * sizeof(int16_t))) != 0) return false;
  SDL_PauseAudioDevice(audio_device, 0);
  return true;
}

void audio_stop() {
  if (!audio_device) return;
  SDL_PauseAudioDevice(audio_device, 1);
  SDL_ClearQueuedAudio(audio_device);
}

bool audio_playing() {
  return audio_device && SDL_GetAudioDeviceStatus(audio_device) == SDL_AUDIO_PLAYING &&
         SDL_GetQueuedAudioSize(audio_device) > 0;
}
}  // namespace

const plat_window_backend sdl_window_backend = {open, current_scale, timer_start, timer_stop, next_event,
                                                present, message_box, close};
const plat_audio_backend sdl_audio_backend = {audio_play, audio_stop, audio_playing, audio_close};
