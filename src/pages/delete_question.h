// Asking before a stored file is deleted: the lists of the Picture, Sound,
// Light Effect and Project managers put the question on the Information page
// ("Delete NAME? It cannot be undone.", Yes / No) and act on the answer when
// they are shown again. No leaves everything as it was.
#pragma once
#include <cstdint>

struct delete_question {
  char name[32] = {};
  uint16_t list_page = 0;  // the list page the question was asked on
  bool waiting = false;
};

// Asks about `name` for the page `page`, remembering the list page shown.
void delete_ask(delete_question& q, const char* name, uint32_t page, uint16_t list_page);
// Whether an answer has come back for `q` (clears the wait); `yes` tells
// which. A page calls it in its tick (or its full draw, having no tick).
bool delete_answered(delete_question& q, bool& yes);
// Deletes the stored file `name` (nothing when there is none), running the
// store to idle before and after.
void delete_stored(const char* name);
