#include "pages/drop.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/pages.h"
#include "base/text.h"
#include "controller_link/transfer.h"
#include "media/picture.h"
#include "media/picture_decode.h"
#include "media/sound_source.h"
#include "pages/information.h"
#include "pages/picture_manager.h"
#include "pages/select_file.h"
#include "pages/sound_manager.h"
#include "storage/fs.h"

// Each message is shown whole on the Information page.
static_assert(std::char_traits<char>::length(drop_kinds_message) < info_message_size);
static_assert(std::char_traits<char>::length(drop_unreachable_message) < info_message_size);
static_assert(std::char_traits<char>::length(drop_too_long_message) < info_message_size);

namespace {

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

// Whether the Information page shows `text` whole: lines of at most 35
// characters, each broken at its last space.
bool fits_information(const char* text) {
  const int line_limit = info_line_size - 1;
  int start = 0, last_space = -1, lines = 0, i = 0;
  for (; text[i]; ++i) {
    if (i >= info_message_size - 1) return false;
    if (text[i] == ' ') last_space = i;
    if (i - start + 1 < line_limit + 1) continue;
    if (last_space < 0) return false;
    if (++lines == info_line_count) return false;
    start = last_space;
    last_space = -1;
  }
  return true;
}

// The brief reason for the message after a drop.
const char* brief(uint8_t result) {
  switch (result) {
    case picture_unreadable:
    case picture_bad_width:
    case picture_bad_height:
    case picture_bad_depth: return "not a picture";
    case picture_damaged:
    case picture_offset_outside:
    case picture_offset_in_header: return "damaged";
    case picture_too_large: return "too large";
    case picture_no_memory: return "no memory";
    case picture_name_in_use: return "name in use";
    case picture_cannot_open: return "cannot open";
    case picture_store_full: return "storage full";
    default: return "not stored";
  }
}

// Several pictures at once: each stored by Fill, no preview, then one
// message.
void take_pictures(const char* const* paths, uint32_t count) {
  constexpr int name_room = 24;
  static char names[64][name_room];
  static const char* reasons[64];
  static const char* name_list[64];
  uint32_t stored = 0, refused = 0, dropped = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const char* path = paths[i] ? paths[i] : "";
    const char* reason = nullptr;
    ++dropped;
    if (!path[0]) {
      reason = "cannot be reached";
    } else if (text_length(path) >= select_file_path_size) {
      reason = "path too long";
    } else if (!picture_is_picture_file(path)) {
      reason = "not a picture";
    } else {
      char name[fs_name_size];
      picture_name_of(path, name);
      fs_run();
      const uint8_t r = fs_find(name) >= 0 ? uint8_t(picture_name_in_use) : picture_import_file(path, name, picture_fill);
      if (r == picture_stored)
        ++stored;
      else
        reason = brief(r);
    }
    if (!reason) continue;
    if (refused < 64) {
      // The name as the user knows it, cut with a mark where it is long.
      const char* base = path[0] ? base_of(path) : "(unnamed)";
      if (text_length(base) < name_room - 1) {
        text_copy(base, names[refused], name_room);
      } else {
        std::snprintf(names[refused], name_room, "%.*s...", name_room - 4, base);
      }
      reasons[refused] = reason;
      name_list[refused] = names[refused];
    }
    ++refused;
  }
  char text[info_message_size];
  drop_summary(stored, dropped, name_list, reasons, refused, text, sizeof text);
  // The list shows the new pictures when the message is dismissed.
  picture_list_page = 0;
  show(text, page_pictures);
}

}  // namespace

void drop_summary(uint32_t stored, uint32_t dropped, const char* const* names, const char* const* reasons,
                  uint32_t refused, char* out, int size) {
  // Longer than any message, so a candidate is cut by the check below, not
  // by its buffer.
  char text[128];
  if (refused == 0) {
    std::snprintf(out, size_t(size), "Stored all %u pictures.", unsigned(dropped));
    return;
  }
  std::snprintf(text, sizeof text, "Stored %u of %u files. Refused:", unsigned(stored), unsigned(dropped));
  uint32_t listed = 0;
  const uint32_t known = refused < 64 ? refused : 64;
  for (; listed < known; ++listed) {
    char candidate[320];
    std::snprintf(candidate, sizeof candidate, "%s%s %s (%s)%s", text, listed ? "," : "", names[listed],
                  reasons[listed], listed + 1 == refused ? "." : "");
    // Room must stay for the count of those left out.
    char with_rest[360];
    if (listed + 1 < refused)
      std::snprintf(with_rest, sizeof with_rest, "%s and %u more.", candidate, unsigned(refused - listed - 1));
    else
      std::snprintf(with_rest, sizeof with_rest, "%s", candidate);
    if (!fits_information(with_rest)) break;
    text_copy(candidate, text, sizeof text);
  }
  if (listed < refused) {
    char tail[160];
    std::snprintf(tail, sizeof tail, "%s %s%u %s.", text, listed ? "and " : "", unsigned(refused - listed),
                  listed ? "more" : (refused - listed == 1 ? "file" : "files"));
    text_copy(tail, text, sizeof text);
  }
  text_copy(text, out, size);
}

void drop_take(const char* const* paths, uint32_t count) {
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
  if (count == 0 || !paths) return;
  const char* path = paths[0] ? paths[0] : "";
  const bool wav = path[0] && sound_source_kind_known(path);  // a sound: .wav or .ogg
  // Several files that are not led by a recording: every picture among them.
  if (count > 1 && !wav) {
    for (uint32_t i = 0; i < count; ++i)
      if (paths[i] && paths[i][0] && picture_is_picture_file(paths[i])) {
        take_pictures(paths, count);
        return;
      }
  }
  if (!path[0]) {
    show(drop_unreachable_message, page);
    return;
  }
  const bool picture = picture_is_picture_file(path);
  if (!wav && !picture) {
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
