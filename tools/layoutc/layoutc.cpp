// layoutc: compiles the readable layout sources of resources/ into the .rsc
// resource files the assistant imports at start-up, and renders a gallery of
// every page and shared picture file for review.
//
//   layoutc -o OUTDIR SOURCE...          write "<file name>.rsc" per source
//   layoutc --gallery DIR SOURCE...      write page and picture PNGs
//
// The source format is described in resources/README.md. The pictures'
// drawing is in draw.cpp.
#include "layoutc.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "base/le.h"
#include "display/gfx.h"
#include "display/widget.h"
#include "draw.h"
#include "storage/fs.h"
#include "storage/resource_import.h"
#include "storage/storage.h"

namespace layoutc {

namespace {

// File and line that every fail message names; parse sets them per source and counts lines from 1.
std::string current_file;
int current_line = 0;

}  // namespace

// Prints "file:line: message" to stderr and exits with status 1; it never returns, so code after a
// failed check runs only on good input.
void fail(const std::string& what) {
  std::fprintf(stderr, "%s:%d: %s\n", current_file.c_str(), current_line, what.c_str());
  std::exit(1);
}

namespace {

// ---------------------------------------------------------------- source model

struct record_button {
  // The record compiled into the file; hidden and defined live only in the compiler.
  button_rec rec;
  // A hidden button is compiled but left out of the gallery page.
  bool hidden = false;
  // Set by new_record; catches a number defined twice, and check_complete catches a number left
  // out.
  bool defined = false;
};

struct record_field {
  field_rec rec;
  // Text shown in this field on the gallery page only; it is not written to the file.
  std::string sample;
  bool defined = false;
};

// A widget drawn only on the gallery page; layout_data writes no ghosts.
struct ghost {
  enum kind_t { k_button, k_text, k_rect } kind = k_rect;
  int x = 0, y = 0, w = 0, h = 0;
  int source = 0, picture = 0;
  field_rec rec{};
  uint16_t colour = 0;
  std::string text;
  // count copies are drawn, copy k shifted by k * dx and k * dy.
  int count = 1, dx = 0, dy = 0;
  int picture_step = 0;  // ghost buttons: the picture advances per repetition
};

struct source_file {
  std::string path;
  std::string name, description, category = "Layout", version = "1.00";
  // Indexed by picture number; picture_defined runs alongside, to catch duplicates and gaps.
  std::vector<canvas> pictures;
  std::vector<bool> picture_defined;
  std::vector<record_button> buttons;
  std::vector<record_field> fields;
  std::vector<ghost> ghosts;
  // Filled by compile; both the .rsc output and the gallery's store use it.
  std::vector<uint8_t> bytes;  // header and data, as the .rsc file holds them
};

// ---------------------------------------------------------------- tokeniser

std::vector<std::string> tokens(const std::string& line) {
  // Splits on spaces, tabs and carriage returns. A quoted text is one token kept with a leading
  // '"' marker so args::text can tell it from a bare word, and a backslash takes the next
  // character as it is: the source text "a \"b\"" becomes the token "a "b" with its marker.
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size()) break;
    // '#' starts a comment only at the start of a token and only when no hex digit follows, so a
    // colour such as #1A2B3C stays a token.
    if (line[i] == '#' && (i + 1 >= line.size() || !isxdigit((unsigned char)line[i + 1]))) break;
    if (line[i] == '"') {
      std::string s;
      ++i;
      while (i < line.size() && line[i] != '"') {
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        s += line[i++];
      }
      // A quote left open to the end of the line is an error of the source.
      if (i >= line.size()) fail("unterminated text");
      ++i;
      out.push_back("\"" + s);
      continue;
    }
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
    out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

// A cursor over one line's tokens; i starts at 1 because t[0] is the command word every method
// reports against.
struct args {
  const std::vector<std::string>& t;
  size_t i = 1;
  bool more() const { return i < t.size(); }
  std::string word() {
    if (i >= t.size()) fail("missing argument to " + t[0]);
    return t[i++];
  }
  int num() {
    std::string s = word();
    char* end = nullptr;
    // Base 0 takes decimal, 0x hex and leading-zero octal; any trailing character fails, so "12px"
    // is not a number.
    long v = std::strtol(s.c_str(), &end, 0);
    if (!end || *end) fail("not a number: " + s);
    return int(v);
  }
  std::string text() {
    std::string s = word();
    if (s.empty() || s[0] != '"') fail("expected a quoted text, got " + s);
    // Drops the quote marker that tokens added.
    return s.substr(1);
  }
  bool next_is_text() const { return i < t.size() && !t[i].empty() && t[i][0] == '"'; }
  // #RRGGBB goes through rgb_word, so "#FF0000" becomes 0x001F; white and black are the words
  // 0xFFFF and 0; any other word is taken as a raw colour word up to 0xFFFF.
  uint16_t colour() {
    std::string s = word();
    if (s.size() == 7 && s[0] == '#') {
      unsigned v = unsigned(std::strtoul(s.c_str() + 1, nullptr, 16));
      return rgb_word((v >> 16) & 255, (v >> 8) & 255, v & 255);
    }
    if (s == "white") return 0xFFFF;
    if (s == "black") return 0;
    char* end = nullptr;
    unsigned long v = std::strtoul(s.c_str(), &end, 0);
    if (!end || *end || v > 0xFFFF) fail("not a colour: " + s);
    return uint16_t(v);
  }
};

int parse_source(const std::string& s) {
  // Each picture source is accepted by name or by its number.
  if (s == "page" || s == "0") return 0;
  if (s == "common" || s == "1") return 1;
  if (s == "buttons" || s == "2") return 2;
  fail("unknown picture source " + s);
}

uint16_t parse_flags(const std::string& s) {
  uint16_t f = 0;
  size_t i = 0;
  // Going on while i <= size reads the word after the last comma too; an empty string yields one
  // empty word and flags 0.
  while (i <= s.size()) {
    size_t j = s.find(',', i);
    if (j == std::string::npos) j = s.size();
    std::string w = s.substr(i, j - i);
    // Words are combined with OR, so "centred,0x10" gives field_centred | 0x10; plain and empty
    // words add nothing.
    if (w == "centred") f |= field_centred;
    else if (w == "transparent") f |= field_transparent;
    else if (w == "plain" || w.empty()) {
    } else {
      char* end = nullptr;
      long v = std::strtol(w.c_str(), &end, 0);
      if (!end || *end) fail("unknown field flag " + w);
      f |= uint16_t(v);
    }
    i = j + 1;
  }
  return f;
}

// One drawing command inside a picture block.
void draw_command(canvas& cv, args& a) {
  // Each operation reads its numbers first and its colour after them, in the order the source must
  // give them.
  const std::string& op = a.t[0];
  if (op == "fill") {
    int x = a.num(), y = a.num(), w = a.num(), h = a.num();
    fill_rect(cv, x, y, w, h, a.colour());
  } else if (op == "vgrad") {
    int x = a.num(), y = a.num(), w = a.num(), h = a.num();
    uint16_t c1 = a.colour(), c2 = a.colour();
    vgrad(cv, x, y, w, h, c1, c2);
  } else if (op == "rrect") {
    int x = a.num(), y = a.num(), w = a.num(), h = a.num(), r = a.num();
    uint16_t c = a.colour();
    round_grad(cv, x, y, w, h, r, c, c);
  } else if (op == "rgrad") {
    int x = a.num(), y = a.num(), w = a.num(), h = a.num(), r = a.num();
    uint16_t c1 = a.colour(), c2 = a.colour();
    round_grad(cv, x, y, w, h, r, c1, c2);
  } else if (op == "outline") {
    int x = a.num(), y = a.num(), w = a.num(), h = a.num(), r = a.num(), t = a.num();
    round_outline(cv, x, y, w, h, r, t, a.colour());
  } else if (op == "line") {
    int x1 = a.num(), y1 = a.num(), x2 = a.num(), y2 = a.num(), t = a.num();
    uint16_t c = a.colour();
    if (x1 == x2 || y1 == y2) {
      // Axis-aligned lines stay crisp.
      if (x1 == x2) fill_rect(cv, x1, std::min(y1, y2), t, std::abs(y2 - y1) + 1, c);
      else fill_rect(cv, std::min(x1, x2), y1, std::abs(x2 - x1) + 1, t, c);
    } else {
      thick_line(cv, x1, y1, x2, y2, t, c);
    }
  } else if (op == "disc") {
    int x = a.num(), y = a.num(), r = a.num();
    disc(cv, x, y, r, a.colour());
  } else if (op == "ring") {
    int x = a.num(), y = a.num(), r = a.num(), t = a.num();
    ring(cv, x, y, r, t, a.colour());
  } else if (op == "poly") {
    std::vector<double> p;
    while (a.i + 1 < a.t.size()) p.push_back(a.num());
    if (p.size() < 6 || p.size() % 2) fail("poly needs three or more points");
    polygon(cv, p, a.colour());
  } else if (op == "text") {
    int font = a.num(), x = a.num(), y = a.num();
    uint16_t c = a.colour();
    text_at(cv, font, x, y, c, a.text());
  } else if (op == "ctext") {
    int font = a.num(), x = a.num(), y = a.num(), w = a.num();
    uint16_t c = a.colour();
    text_centred(cv, font, x, y, w, c, a.text());
  } else if (op == "icon") {
    std::string name = a.word();
    int x = a.num(), y = a.num(), s = a.num();
    icon(cv, name, x, y, s, a.colour());
  } else if (op == "face") {
    // face STYLE X Y W H R ["label" [FONT]]: a raised rounded button.
    const style& st = find_style(a.word());
    int x = a.num(), y = a.num(), w = a.num(), h = a.num(), r = a.num();
    // The edge colour fills the whole box; the gradient inset by one pixel, with its radius one
    // less, leaves a one-pixel rim.
    round_grad(cv, x, y, w, h, r, st.edge, st.edge);
    round_grad(cv, x + 1, y + 1, w - 2, h - 2, std::max(0, r - 1), st.top, st.bottom);
    // A soft highlight along the top edge.
    for (int i = x + r; i < x + w - r; ++i) cv.blend(i, y + 2, 0xFFFF, 0.35);
    if (a.more()) {
      std::string label = a.text();
      // The font is optional and defaults to 0.
      int font = a.more() ? a.num() : 0;
      int fh = gfx_font_height(font);
      // Capitals sit in the upper part of a glyph cell; lift the cell a little.
      int ty = y + (h - fh) / 2 + (font == 2 ? 1 : 1);
      text_centred(cv, font, x, ty, w, st.text, label);
    }
  } else if (op == "face_icon") {
    // face_icon STYLE X Y W H R ICON SIZE: a raised button with a centred icon.
    const style& st = find_style(a.word());
    int x = a.num(), y = a.num(), w = a.num(), h = a.num(), r = a.num();
    std::string name = a.word();
    int s = a.num();
    // The same face as face; the icon box is centred with fractional offsets, so an odd spare size
    // lands on half a pixel.
    round_grad(cv, x, y, w, h, r, st.edge, st.edge);
    round_grad(cv, x + 1, y + 1, w - 2, h - 2, std::max(0, r - 1), st.top, st.bottom);
    for (int i = x + r; i < x + w - r; ++i) cv.blend(i, y + 2, 0xFFFF, 0.35);
    icon(cv, name, x + (w - s) / 2.0, y + (h - s) / 2.0, s, st.text);
  } else {
    fail("unknown drawing command " + op);
  }
}

std::string read_source(const std::string& path) {
  // Read in binary as a whole; fail reports under current_file, which parse sets first.
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) fail("cannot open");
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) text.append(buf, n);
  std::fclose(in);
  return text;
}

// Record k of a button or field table, grown to hold it; a number out of
// range or a record defined twice is an error of the source.
template <class record>
record& new_record(std::vector<record>& table, int k, int limit, const std::string& what) {
  // The table grows to the highest number seen; a lower number never defined stays defined =
  // false, which check_complete reports.
  if (k < 0 || k >= limit) fail(what + " number out of range");
  if (size_t(k) >= table.size()) table.resize(k + 1);
  record& r = table[k];
  if (r.defined) fail(what + " defined twice");
  r.defined = true;
  return r;
}

// X Y W H of a button or field record.
template <class rec_type>
void read_box(args& a, rec_type& rec) {
  // X, Y, width and height are read in that order and narrowed to 16 bits.
  rec.x = uint16_t(a.num());
  rec.y = uint16_t(a.num());
  rec.width = uint16_t(a.num());
  rec.height = uint16_t(a.num());
}

// The statements outside picture blocks, each filling its part of the file.
struct source_reader {
  // Lines go to picture_line while cv is set and to statement otherwise; parse makes that choice.
  explicit source_reader(source_file& file) : f(file) {}

  source_file& f;
  // A picture is stored here when its block ends, so "copy" gets that finished picture, and a name
  // used again replaces the earlier one.
  std::map<std::string, canvas> macros;  // named pictures to copy ("as")
  canvas* cv = nullptr;                   // the picture block being drawn
  std::string picture_macro;              // the name it is kept under at its end

  // picture N W H [BACKDROP] [as NAME] ... end
  // picture N copy NAME
  void picture(args& a) {
    const std::vector<std::string>& t = a.t;
    // The number is claimed before the copy branch, so a copy counts as the definition.
    int picture_index = a.num();
    if (picture_index < 0 || picture_index > 4000) fail("picture number out of range");
    if (size_t(picture_index) >= f.pictures.size()) {
      f.pictures.resize(picture_index + 1);
      f.picture_defined.resize(picture_index + 1);
    }
    if (f.picture_defined[picture_index]) fail("picture defined twice");
    f.picture_defined[picture_index] = true;
    // A copy opens no block, so no end line follows it.
    if (a.more() && t[a.i] == "copy") {
      a.word();
      std::string m = a.word();
      if (!macros.count(m)) fail("no picture named " + m);
      f.pictures[picture_index] = macros[m];
      return;
    }
    int w = a.num(), h = a.num();
    // Both sides must be 1..800 by 1..600.
    if (w < 1 || h < 1 || w > 800 || h > 600) fail("picture size out of range");
    uint16_t back = 0xFFFF;
    bool clear = false;
    picture_macro.clear();
    // The backdrop is "clear", a colour word, or absent (white); a following "as" is not taken as
    // a colour.
    if (a.more() && t[a.i] == "clear") {
      a.word();
      clear = true;
    } else if (a.more() && t[a.i] != "as") {
      back = a.colour();
    }
    if (a.more() && t[a.i] == "as") {
      a.word();
      picture_macro = a.word();
    }
    // cv points into f.pictures. While a block is open, lines never reach statement, so the vector
    // is not resized and the pointer stays valid.
    f.pictures[picture_index].init(w, h, back, clear);
    cv = &f.pictures[picture_index];
  }

  // A line inside a picture block: a drawing command, or its end.
  void picture_line(args& a) {
    if (a.t[0] == "end") {
      // The name is kept only until the next picture header clears it.
      if (!picture_macro.empty()) macros[picture_macro] = *cv;
      cv = nullptr;
      return;
    }
    draw_command(*cv, a);
  }

  // button N X Y W H SOURCE PICTURE [hidden]
  void button(args& a) {
    // The button number must be below button_pool_size; hidden is the only option.
    record_button& b = new_record(f.buttons, a.num(), button_pool_size, "button");
    read_box(a, b.rec);
    b.rec.source = uint8_t(parse_source(a.word()));
    b.rec.picture = uint16_t(a.num());
    while (a.more()) {
      std::string w = a.word();
      if (w == "hidden") b.hidden = true;
      else fail("unknown button option " + w);
    }
  }

  // field N X Y W H FONT FLAGS TEXT BACK ["sample"]
  void field(args& a) {
    // The field number must be below field_pool_size; the sample text is optional.
    record_field& r = new_record(f.fields, a.num(), field_pool_size, "field");
    read_box(a, r.rec);
    r.rec.font = uint8_t(a.num());
    r.rec.flags = parse_flags(a.word());
    r.rec.text_colour = a.colour();
    r.rec.back_colour = a.colour();
    if (a.more()) r.sample = a.text();
  }

  void ghost_widget(const std::string& op, args& a) {
    // The ghost's kind depends on the command word, and the repetition triple N DX DY is optional
    // for each kind.
    ghost g;
    if (op == "ghost_button") {
      // ghost_button X Y SOURCE PICTURE [N DX DY]
      g.kind = ghost::k_button;
      g.x = a.num();
      g.y = a.num();
      g.source = parse_source(a.word());
      g.picture = a.num();
    } else if (op == "ghost_field") {
      // ghost_field X Y W H FONT FLAGS TEXT BACK "text" [N DX DY]
      g.kind = ghost::k_text;
      g.x = a.num();
      g.y = a.num();
      g.w = a.num();
      g.h = a.num();
      g.rec.font = uint8_t(a.num());
      g.rec.flags = parse_flags(a.word());
      g.rec.text_colour = a.colour();
      g.rec.back_colour = a.colour();
      g.text = a.text();
    } else {
      // ghost_rect X Y W H COLOUR ["label"] [N DX DY]
      g.kind = ghost::k_rect;
      g.x = a.num();
      g.y = a.num();
      g.w = a.num();
      g.h = a.num();
      g.colour = a.colour();
      // Only a quoted token is taken as the label, so a following repeat count is not swallowed as
      // text.
      if (a.next_is_text()) g.text = a.text();
    }
    if (a.more()) {
      g.count = a.num();
      g.dx = a.num();
      g.dy = a.num();
      // A fourth number, the picture step, is read only for ghost buttons.
      if (g.kind == ghost::k_button && a.more()) g.picture_step = a.num();
    }
    f.ghosts.push_back(g);
  }

  void statement(args& a) {
    const std::string& op = a.t[0];
    if (op == "file") {
      f.name = a.text();
      // Longer file names are refused here, before compile builds the header.
      if (f.name.size() > 31) fail("file name longer than 31 characters");
    } else if (op == "description") {
      f.description = a.text();
    } else if (op == "category") {
      f.category = a.text();
    } else if (op == "version") {
      f.version = a.text();
    } else if (op == "picture") {
      picture(a);
    } else if (op == "button") {
      button(a);
    } else if (op == "field") {
      field(a);
    } else if (op == "ghost_button" || op == "ghost_field" || op == "ghost_rect") {
      ghost_widget(op, a);
    } else {
      fail("unknown statement " + op);
    }
  }
};

// Everything the file needs is there, and its tables have no gaps.
void check_complete(const source_file& f) {
  // A table that grew to hold button 2 with no button 1 fails as "button 1 missing".
  if (f.name.empty()) fail("no file name");
  for (size_t k = 0; k < f.buttons.size(); ++k)
    if (!f.buttons[k].defined) fail("button " + std::to_string(k) + " missing");
  for (size_t k = 0; k < f.fields.size(); ++k)
    if (!f.fields[k].defined) fail("field " + std::to_string(k) + " missing");
  for (size_t k = 0; k < f.pictures.size(); ++k) {
    if (!f.picture_defined[k]) fail("picture " + std::to_string(k) + " missing");
  }
}

source_file parse(const std::string& path) {
  // Splits on '\n'. The loop runs while pos <= size, so a last line without a newline is read; a
  // trailing newline yields one empty line, which has no tokens.
  source_file f;
  f.path = path;
  current_file = path;
  current_line = 0;
  const std::string text = read_source(path);
  source_reader reader(f);
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    ++current_line;
    auto t = tokens(line);
    if (t.empty()) continue;
    args a{t};
    if (reader.cv)
      reader.picture_line(a);
    else
      reader.statement(a);
  }
  // A block still open at the end of the file is an error of the source.
  if (reader.cv) fail("picture without end");
  check_complete(f);
  return f;
}

// ---------------------------------------------------------------- compile

void put16(std::vector<uint8_t>& v, uint16_t x) {
  // Appends x in little-endian order.
  uint8_t b[2];
  put_le16(b, x);
  v.insert(v.end(), b, b + 2);
}

// Data layout: three 32-bit offsets (pictures, buttons, fields) counted from the data's start and
// filled in last, then each table with a 16-bit count. A picture table holds a 4-byte offset per
// picture, then width, height and one word per pixel.
std::vector<uint8_t> layout_data(const source_file& f) {
  std::vector<uint8_t> d(12, 0);
  uint32_t P = uint32_t(d.size());
  put16(d, uint16_t(f.pictures.size()));
  size_t table = d.size();
  d.resize(d.size() + 4 * f.pictures.size());
  // With one 2 x 1 picture, the offset table sits at 14..17, the picture at 18, and Q becomes 26;
  // with no pictures P is 12 and Q 14.
  for (size_t k = 0; k < f.pictures.size(); ++k) {
    put_le32(&d[table + 4 * k], uint32_t(d.size()));
    const canvas& cv = f.pictures[k];
    put16(d, uint16_t(cv.w));
    put16(d, uint16_t(cv.h));
    for (size_t p = 0; p < cv.px.size(); ++p) put16(d, cv.word(p));
  }
  uint32_t Q = uint32_t(d.size());
  put16(d, uint16_t(f.buttons.size()));  // the table's record count
  // Each button record takes 11 bytes: box, source byte, picture number.
  for (const auto& b : f.buttons) {
    put16(d, b.rec.x);
    put16(d, b.rec.y);
    put16(d, b.rec.width);
    put16(d, b.rec.height);
    d.push_back(b.rec.source);
    put16(d, b.rec.picture);
  }
  uint32_t R = uint32_t(d.size());
  put16(d, uint16_t(f.fields.size()));
  // Each field record takes 16 bytes: box, font, a zero pad byte, flags, text colour, back colour.
  for (const auto& r : f.fields) {
    put16(d, r.rec.x);
    put16(d, r.rec.y);
    put16(d, r.rec.width);
    put16(d, r.rec.height);
    d.push_back(r.rec.font);
    d.push_back(0);
    put16(d, r.rec.flags);
    put16(d, r.rec.text_colour);
    put16(d, r.rec.back_colour);
  }
  put_le32(&d[0], P);
  put_le32(&d[4], Q);
  put_le32(&d[8], R);
  return d;
}

void compile(source_file& f) {
  // fs_make_header returns the header's length; zero or less means the texts don't fit.
  uint8_t header[fs_max_header];
  int h = fs_make_header(header, f.name.c_str(), f.description.c_str(), f.category.c_str(),
                         f.version.c_str());
  if (h <= 0) {
    current_file = f.path;
    fail("header texts too long");
  }
  // The file's bytes are the header followed by the layout data.
  f.bytes.assign(header, header + h);
  auto d = layout_data(f);
  f.bytes.insert(f.bytes.end(), d.begin(), d.end());
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  // Success needs a full write and a good close; the file is closed even after a short write.
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && ok;
}

// ---------------------------------------------------------------- gallery

// Takes the compiled files into a fresh in-memory store, as the importer would.
void load_store(const std::vector<source_file>& files) {
  // Storage is reset and formatted before the file system is reset and mounted on it; each
  // compiled file is then stored under its name.
  storage_reset();
  storage_format();
  fs_reset();
  fs_mount();
  for (const auto& f : files) {
    // Stored whole, header and all, as the resource import stores a file.
    if (resource_store(f.name.c_str(), f.bytes.data(), uint32_t(f.bytes.size())) != fs_ok) {
      std::fprintf(stderr, "layoutc: the store has no room for %s\n", f.name.c_str());
      std::exit(1);
    }
  }
}

// Dashes of four pixels on and four off, counted from the top-left corner along each edge: with w
// = 10, columns 0..3 and 8..9 are drawn.
void outline_rect(int x, int y, int w, int h, uint16_t c) {
  draw_colour = c;
  for (int i = 0; i < w; i += 1) {
    if ((i / 4) % 2) continue;  // dashed: page-built widgets
    gfx_pixel(uint16_t(x + i), uint16_t(y));
    gfx_pixel(uint16_t(x + i), uint16_t(y + h - 1));
  }
  for (int j = 0; j < h; j += 1) {
    if ((j / 4) % 2) continue;
    gfx_pixel(uint16_t(x), uint16_t(y + j));
    gfx_pixel(uint16_t(x + w - 1), uint16_t(y + j));
  }
}

void render_page(const source_file& f) {
  gfx_reset();
  widget_reset();
  // Selects the stored file by name and passes its button and field counts, so the page is drawn
  // from the store.
  layout_use(f.name.c_str());
  layout_load_page(int(f.buttons.size()), int(f.fields.size()));
  for (size_t k = 0; k < f.buttons.size(); ++k)
    if (!f.buttons[k].hidden) widget_draw_button(&button_pool[k]);
  for (size_t k = 0; k < f.fields.size(); ++k)
    if (!f.fields[k].sample.empty() || !(f.fields[k].rec.flags & field_transparent))
      widget_draw_field(&field_pool[k], f.fields[k].sample.c_str());
  for (const auto& g : f.ghosts) {
    for (int k = 0; k < g.count; ++k) {
      int x = g.x + g.dx * k, y = g.y + g.dy * k;
      if (g.kind == ghost::k_button) {
        button_rec b;
        b.x = uint16_t(x);
        b.y = uint16_t(y);
        b.source = uint8_t(g.source);
        // Each repetition moves the button's picture number on by picture_step.
        b.picture = uint16_t(g.picture + g.picture_step * k);
        widget_draw_button(&b);
      } else if (g.kind == ghost::k_text) {
        field_rec r = g.rec;
        r.x = uint16_t(x);
        r.y = uint16_t(y);
        r.width = uint16_t(g.w);
        r.height = uint16_t(g.h);
        std::string t = g.text;
        size_t at = t.find("%d");
        // Only the first "%d" becomes the repetition's number counted from 1, so three copies of
        // "Track %d" read Track 1, 2 and 3.
        if (at != std::string::npos) t.replace(at, 2, std::to_string(k + 1));
        widget_draw_field(&r, t.c_str());
      } else {
        outline_rect(x, y, g.w, g.h, g.colour);
        if (!g.text.empty()) {
          draw_colour = g.colour;
          // The label is drawn in font 1, offset 3 across and 2 down inside the dashed box.
          gfx_text(1, uint16_t(x + 3), uint16_t(y + 2), g.text.c_str(), 0, 0);
        }
      }
    }
  }
}

// Lays out every picture of a shared file in rows, each labelled with its number.
void render_pictures(const source_file& f, uint8_t source, size_t first, size_t* next) {
  // Fills the frame from picture first onwards and stores in *next the first picture left off;
  // gallery uses it to start the next sheet.
  gfx_reset();
  widget_reset();
  layout_use(f.name.c_str());
  draw_colour = rgb_word(0xE6, 0xEA, 0xF0);
  gfx_fill(0, 0, frame_width, frame_height);
  draw_colour = 0;
  gfx_text(0, 8, 4, (f.name + " - pictures from " + std::to_string(first)).c_str(), 0, 0);
  int x = 8, y = 28, row_h = 0;
  size_t k = first;
  for (; k < f.pictures.size(); ++k) {
    const canvas& cv = f.pictures[k];
    // A cell is at least 24 wide and 16 taller than the picture, to fit the number above it.
    int w = std::max(cv.w, 24), h = cv.h + 16;
    // A cell crossing the right margin starts a new row, 8 pixels below the tallest cell of the
    // last.
    if (x + w > frame_width - 8) {
      x = 8;
      y += row_h + 8;
      row_h = 0;
    }
    // Stops once a cell would cross the bottom margin; a picture too tall for an empty sheet
    // leaves *next equal to first.
    if (y + h > frame_height - 4) break;
    draw_colour = rgb_word(0x40, 0x48, 0x58);
    gfx_text(1, uint16_t(x), uint16_t(y), std::to_string(k).c_str(), 0, 0);
    button_rec b;
    b.x = uint16_t(x);
    b.y = uint16_t(y + 15);
    b.source = source;
    b.picture = uint16_t(k);
    // The picture is drawn from the store through its source and number, as the device would draw
    // a button.
    widget_draw_button(&b);
    x += w + 10;
    row_h = std::max(row_h, h);
  }
  *next = k;
}

// Replaces spaces with underscores for use in file names.
std::string file_stem(const std::string& name) {
  std::string s;
  for (char c : name) s += (c == ' ') ? '_' : c;
  return s;
}

int gallery(const std::string& dir, std::vector<source_file>& files) {
  load_store(files);
  std::vector<std::vector<uint8_t>> thumbs;  // 200 x 150 each, RGB
  std::vector<std::string> thumb_names;
  int written = 0;
  for (const auto& f : files) {
    // The two shared files are told apart by name and get picture sources 1 and 2; each is drawn
    // as numbered sheets.
    bool shared = f.name == "QA Common" || f.name == "QA Buttons";
    if (shared) {
      uint8_t source = f.name == "QA Common" ? 1 : 2;
      size_t first = 0, next = 0;
      int sheet = 0;
      while (first < f.pictures.size()) {
        render_pictures(f, source, first, &next);
        // Nothing fitted on an empty sheet, so stopping avoids an endless loop.
        if (next == first) break;
        std::string path = dir + "/" + file_stem(f.name) + "_" + std::to_string(sheet++) + ".png";
        if (gfx_write_png(path.c_str()) != 0) return 1;
        ++written;
        first = next;
      }
      continue;
    }
    render_page(f);
    std::string path = dir + "/" + file_stem(f.name) + ".png";
    if (gfx_write_png(path.c_str()) != 0) {
      std::fprintf(stderr, "layoutc: cannot write %s\n", path.c_str());
      return 1;
    }
    ++written;
    // A quarter-size copy for the contact sheet (each output pixel is the
    // mean of a 4 x 4 block).
    std::vector<uint8_t> t(200 * 150 * 3);
    // Reads the frame's 800 x 600 area, averaging 4 x 4 blocks with integer division.
    for (int y = 0; y < 150; ++y)
      for (int x = 0; x < 200; ++x)
        for (int c = 0; c < 3; ++c) {
          int sum = 0;
          for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) sum += frame_pixels[y * 4 + j][x * 4 + i][c];
          t[(y * 200 + x) * 3 + c] = uint8_t(sum / 16);
        }
    thumbs.push_back(std::move(t));
    thumb_names.push_back(f.name);
  }
  // The contact sheet: four by four quarter-size pages with a hairline between.
  gfx_reset();
  // At most 16 pages fit the sheet's four by four grid; page k goes to column k % 4 and row k / 4.
  for (size_t k = 0; k < thumbs.size() && k < 16; ++k) {
    int ox = int(k % 4) * 200, oy = int(k / 4) * 150;
    for (int y = 0; y < 150; ++y)
      for (int x = 0; x < 200; ++x)
        for (int c = 0; c < 3; ++c) frame_pixels[oy + y][ox + x][c] = thumbs[k][(y * 200 + x) * 3 + c];
  }
  // Grey hairlines at x = 200, 400, 600 and y = 150, 300, 450 separate the cells.
  for (int k = 1; k < 4; ++k)
    for (int y = 0; y < frame_height; ++y)
      for (int c = 0; c < 3; ++c) frame_pixels[y][k * 200][c] = 90;
  for (int k = 1; k < 4; ++k)
    for (int x = 0; x < frame_width; ++x)
      for (int c = 0; c < 3; ++c) frame_pixels[k * 150][x][c] = 90;
  std::string sheet = dir + "/contact_sheet.png";
  if (gfx_write_png(sheet.c_str()) != 0) return 1;
  // The count adds one for the contact sheet.
  std::printf("layoutc: %d gallery pictures and %s\n", written + 1, sheet.c_str());
  return 0;
}

}  // namespace

}  // namespace layoutc

int main(int argc, char** argv) {
  using namespace layoutc;
  std::string out_dir, gallery_dir;
  std::vector<std::string> sources;
  // A later -o or --gallery replaces an earlier one; a flag with no value after it is taken as a
  // source.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-o" && i + 1 < argc) out_dir = argv[++i];
    else if (a == "--gallery" && i + 1 < argc) gallery_dir = argv[++i];
    else sources.push_back(a);
  }
  // Exit status 2 for usage, 1 for failed writes, and fail's exit status 1 for source errors.
  if (sources.empty() || (out_dir.empty() && gallery_dir.empty())) {
    std::fprintf(stderr, "usage: layoutc (-o OUTDIR | --gallery DIR) SOURCE...\n");
    return 2;
  }
  gfx_reset();
  std::vector<source_file> files;
  for (const auto& s : sources) {
    // Every source is parsed and compiled before anything is written, so an error in any source
    // stops the run before output.
    files.push_back(parse(s));
    compile(files.back());
  }
  if (!out_dir.empty()) {
    for (const auto& f : files) {
      std::string path = out_dir + "/" + f.name + ".rsc";
      if (!write_file(path, f.bytes)) {
        std::fprintf(stderr, "layoutc: cannot write %s\n", path.c_str());
        return 1;
      }
    }
  }
  if (!gallery_dir.empty()) return gallery(gallery_dir, files);
  return 0;
}
