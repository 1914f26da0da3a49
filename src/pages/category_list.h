// The managers' lists of the stored files of one category (pictures,
// sounds, light effects): the names in store order, a page of rows at a
// time, turned by the list's arrows, the wheel and Page Up / Page Down.
#pragma once
#include <cstdint>

#include "storage/fs.h"

// Whether a list of `count` files shown `rows` at a time has a page after
// page `page` (0 the first).
inline bool category_list_has_next(uint32_t count, int rows, uint16_t page) {
  return count > uint32_t(rows) * (uint32_t(page) + 1);
}

// Page `page` of the stored files of `category` into `rows` (each with its
// `used` mark and its `name` of fs_name_size bytes); rows past the last file
// are not used and have no name. Returns how many files the category has.
template <typename Row, int rows_per_page>
uint16_t category_list_read(const char* category, uint16_t page, Row (&rows)[rows_per_page]) {
  int16_t found[fs_max_files];
  const int count = fs_find_category(category, found, fs_max_files);
  const int skip = rows_per_page * page;
  for (int r = 0; r < rows_per_page; ++r) {
    rows[r].used = skip + r < count;
    rows[r].name[0] = 0;
    if (rows[r].used) fs_field(found[skip + r], 0, rows[r].name);
  }
  return uint16_t(count);
}

// Turns the list to the next page (`step` 1) or the one before (-1) when
// there is one, and then calls `show`, the manager's reading and drawing of
// the list; nothing happens at either end.
void category_list_turn(uint16_t& page, int step, uint32_t count, int rows, void (*show)());
