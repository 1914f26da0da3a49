// The desktop backend: an SDL2 window showing the frame, a 10 ms timer, the
// mouse and keys, and modal message boxes.
#include <SDL.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "platform/backend.h"
#include "platform/sdl/sdl_keys.h"

namespace {
SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
SDL_TimerID timer_id = 0;
Uint32 timer_event_type = 0;
// Like the window timer, at most one tick waits in the queue at a time.
std::atomic<bool> timer_queued{false};
int frame_w = 0;
int frame_h = 0;

Uint32 on_timer(Uint32 interval, void*) {
  bool expected = false;
  if (timer_queued.compare_exchange_strong(expected, true)) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = timer_event_type;
    SDL_PushEvent(&e);
  }
  return interval;
}

bool open(const char* title, int width, int height, std::string& error) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
    error = SDL_GetError();
    return false;
  }
  // With no display SDL falls back to drivers that show nothing; unless the
  // user asked for one of them, that is no window at all.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy")) && !(asked && *asked)) {
    error = "no display found (SDL chose the '" + std::string(driver) + "' video driver)";
    SDL_Quit();
    return false;
  }
  window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                            SDL_WINDOW_SHOWN);
  if (!window) {
    error = SDL_GetError();
    SDL_Quit();
    return false;
  }
  renderer = SDL_CreateRenderer(window, -1, 0);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) {
    error = SDL_GetError();
    SDL_DestroyWindow(window);
    window = nullptr;
    SDL_Quit();
    return false;
  }
  // Bytes blue, green, red, 0 in memory: ARGB8888 on a little-endian host.
  texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width,
                              height);
  frame_w = width;
  frame_h = height;
  timer_event_type = SDL_RegisterEvents(1);
  return true;
}

void timer_start(uint32_t interval_ms) {
  if (!timer_id) timer_id = SDL_AddTimer(interval_ms, on_timer, nullptr);
}

void timer_stop() {
  if (timer_id) SDL_RemoveTimer(timer_id);
  timer_id = 0;
}

int button_of(Uint8 b) { return b == SDL_BUTTON_RIGHT ? 1 : 0; }

bool next_event(plat_event& out) {
  SDL_Event e;
  while (window && SDL_WaitEvent(&e)) {
    out = plat_event{};
    if (e.type == timer_event_type) {
      timer_queued = false;
      out.kind = plat_event_kind::timer;
      return true;
    }
    switch (e.type) {
      case SDL_QUIT:
        out.kind = plat_event_kind::close;
        return true;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT) break;
        out.kind = e.type == SDL_MOUSEBUTTONDOWN ? plat_event_kind::mouse_down : plat_event_kind::mouse_up;
        out.button = button_of(e.button.button);
        out.x = e.button.x;
        out.y = e.button.y;
        return true;
      case SDL_MOUSEMOTION:
        out.kind = plat_event_kind::mouse_move;
        out.x = e.motion.x;
        out.y = e.motion.y;
        return true;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const uint32_t vk = sdl_key_to_vk(e.key.keysym.sym);
        if (!vk) break;
        out.kind = e.type == SDL_KEYDOWN ? plat_event_kind::key_down : plat_event_kind::key_up;
        out.vk = vk;
        return true;
      }
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
          out.kind = plat_event_kind::paint;
          return true;
        }
        break;
      default:
        break;
    }
  }
  return false;
}

void present(const uint8_t* bgr0, int width, int height, int top, int bottom) {
  if (!texture) return;
  if (top < 0) top = 0;
  if (bottom > height) bottom = height;
  if (top < bottom) {
    SDL_Rect rows{0, top, width, bottom - top};
    SDL_UpdateTexture(texture, &rows, bgr0 + size_t(top) * size_t(width) * 4, width * 4);
  }
  SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  SDL_RenderPresent(renderer);
}

void message_box(const char* caption, const char* text) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption, text, window);
  // The box may have hidden part of the window.
  SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  SDL_RenderPresent(renderer);
}

void close() {
  timer_stop();
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  texture = nullptr;
  renderer = nullptr;
  window = nullptr;
  SDL_Quit();
}
}  // namespace

const plat_window_backend sdl_window_backend = {open, timer_start, timer_stop, next_event,
                                                present, message_box, close};
