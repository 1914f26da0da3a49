#include "app/pages.h"

#include "base/input.h"

uint32_t current_page = page_main;
uint32_t drawn_page = 0;

namespace {
page_ops table[page_count + 1];
const page_ops empty_page{};
}  // namespace

void page_register(uint32_t id, const page_ops& ops) {
  if (id >= 1 && id <= page_count) table[id] = ops;
}

const page_ops& page_lookup(uint32_t id) {
  if (id < 1 || id > page_count) return empty_page;
  return table[id];
}

void page_dispatch(int op) {
  const uint32_t id = current_page;
  if (id < 1 || id > page_count) return;
  const page_ops& page = table[id];
  if (op == 0) {
    if (id != drawn_page) {
      // A page that became current is drawn in full; it ticks from the next tick on.
      drawn_page = id;
      if (page.key) key_count = 0;
      if (page.draw) page.draw(1);
      return;
    }
    if (page.ready && !*page.ready && page.init) page.init();
    if (page.key && key_count > 0) {
      const int count = key_count < key_queue_size ? key_count : key_queue_size;
      uint8_t codes[key_queue_size];
      for (int i = 0; i < count; ++i) codes[i] = key_queue[i];
      key_count = 0;
      // A key that leaves the page ends it: the rest were typed for it alone.
      for (int i = 0; i < count && current_page == id; ++i) page.key(codes[i]);
      if (current_page != id) return;
    }
    if (page.tick) page.tick();
  } else if (op == 1) {
    if (page.click) page.click();
  }
}

void pages_reset() {
  for (page_ops& p : table)
    if (p.ready) *p.ready = false;
  current_page = page_main;
  drawn_page = 0;
}
