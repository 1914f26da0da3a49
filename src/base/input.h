// Mouse and key state: written by the window message handling, read by the
// pages' click and tick operations (and by the widget hit test, which sits
// below the application layer and so finds the state here).
#pragma once
#include <cstdint>

// mouse_scrolled: the wheel turned, or Page Up / Page Down was pressed, with
// the pointer at mouse_x, mouse_y; mouse_wheel says how far.
enum : uint32_t { mouse_pressed = 0, mouse_released = 1, mouse_moved = 2, mouse_scrolled = 3 };

// The event the pages are handed (set when the tick takes it from the queue).
extern uint32_t mouse_event;   // mouse_pressed / mouse_released / mouse_moved / mouse_scrolled
extern uint8_t mouse_button;   // 0 left, 1 right; set on a press only
extern uint32_t mouse_x;       // 0..799
extern uint32_t mouse_y;       // 0..599
extern bool mouse_pending;     // an event waits in the queue
// Steps of a mouse_scrolled event: positive towards the start of a list (the
// wheel turned away from the user, Page Up), negative towards its end.
extern int32_t mouse_wheel;

// Virtual-key codes of Page Up and Page Down: they scroll the list under the
// pointer one step, as the wheel does, and type nothing.
constexpr uint32_t vk_page_up = 33;
constexpr uint32_t vk_page_down = 34;

// Mouse events wait in arrival order and the tick hands the pages one at a
// time, so a press whose release (or first move) comes within the same
// 10 ms is not lost. A move that follows a move replaces it: only where the
// pointer ended up matters. A full queue makes room by dropping its oldest
// move; presses and releases are never dropped while a move can go instead.
constexpr int mouse_queue_size = 64;

constexpr int key_queue_size = 16;
extern int16_t key_count;
extern uint8_t key_queue[key_queue_size];
extern bool shift_held;

// Window-message side: each call queues one event.
void input_mouse_press(int button, int32_t x, int32_t y);
void input_mouse_release(int button);
void input_mouse_move(int32_t x, int32_t y);
// The wheel turned `steps` notches (positive away from the user) with the
// pointer at x, y; a position outside the frame (negative) means where the
// pointer was last seen. A turn of 0 queues nothing.
void input_mouse_wheel(int32_t x, int32_t y, int32_t steps);
// Tick side: takes the oldest waiting event into mouse_event, mouse_button,
// mouse_x and mouse_y (a release keeps the position, only a press sets the
// button) and, for a scroll, mouse_wheel; false when none waits.
bool input_mouse_take();
// How many events wait.
int input_mouse_waiting();
void input_key_down(uint32_t vk);
void input_key_up(uint32_t vk);

// Translation of one virtual-key code with the current shift state; -1 for
// keys that queue nothing (shift itself).
int input_translate_key(uint32_t vk, bool shift);

void input_reset();
