// The page table and the dispatcher the tick calls: fifteen pages, each with
// init, tick, click and draw(full) and a ready flag.
#pragma once
#include <cstdint>

enum : uint32_t {
  page_main = 1,
  page_new_project = 2,
  page_edit_page = 3,
  page_edit_program = 4,
  page_keyboard = 5,
  page_information = 6,
  page_select_text = 7,
  page_select_button = 8,
  page_numeric = 9,
  page_setup = 10,
  page_project_manager = 11,
  page_light_effects = 12,
  page_pictures = 13,
  page_sounds = 14,
  page_select_file = 15,
  page_count = 15,
};

struct page_ops {
  void (*init)() = nullptr;
  void (*tick)() = nullptr;  // nullptr for pages without a tick
  void (*click)() = nullptr;
  void (*draw)(int full) = nullptr;
  bool* ready = nullptr;  // set by init, never cleared
  // Pages that answer Escape and Enter without a keyboard of their own: the
  // characters typed while the page is shown, one at a time, before its
  // tick. The queue is emptied when such a page is entered, so keys typed
  // on an earlier page never reach it. The keyboards read the queue in
  // their tick instead.
  void (*key)(uint8_t code) = nullptr;
};

extern uint32_t current_page;
extern uint32_t drawn_page;

// The pages layer registers its operations; ids without a page stay empty
// and draw nothing.
void page_register(uint32_t id, const page_ops& ops);
const page_ops& page_lookup(uint32_t id);
// op 0: draw a newly current page in full, else init-if-needed, the typed
// keys (pages with a key operation) and tick;
// op 1: click.
void page_dispatch(int op);
// Clears every ready flag, current_page 1, drawn_page 0 (start-up and tests).
void pages_reset();
