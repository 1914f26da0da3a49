/*
 * Moves a manager's list to the next or previous page within its bounds, then redraws it through
 * the callback.
 */
#include "pages/category_list.h"

void category_list_turn(uint16_t& page, int step, uint32_t count, int rows, void (*show)()) {
  if (step > 0) {
    if (!category_list_has_next(count, rows, page)) return;
    ++page;
  } else {
    if (page == 0) return;
    --page;
  }
  if (show) show();
}
