// The shipped layout pack drawn the way each page draws it: its layout
// records in the page's own order, with the rectangles, rows and texts the
// page makes itself at their fixed places. Every pixel remembers what drew it
// last, so the checks can tell:
// - a button the user can press is inside the frame, shows no picture
//   larger than the place it can be pressed, and is still visible at the end
//   (its pixels come from its own picture, or from its own caption or
//   content), not covered by something drawn later;
// - a text that must stay readable keeps all of its ink;
// - marks that change (strips, a path, message lines) are wiped by what the
//   page redraws before it draws them anew, so old ones never stay.
// The page code itself is not used: the order is the pages' fixed order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/le.h"
#include "display/gfx.h"
#include "display/widget.h"
#include "storage/fs.h"
#include "storage/storage.h"
#include "support/build_paths.h"

namespace {

const char* const pack[] = {
    "QA MainPage",        "QA NewProject",       "QA EditPage",
    "QA EditProgram",     "QA PageKeyboardAlphaNumeric",
    "QA PageInformation", "QA PageSelectText",   "QA PageSelectButton",
    "QA PageKeyboardNumeric", "QA PageSetup",    "QA ProjectManager",
    "QA LightEffectManager", "QA PictureManager", "QA SoundManager",
    "QA SelectFile",      "QA Common",           "QA Buttons",
};

std::vector<uint8_t> read_host_file(const std::string& path) {
  std::vector<uint8_t> out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return out;
}

void import_pack() {
  storage_reset();
  storage_format();
  fs_run();
  for (const char* name : pack) {
    const auto bytes = read_host_file(std::string(qa_resource_dir) + "/" + name + ".rsc");
    ASSERT_FALSE(bytes.empty()) << name << ".rsc was not built";
    ASSERT_EQ(fs_create(uint32_t(bytes.size())), fs_ok);
    fs_run();
    for (size_t at = 0; at < bytes.size(); at += 256) {
      ASSERT_EQ(fs_append(&bytes[at], uint32_t(std::min<size_t>(256, bytes.size() - at))), fs_ok);
      fs_run();
    }
    fs_run();
  }
}

// Width and height of picture `picture` of a stored layout or picture file;
// 0, 0 when it has none.
std::pair<int, int> picture_size(const char* file, uint16_t picture) {
  const int16_t i = fs_find(file);
  if (i < 0) return {0, 0};
  const uint32_t d = fs_data_offset(i);
  uint8_t b[4];
  fs_read(i, d, b, 4);
  const uint32_t table = le32(b);
  fs_read(i, d + table, b, 2);
  if (picture >= le16(b)) return {0, 0};
  fs_read(i, d + table + 2 + 4u * picture, b, 4);
  const uint32_t at = le32(b);
  fs_read(i, d + at, b, 4);
  return {le16(b), le16(b + 2)};
}

struct rect {
  int x = 0, y = 0, w = 0, h = 0;
};

uint32_t rgb(uint16_t word) {
  uint8_t c[3];
  gfx_expand(word, c);
  return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
}

constexpr int page_white = -1;
constexpr int stale = -2;

// One thing the page draws.
struct item {
  std::string what;
  std::string key;          // the same key drawn again is the same thing redrawn
  bool pressable = false;
  bool keep_text = false;   // all of its ink must stay visible
  int belongs_to = -1;      // a caption or content drawn on this item
  bool overhang_ok = false; // its picture may reach beyond its record
  rect hit;                 // where it can be pressed
  rect drawn;               // the picture's place (buttons)
  std::vector<std::pair<int, int>> ink;  // text pixels
  uint32_t ink_rgb = 0;                  // and their colour
};

// Draws into a frame of owners instead of colours.
class painter {
 public:
  explicit painter(const char* layout) : layout_(layout) {
    layout_use(layout);
    for (auto& row : owner_)
      for (int& o : row) o = page_white;
    for (auto& row : colour_)
      for (uint32_t& c : row) c = 0xFFFFFF;
  }

  // Layout button record n, drawn with its picture.
  int button(int n, const std::string& what, bool pressable = false) {
    button_rec b;
    layout_use(layout_.c_str());
    EXPECT_EQ(layout_button(&b, n), 1) << layout_ << " has no button " << n;
    return picture_button(b, what + " (button " + std::to_string(n) + ")", pressable, "button " + std::to_string(n));
  }
  // A picture button the page makes itself.
  int made_button(int x, int y, int w, int h, uint8_t source, uint16_t picture, const std::string& what,
                  bool pressable = true) {
    button_rec b;
    b.x = uint16_t(x);
    b.y = uint16_t(y);
    b.width = uint16_t(w);
    b.height = uint16_t(h);
    b.source = source;
    b.picture = picture;
    return picture_button(b, what, pressable,
                          "made " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(source) + "," +
                              std::to_string(picture));
  }
  // Layout text-field record n with `text`: its background unless
  // transparent, then the text.
  int field(int n, const char* text, const std::string& what, int belongs_to = -1, bool keep_text = true) {
    field_rec f;
    layout_use(layout_.c_str());
    EXPECT_EQ(layout_field(&f, n), 1) << layout_ << " has no field " << n;
    return made_field(f, text, what + " (field " + std::to_string(n) + ")", belongs_to, keep_text,
                      "field " + std::to_string(n));
  }
  int made_field(const field_rec& f, const char* text, const std::string& what, int belongs_to = -1,
                 bool keep_text = true, std::string key = "") {
    item it;
    it.what = what;
    it.key = key.empty() ? "made field " + std::to_string(f.x) + "," + std::to_string(f.y) : key;
    it.belongs_to = belongs_to;
    it.keep_text = keep_text;
    it.hit = {f.x, f.y, f.width, f.height};
    const int id = add(it);
    if (!(f.flags & field_transparent)) paint({f.x, f.y, f.width, f.height}, id, rgb(f.back_colour));
    ink(id, f.font, f.x, f.y, text, f.width, f.flags & field_centred, f.text_colour);
    return id;
  }
  // A text the page writes with gfx_text.
  int text(int font, int x, int y, const char* text, int width, bool centred, const std::string& what,
           int belongs_to = -1, bool keep_text = true, uint16_t colour = 0) {
    item it;
    it.what = what;
    it.key = "text " + std::to_string(font) + "," + std::to_string(x) + "," + std::to_string(y);
    it.belongs_to = belongs_to;
    it.keep_text = keep_text;
    const int id = add(it);
    ink(id, font, x, y, text, width, centred, colour);
    return id;
  }
  // A filled rectangle (the page's own blanking, strips, bars).
  int fill(int x, int y, int w, int h, const std::string& what, int belongs_to = -1, uint16_t colour = 0xFFFF) {
    item it;
    it.what = what;
    it.key = "fill " + what;
    it.belongs_to = belongs_to;
    const int id = add(it);
    paint({x, y, w, h}, id, rgb(colour));
    return id;
  }
  // Earlier drawings whose description begins with `what` are replaced by
  // what comes next (a new message's lines).
  void retire(const std::string& what) {
    for (item& it : items_)
      if (it.what.rfind(what, 0) == 0) it.pressable = it.keep_text = false;
  }
  // Layout button n is no longer shown (the page blanked it).
  void withdraw(int n) {
    for (item& it : items_)
      if (it.key == "button " + std::to_string(n)) it.pressable = false;
  }
  // The field's rectangle blanked white (widget_fill_field).
  void blank_button(int n, const char* what) {
    button_rec b;
    layout_use(layout_.c_str());
    layout_button(&b, n);
    fill(b.x, b.y, b.width, b.height, what);
  }
  rect record(int n) {
    button_rec b;
    layout_use(layout_.c_str());
    layout_button(&b, n);
    return {b.x, b.y, b.width, b.height};
  }
  field_rec field_record(int n) {
    field_rec f;
    layout_use(layout_.c_str());
    layout_field(&f, n);
    return f;
  }
  void allow_overhang(int id) { items_[id].overhang_ok = true; }

  // Old marks in `r`: what the page redraws next must paint over them.
  void mark_stale(rect r) { paint(r, stale, 0x123456); }
  void expect_wiped(rect r, const std::string& what) {
    int left = 0;
    for (int y = r.y; y < r.y + r.h && y < frame_height; ++y)
      for (int x = r.x; x < r.x + r.w && x < frame_width; ++x)
        if (owner_[y][x] == stale) ++left;
    EXPECT_EQ(left, 0) << layout_ << ": " << what << " stays on the screen (" << left << " pixels not redrawn)";
  }

  // The final checks.
  void expect_all_visible() {
    for (int id = 0; id < int(items_.size()); ++id) {
      const item& it = items_[id];
      if (it.pressable) expect_pressable(id);
      if (it.keep_text) expect_ink(id);
    }
  }

 private:
  int add(const item& it) {
    // Drawn again, a thing is checked as it is now; its earlier drawing is
    // not a thing of its own.
    for (item& old : items_)
      if (old.key == it.key) {
        old.pressable = false;
        old.keep_text = false;
      }
    items_.push_back(it);
    return int(items_.size()) - 1;
  }
  void paint(rect r, int id, uint32_t colour) {
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x)
        if (x >= 0 && y >= 0 && x < frame_width && y < frame_height) {
          owner_[y][x] = id;
          colour_[y][x] = colour;
        }
  }
  int picture_button(const button_rec& b, const std::string& what, bool pressable, const std::string& key) {
    static const char* const sources[] = {nullptr, "QA Common", "QA Buttons"};
    const char* file = b.source == 0 ? layout_.c_str() : (b.source < 3 ? sources[b.source] : "");
    const auto [w, h] = picture_size(file, b.picture);
    item it;
    it.what = what;
    it.key = key;
    it.pressable = pressable;
    it.hit = {b.x, b.y, b.width, b.height};
    it.drawn = {b.x, b.y, w, h};
    EXPECT_GT(w * h, 0) << layout_ << ": " << what << " has no picture to draw";
    const int id = add(it);
    // Its colours as the program draws it.
    gfx_reset();
    layout_use(layout_.c_str());
    widget_draw_button(&b);
    for (int y = b.y; y < b.y + h && y < frame_height; ++y)
      for (int x = b.x; x < b.x + w && x < frame_width; ++x) {
        owner_[y][x] = id;
        colour_[y][x] = gfx_rgb_at(x, y);
      }
    return id;
  }
  // The text's ink, as the program's own fonts draw it.
  void ink(int id, int font, int x, int y, const char* text, int width, bool centred, uint16_t colour) {
    gfx_reset();
    draw_colour = 0;
    gfx_text(font, uint16_t(x), uint16_t(y), text, uint16_t(width), centred ? field_centred : 0);
    const int rows = gfx_font_height(font);
    items_[id].ink_rgb = rgb(colour);
    for (int yy = y; yy < y + rows && yy < frame_height; ++yy)
      for (int xx = 0; xx < frame_width; ++xx)
        if (gfx_rgb_at(xx, yy) == 0) {
          owner_[yy][xx] = id;
          colour_[yy][xx] = rgb(colour);
          items_[id].ink.push_back({xx, yy});
        }
  }
  // Its own pixel, or one of its caption or content.
  bool shows(int id, int owner) const {
    if (owner < 0) return false;
    const std::string& key = items_[id].key;
    const int on = items_[owner].belongs_to;
    return items_[owner].key == key || (on >= 0 && items_[on].key == key);
  }
  void expect_pressable(int id) {
    const item& it = items_[id];
    const std::string where = layout_ + ": " + it.what;
    EXPECT_TRUE(it.hit.x >= 0 && it.hit.y >= 0 && it.hit.x + it.hit.w <= frame_width &&
                it.hit.y + it.hit.h <= frame_height)
        << where << " can be pressed outside the frame";
    if (it.drawn.w == 0) return;
    EXPECT_TRUE(it.drawn.x + it.drawn.w <= frame_width && it.drawn.y + it.drawn.h <= frame_height)
        << where << ": its " << it.drawn.w << " x " << it.drawn.h << " picture runs off the frame";
    if (!it.overhang_ok) {
      EXPECT_TRUE(it.drawn.w <= it.hit.w && it.drawn.h <= it.hit.h)
          << where << ": a " << it.drawn.w << " x " << it.drawn.h << " picture in a " << it.hit.w << " x "
          << it.hit.h << " record (part of what the user sees cannot be pressed)";
    }
    // Where it can be pressed, what is seen is its own picture.
    int hidden = 0, first_x = -1, first_y = -1, by = -2;
    for (int y = it.hit.y; y < it.hit.y + it.hit.h && y < it.drawn.y + it.drawn.h && y < frame_height; ++y)
      for (int x = it.hit.x; x < it.hit.x + it.hit.w && x < it.drawn.x + it.drawn.w && x < frame_width; ++x)
        if (!shows(id, owner_[y][x])) {
          if (hidden++ == 0) {
            first_x = x;
            first_y = y;
            by = owner_[y][x];
          }
        }
    EXPECT_EQ(hidden, 0) << where << " is covered in " << hidden << " pixels, first at " << first_x << ","
                         << first_y << " by " << name_of(by);
  }
  // A text is readable while its ink shows in its colour, on something of
  // another colour: each ink pixel still has the text's colour, and around
  // the ink no more pixels have it than a few (a text covered by a panel of
  // its own colour is gone, though every ink pixel matches).
  void expect_ink(int id) {
    const item& it = items_[id];
    if (it.ink.empty()) return;
    int lost = 0, first_x = -1, first_y = -1, by = -2;
    int left = frame_width, right = 0, top = frame_height, bottom = 0;
    for (auto [x, y] : it.ink) {
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
      if (colour_[y][x] == it.ink_rgb) continue;
      if (lost++ == 0) {
        first_x = x;
        first_y = y;
        by = owner_[y][x];
      }
    }
    EXPECT_EQ(lost, 0) << layout_ << ": " << it.what << " loses " << lost << " of its " << it.ink.size()
                       << " ink pixels, first at " << first_x << "," << first_y << " to " << name_of(by);
    int same = 0;
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x)
        if (colour_[y][x] == it.ink_rgb) ++same;
    const int ink_count = int(it.ink.size());
    EXPECT_LE(same, ink_count + ink_count / 10 + 4)
        << layout_ << ": " << it.what << " cannot be read: its background has the text's own colour";
  }
  std::string name_of(int owner) const {
    if (owner == stale) return "an older drawing left there";
    if (owner < 0) return "the page's white";
    return items_[owner].what;
  }

  std::string layout_;
  std::vector<item> items_;
  int owner_[frame_height][frame_width];
  uint32_t colour_[frame_height][frame_width];
};

// ---- The pages, each in its own order. ----

// Main page: the page's draw, then the list of a store kind (as its tick and
// a click on a list button draw it), with every row and selection entry used.
void main_page(painter& p) {
  p.fill(0, 0, 800, 600, "the page's white");
  p.button(0, "Exit", true);
  p.button(1, "title bar");
  p.field(0, "Quorvan Assistant", "title");
  const char* const roles[] = {"", "", "", "server lists' panel", "store lists' panel", "Setup", "selection panel",
                               "controller indicator", "list panel", "TW pictures", "store pictures",
                               "TW sounds", "store sounds", "TW light effects", "store light effects",
                               "TW programs", "TW projects", "store projects"};
  for (int n = 3; n <= 17; ++n) {
    const bool pressable = n == 5 || n >= 9;
    p.button(n, roles[n], pressable);
  }
  p.button(20, "Manage", true);
  p.button(21, "server indicator");
  p.button(23, "title mark");
  p.field(1, "Revision 4.01", "revision");
  p.field(3, "Free Storage = 100%", "free storage", -1, true);
  // The selection with its buttons: eight entries.
  p.button(6, "selection panel");
  p.button(7, "controller indicator");
  field_rec name;
  name.font = 0;
  name.flags = field_transparent;
  for (int i = 0; i < 8; ++i) {
    const int b = p.made_button(740, 214 + 21 * i, 40, 21, 1, 33, "remove selection " + std::to_string(i));
    name.x = 520;
    name.y = uint16_t(214 + 21 * i);
    name.width = 200;
    name.height = 21;
    p.made_field(name, "Crossing Bell Long~", "selected name " + std::to_string(i));
    (void)b;
  }
  // The list of a store kind, second screen of three.
  p.button(8, "list panel");
  for (int r = 0; r < 12; ++r) {
    const int b = p.made_button(306, 284 + 21 * r, 40, 21, 1, 32, "list row " + std::to_string(r));
    name.x = 46;
    name.y = uint16_t(284 + 21 * r);
    name.width = 250;
    p.made_field(name, "Steam Whistle Long Blast~", "list name " + std::to_string(r));
    (void)b;
  }
  for (int n = 9; n <= 17; ++n) p.button(n, "list button", true);
  p.button(10, "store pictures, active", true);
  p.button(20, "Manage", true);
  p.button(19, "list: previous screen", true);
  p.button(18, "list: next screen", true);
  // The indicators as the tick redraws them.
  p.button(21, "server indicator");
  p.button(7, "controller indicator");
}

void information_lines(painter& p, int lines) {
  p.retire("message line");
  // The whole band of the three lines is blanked at once (with the last
  // line's descender row), then the lines go from the last up: no line's
  // background cuts the descenders of the line above it, and no old line or
  // descender is left behind.
  p.fill(0, 200, 800, 2 * 18 + gfx_font_height(0), "message band");
  const char* const texts[] = {"Please plug in the jumpy gauge lead", " plug in the jumpy USB cable, the", " gauge gets ready, quickly"};
  for (int l = lines - 1; l >= 0; --l) {
    field_rec f;
    f.x = 0;
    f.y = uint16_t(200 + 18 * l);
    f.width = 800;
    f.height = 18;
    f.font = 0;
    f.flags = field_centred;
    f.text_colour = 0xF800;
    f.back_colour = 0xFFFF;
    p.made_field(f, texts[l], "message line " + std::to_string(l));
  }
}

void information_page(painter& p, bool question, int lines) {
  p.fill(0, 0, 800, 600, "the page's white");
  p.button(0, "background");
  p.field(0, "Information Page", "title");
  p.button(1, "badge");
  if (question) {
    const int yes = p.button(2, "Yes", true);
    p.field(1, "Yes", "Yes caption", yes);
    const int no = p.button(4, "No", true);
    p.field(3, "No", "No caption", no);
  } else {
    const int exit = p.button(3, "Exit", true);
    p.field(2, "Exit", "Exit caption", exit);
  }
  // An older message's lines, then the new one's (the page's tick).
  information_lines(p, 3);
  p.mark_stale({0, 200, 800, 3 * 18 + 1});
  information_lines(p, lines);
  p.expect_wiped({0, 200, 800, 3 * 18 + 1}, "an older message's line");
}

void select_text_page(painter& p) {
  p.fill(0, 0, 800, 600, "the page's white");
  p.button(0, "background");
  p.field(0, "Select Text", "title", -1, false);
  p.button(1, "place 1");
  p.button(2, "place 2");
  p.button(3, "Exit", true);
  p.button(0, "background");
  p.field(0, "Choose a Module", "prompt");
  p.blank_button(1, "place 1 blanked");
  p.blank_button(2, "place 2 blanked");
  for (int i = 0; i < 17; ++i) {
    field_rec f;
    f.x = 240;
    f.y = uint16_t(34 + 28 * i);
    f.width = 320;
    f.height = 28;
    f.font = 2;
    f.back_colour = i % 2 ? 0xC638 : 0xFFFF;
    p.made_field(f, "Level Crossing", "row " + std::to_string(i));
  }
}

void select_button_page(painter& p) {
  p.fill(0, 0, 800, 600, "the page's white");
  p.button(0, "background");
  p.field(0, "Select Button", "title");
  p.button(1, "Exit", true);
  for (int k = 0; k < 78 && picture_size("QA Buttons", uint16_t(k)).first > 0; ++k)
    p.made_button(180 + 65 * (k % 6), 20 + 42 * (k / 6), 60, 40, 2, uint16_t(k), "picture " + std::to_string(k));
}

// The light-effect editor's own drawing, in its order. `marks` false draws
// only what comes before the samples and strips.
void light_editor(painter& p, bool two_channels, bool marks) {
  p.button(2, "list frame");
  for (int r = 0; r < 17; ++r) {
    p.text(0, 19, 112 + 21 * r, "Sunrise Over The Yard~", 216, false, "effect name " + std::to_string(r));
    p.made_button(235, 112 + 21 * r, 40, 20, 1, 30, "delete effect " + std::to_string(r));
    p.made_button(280, 112 + 21 * r, 50, 20, 1, 31, "open effect " + std::to_string(r));
  }
  const struct {
    int button, field;
    const char* what;
    const char* value;
  } boxes[] = {{6, 4, "name", "Sunrise Over The Yard~"}, {7, 5, "start", "20"}, {8, 6, "looping", "50"},
               {9, 7, "stop", "20"},  {15, 8, "index", "399"},  {21, 9, "brightness", "100%"}};
  for (const auto& b : boxes) {
    const int id = p.button(b.button, b.what, true);
    if (b.button == 6) p.allow_overhang(id);  // it also lays the strip band behind the samples
    p.field(b.field, b.value, std::string(b.what) + " value", id, false);
  }
  int area0, area1 = -1;
  if (two_channels) {
    area0 = p.button(11, "channel 0 drawing area", true);
    area1 = p.button(14, "channel 1 drawing area", true);
  } else {
    const rect r14 = p.record(14);
    p.withdraw(14);  // no second channel to draw on
    p.fill(r14.x, r14.y, r14.w, r14.h, "channel 1 area blanked");
    area0 = p.button(11, "channel 0 drawing area", true);
  }
  p.allow_overhang(area0);  // it lays the lower strip band too
  if (!marks) return;
  // Full bars over the whole total of 400 samples, the strips, the range.
  p.fill(392, 149, 400, 100, "channel 0 samples", area0);
  if (two_channels) p.fill(392, 293, 400, 100, "channel 1 samples", area1);
  p.fill(392, 142, 400, 3, "section strip 0");
  if (two_channels) p.fill(392, 286, 400, 3, "section strip 1");
  p.fill(392, 139, 400, 3, "range strip");
  if (two_channels) p.fill(392, 283, 400, 3, "range strip 1");
  p.button(10, "channels", true);
  p.button(3, "list: next page", true);
  p.button(4, "list: previous page", true);
}

void light_effect_page(painter& p, bool two_channels) {
  p.fill(0, 0, 800, 600, "the page's white");
  p.button(0, "background");
  p.field(0, "Light Effect Manager", "title");
  p.button(1, "Back", true);
  p.button(2, "list frame");
  p.field(1, "Light Effect Files", "list heading");
  p.field(2, "on this computer", "list heading 2");
  p.button(6, "name", true);
  p.field(3, "Ligth Effect File Name", "name heading");
  for (int n : {7, 8, 9, 10, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}) p.button(n, "editor button", true);
  // First with two channels and full marks, then the editor redrawn in the
  // state under test: the old marks must go.
  light_editor(p, true, true);
  p.mark_stale({392, 139, 400, 6});
  p.mark_stale({392, 283, 400, 6});
  p.mark_stale({392, 149, 400, 100});
  light_editor(p, two_channels, false);
  p.expect_wiped({392, 139, 400, 6}, "an old range or section strip of channel 0");
  p.expect_wiped({392, 283, 400, 6}, "an old range or section strip of channel 1");
  p.expect_wiped({392, 149, 400, 100}, "an old sample bar");
  light_editor(p, two_channels, true);
}

void sound_page(painter& p) {
  p.fill(0, 0, 800, 600, "the page's white");
  p.button(0, "background");
  p.field(0, "Sound Manager", "title");
  p.button(1, "Back", true);
  p.button(2, "list frame");
  p.button(5, "Single", true);
  p.button(6, "Start/Looping/Stop", true);
  const int name_box = p.button(7, "sound name", true);
  p.button(8, "Create", true);
  const char* const labels[] = {"", "", "", "Longest sound: about 76 seconds", "", "", "Sound Files",
                                "on this computer", "Sound File Name"};
  for (int n : {3, 6, 7, 8}) p.field(n, labels[n], labels[n]);
  // The list: a full first page with more to come, then the name.
  p.button(2, "list frame");
  for (int r = 0; r < 17; ++r) {
    p.text(0, 65, 112 + 21 * r, "Crossing Bell Long~", 200, false, "sound name " + std::to_string(r));
    p.made_button(281, 112 + 21 * r, 40, 21, 1, 30, "delete sound " + std::to_string(r));
  }
  p.button(7, "sound name", true);
  p.field(5, "Crossing Bell Long~", "sound name value", name_box, false);
  p.button(3, "list: next page", true);
  p.button(4, "list: previous page", true);
  // The source rows, Start/Looping/Stop, and the mode buttons.
  p.fill(350, 130, 450, 380, "source rows blanked");
  // Below the rows: the files taken, the stored form, Normalise and its note.
  p.field(1, "Sound files: WAV or OGG, any rate, mono or stereo", "files taken");
  p.field(2, "Stored as 22 kHz, 10 bits, mono", "stored form");
  p.button(9, "Normalise", true);
  p.field(4, "Raises a quiet recording", "Normalise note");
  p.field(9, "to full scale before storing", "Normalise note 2");
  const char* const row_labels[] = {"Start", "Looping", "Stop"};
  for (int r = 0; r < 3; ++r) {
    const int row = p.made_button(355, 130 + 23 * r, 420, 21, 0, 9, std::string("source row ") + row_labels[r]);
    p.text(0, 361, 130 + 23 * r + 2, row_labels[r], 120, false, "source label", row);
    p.text(0, 491, 130 + 23 * r + 2, "bell_start", 120, false, "source file", row, true, 0xFFFF);
  }
  p.button(5, "Single", true);
  p.button(6, "Start/Looping/Stop", true);
}

void select_file_page(painter& p) {
  // A path as long as the page keeps (127 characters).
  std::string path = "C:\\";
  while (path.size() < 120) path += "Recordings of the layout\\";
  path.resize(126);
  path += "\\";
  p.fill(0, 0, 800, 600, "the page's white");
  p.button(0, "title bar");
  p.field(0, "Select File", "title");
  p.field(1, "Directory", "folder heading");
  p.field(2, "File", "file heading");
  p.button(3, "Cancel", true);
  p.button(4, "path line");
  p.button(5, "Up", true);
  p.field(3, "Path", "path label");
  p.field(4, "Click on File Name", "hint");
  p.field(5, "to Select", "hint 2");
  // Rebuilding the lists: an older, longer path was shown before.
  p.button(4, "path line");
  p.field(6, path.c_str(), "path", -1, false);
  const field_rec path_field = p.field_record(6);
  const rect path_ink = {path_field.x, path_field.y, frame_width - path_field.x, gfx_font_height(path_field.font)};
  p.mark_stale(path_ink);
  p.button(4, "path line");
  p.field(6, "C:\\", "path", -1, false);
  p.expect_wiped(path_ink, "the older, longer path");
  p.field(6, path.c_str(), "path", -1, false);
  for (int column = 0; column < 2; ++column) {
    p.button(1 + column, column ? "file column" : "folder column");
    for (int k = 0; k < 16; ++k)
      p.text(0, column ? 454 : 90, 125 + 21 * k, column ? "horn_long_blast.wav" : "Recordings 2024", 274, false,
             (column ? "file row " : "folder row ") + std::to_string(k));
    if (column == 0) {
      p.button(7, "folders: previous screen", true);
      p.button(6, "folders: next screen", true);
    } else {
      p.button(8, "files: previous screen", true);
      p.button(9, "files: next screen", true);
    }
  }
}

struct page_row {
  const char* name;
  const char* layout;
  std::function<void(painter&)> draw;
};

TEST(PageOrder, PressableRecordsStayVisibleInTheirPagesOwnOrder) {
  import_pack();
  const page_row rows[] = {
      {"Main", "QA MainPage", main_page},
      {"Information, a message of three lines", "QA PageInformation", [](painter& p) { information_page(p, false, 3); }},
      {"Information, a one-line question", "QA PageInformation", [](painter& p) { information_page(p, true, 1); }},
      {"Select Text", "QA PageSelectText", select_text_page},
      {"Select Button", "QA PageSelectButton", select_button_page},
      {"Light Effect Manager, one channel", "QA LightEffectManager", [](painter& p) { light_effect_page(p, false); }},
      {"Light Effect Manager, two channels", "QA LightEffectManager", [](painter& p) { light_effect_page(p, true); }},
      {"Sound Manager", "QA SoundManager", sound_page},
      {"Select File", "QA SelectFile", select_file_page},
  };
  for (const page_row& r : rows) {
    SCOPED_TRACE(r.name);
    auto p = std::make_unique<painter>(r.layout);
    r.draw(*p);
    p->expect_all_visible();
  }
}

}  // namespace
