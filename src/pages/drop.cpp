#include "pages/drop.h"

#include <cstdio>

#include "app/pages.h"
#include "base/text.h"
#include "controller_link/transfer.h"
#include "media/sound_source.h"
#include "pages/information.h"
#include "pages/picture_manager.h"
#include "pages/select_file.h"
#include "pages/sound_manager.h"

namespace {

bool ends_with_ci(const char* text, const char* end) {
  const int n = text_length(text);
  const int m = text_length(end);
  if (n < m) return false;
  for (int i = 0; i < m; ++i) {
    char a = text[n - m + i];
    if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
    if (a != end[i]) return false;
  }
  return true;
}

void show(const char* text, uint32_t return_page) {
  info_show(text);
  info_return_page = return_page;
  current_page = page_information;
}

// The file's name behind its folder.
const char* base_of(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\') base = p + 1;
  return base;
}

}  // namespace

void drop_take(const char* path, uint32_t count) {
  const uint32_t page = current_page;
  // The utility pages answer the page that called them, and a transfer
  // runs on the Main page's tick: neither may be left for a drop.
  switch (page) {
    case page_main:
      if (transfer_active) return;
      break;
    case page_setup:
    case page_project_manager:
    case page_light_effects:
    case page_pictures:
    case page_sounds:
      break;
    default:
      return;
  }
  if (count == 0) return;
  if (!path || !path[0]) {
    show(drop_unreachable_message, page);
    return;
  }
  const bool wav = sound_source_kind_known(path);  // a sound: .wav or .ogg
  const bool bmp = ends_with_ci(path, ".bmp");
  if (!wav && !bmp) {
    show(drop_kinds_message, page);
    return;
  }
  if (text_length(path) >= select_file_path_size) {
    show(drop_too_long_message, page);
    return;
  }
  uint32_t target = page_pictures;
  if (wav) {
    sound_take_dropped(path);
    target = page_sounds;
  } else {
    text_copy(path, select_file_path, select_file_path_size);
    select_file_cancelled = 0;
    picture_file_waiting = 1;
  }
  if (count == 1) {
    current_page = target;
    return;
  }
  // The manager takes the file when it is shown again, after the message.
  char text[info_message_size];
  std::snprintf(text, sizeof text, "%u files were dropped: only the first, %.40s, was taken.", unsigned(count),
                base_of(path));
  show(text, target);
}
