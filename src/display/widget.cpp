// Picture buttons and text fields. Records come from the page's layout file
// in the store; every read of that file is bounded by the file's own data so
// a short or damaged layout leaves the widget as it was instead of reading
// past the file.
#include "display/widget.h"

#include "base/input.h"
#include "base/le.h"
#include "display/gfx.h"
#include "storage/fs.h"
#include "storage/storage.h"

button_rec button_pool[button_pool_size];
field_rec field_pool[field_pool_size];
int button_last_used = button_pool_size - 1;
int field_last_used = field_pool_size - 1;
char layout_name[32];

namespace {

// Where a layout file's data lies in the image, and how long it is.
struct layout_span {
  uint32_t start = 0;   // image address of the first data byte
  uint32_t length = 0;  // data bytes (the file's length without its header)
};

bool find_span(const char* name, layout_span* span) {
  int16_t index = fs_find(name);
  if (index < 0 || index >= int16_t(fs_header.file_count)) return false;
  uint32_t first = fs_first_block(index);
  uint32_t length = fs_length(index);
  uint32_t offset = fs_data_offset(index);
  if (first >= storage_block_count || length < offset) return false;
  uint64_t start = uint64_t(first) * storage_block_size + offset;
  uint64_t data = length - offset;
  if (start + data > storage_size) return false;
  span->start = uint32_t(start);
  span->length = uint32_t(data);
  return true;
}

// Reads `count` data bytes at `offset` if they all lie inside the file.
bool read_span(const layout_span& span, uint64_t offset, void* out, uint32_t count) {
  if (offset > span.length || count > span.length - offset) return false;
  storage_read_bytes(span.start + uint32_t(offset), out, count);
  return true;
}

bool read_u32(const layout_span& span, uint64_t offset, uint32_t* value) {
  uint8_t b[4];
  if (!read_span(span, offset, b, 4)) return false;
  *value = le32(b);
  return true;
}

bool read_u16(const layout_span& span, uint64_t offset, uint16_t* value) {
  uint8_t b[2];
  if (!read_span(span, offset, b, 2)) return false;
  *value = le16(b);
  return true;
}

// The record n of a table whose offset is stored at `table_slot` (4 or 8).
bool read_record(uint32_t table_slot, int n, uint32_t size, uint8_t* out) {
  if (n < 0) return false;
  layout_span span;
  if (!find_span(layout_name, &span)) return false;
  uint32_t table = 0;
  if (!read_u32(span, table_slot, &table)) return false;
  uint64_t at = uint64_t(table) + 2 + uint64_t(size) * uint32_t(n);
  return read_span(span, at, out, size);
}

const char* source_name(uint8_t source) {
  switch (source) {
    case 0: return layout_name;
    case 1: return "QA Common";
    case 2: return "QA Buttons";
    default: return nullptr;
  }
}

// Finds picture `picture` of a file: the offset of its body and its size,
// all checked against the file's data.
bool find_picture(const layout_span& span, uint16_t picture, uint32_t* body, uint16_t* width,
                  uint16_t* height) {
  uint32_t table = 0;
  uint16_t count = 0;
  if (!read_u32(span, 0, &table) || !read_u16(span, table, &count)) return false;
  if (uint32_t(picture) + 1 > count) return false;
  uint32_t at = 0;
  if (!read_u32(span, uint64_t(table) + 2 + 4u * picture, &at)) return false;
  if (!read_u16(span, at, width) || !read_u16(span, uint64_t(at) + 2, height)) return false;
  uint64_t pixels = uint64_t(*width) * *height * 2;
  if (uint64_t(at) + 4 + pixels > span.length) return false;
  *body = at + 4;
  return true;
}

}  // namespace

void layout_use(const char* name) {
  size_t i = 0;
  if (name) {
    for (; i < sizeof(layout_name) - 1 && name[i]; ++i) layout_name[i] = name[i];
  }
  layout_name[i] = 0;
}

int layout_button(button_rec* slot, int n) {
  uint8_t r[button_record_size];
  if (!slot || !read_record(4, n, button_record_size, r)) return 0;
  slot->x = le16(r);
  slot->y = le16(r + 2);
  slot->width = le16(r + 4);
  slot->height = le16(r + 6);
  slot->source = r[8];
  slot->picture = le16(r + 9);
  return 1;
}

int layout_field(field_rec* slot, int n) {
  uint8_t r[field_record_size];
  if (!slot || !read_record(8, n, field_record_size, r)) return 0;
  slot->x = le16(r);
  slot->y = le16(r + 2);
  slot->width = le16(r + 4);
  slot->height = le16(r + 6);
  slot->font = r[8];
  slot->reserved = r[9];
  slot->flags = le16(r + 10);
  slot->text_colour = le16(r + 12);
  slot->back_colour = le16(r + 14);
  return 1;
}

void layout_load_page(int button_count, int field_count) {
  if (button_count > button_pool_size) button_count = button_pool_size;
  if (field_count > field_pool_size) field_count = field_pool_size;
  for (int n = 0; n < button_count; ++n) layout_button(&button_pool[n], n);
  for (int n = 0; n < field_count; ++n) layout_field(&field_pool[n], n);
  // A page with no records of a kind starts its own widgets at slot 0.
  button_last_used = button_count > 0 ? button_count - 1 : button_pool_size - 1;
  field_last_used = field_count > 0 ? field_count - 1 : field_pool_size - 1;
}

button_rec* widget_new_button() {
  button_last_used = button_last_used + 1 >= button_pool_size ? 0 : button_last_used + 1;
  if (button_last_used < 0) button_last_used = 0;
  return &button_pool[button_last_used];
}

field_rec* widget_new_field() {
  field_last_used = field_last_used + 1 >= field_pool_size ? 0 : field_last_used + 1;
  if (field_last_used < 0) field_last_used = 0;
  return &field_pool[field_last_used];
}

int layout_picture_count(const char* file_name) {
  layout_span span;
  if (!file_name || !find_span(file_name, &span)) return -1;
  uint32_t table = 0;
  uint16_t count = 0;
  if (!read_u32(span, 0, &table) || !read_u16(span, table, &count)) return -1;
  return count;
}

int widget_draw_button(const button_rec* button) {
  if (!button) return 0;
  const char* name = source_name(button->source);
  if (!name) return 0;
  layout_span span;
  if (!find_span(name, &span)) return 0;
  uint32_t body = 0;
  uint16_t width = 0, height = 0;
  if (!find_picture(span, button->picture, &body, &width, &height)) return 0;
  // The body's size was checked against the file: only this picture is read.
  // Its clear pixels (rounded corners) show what lies under the button.
  gfx_picture_body(span.start + body - 4, 4 + uint32_t(width) * height * 2, button->x, button->y,
                   true);
  return 1;
}

void widget_fill_field(const button_rec* button) {
  if (!button) return;
  draw_colour = 0xFFFF;
  gfx_fill(button->x, button->y, button->width, button->height);
}

void widget_fill_field(const field_rec* field) {
  if (!field) return;
  draw_colour = 0xFFFF;
  gfx_fill(field->x, field->y, field->width, field->height);
}

void widget_draw_field(const field_rec* field, const char* text) {
  if (!field) return;
  if (!(field->flags & field_transparent)) {
    draw_colour = field->back_colour;
    gfx_fill(field->x, field->y, field->width, field->height);
  }
  draw_colour = field->text_colour;
  gfx_text(field->font, field->x, field->y, text ? text : "", field->width,
           field->flags & field_centred);
}

int widget_hit(const button_rec* button) {
  if (!button) return 0;
  return mouse_x >= button->x && mouse_x < uint32_t(button->x) + button->width &&
         mouse_y >= button->y && mouse_y < uint32_t(button->y) + button->height;
}

int widget_hit(const field_rec* field) {
  if (!field) return 0;
  return mouse_x >= field->x && mouse_x < uint32_t(field->x) + field->width &&
         mouse_y >= field->y && mouse_y < uint32_t(field->y) + field->height;
}

void widget_reset() {
  for (auto& b : button_pool) b = button_rec{};
  for (auto& f : field_pool) f = field_rec{};
  button_last_used = button_pool_size - 1;
  field_last_used = field_pool_size - 1;
  layout_name[0] = 0;
}
