/*
 * Puts a Yes/No delete question on the Information page, reports its answer once, and deletes a
 * stored file by name. delete_ask must come first: it sets the wait that delete_answered clears on
 * its first call.
 */
#include "pages/delete_question.h"

#include "app/pages.h"
#include "base/text.h"
#include "pages/information.h"
#include "storage/fs.h"

void delete_ask(delete_question& q, const char* name, uint32_t page, uint16_t list_page) {
  text_copy(name, q.name, sizeof q.name);
  q.list_page = list_page;
  q.waiting = true;
  char text[info_message_size] = "Delete ";
  text_append(q.name, text);
  text_append("? It cannot be undone.", text);
  info_show(text);
  info_add_yes();
  info_add_no();
  info_return_page = page;
  current_page = page_information;
}

bool delete_answered(delete_question& q, bool& yes) {
  if (!q.waiting) return false;
  q.waiting = false;
  // Only the Yes bit counts, so any other way of leaving the Information page reads as No.
  yes = (info_buttons & info_clicked_yes) != 0;
  return true;
}

void delete_stored(const char* name) {
  fs_run();
  const int16_t index = fs_find(name);
  if (index >= 0) {
    fs_delete(index);
    fs_run();
  }
}
