// The registry file's text: the Registry Editor's export format, read
// strictly (anything else makes the file unreadable rather than half read)
// and written so that every value comes back with the same type and bytes.
#include "platform/registry_file.h"

#include <cstdio>
#include <cstring>

namespace {

// The header written by reg_format and accepted first; the older REGEDIT4 header below is accepted
// too, but a file read with it is always written back with this one.
constexpr const char* header_v5 = "Windows Registry Editor Version 5.00";
constexpr const char* header_v4 = "REGEDIT4";

// Lowers ASCII letters only, so bytes above 0x7F compare exactly and two spellings differing only
// in accented letters stay two names.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Strips spaces and tabs only; a carriage return is removed while the text is split into lines,
// before this runs.
std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// UTF-8 to UTF-16LE bytes; false on a malformed sequence.
bool utf8_to_utf16(const std::string& in, std::vector<uint8_t>& out) {
  // Each code point goes out as one or two little-endian UTF-16 units appended to `out`; nothing
  // is cleared, so the caller starts with an empty vector.
  size_t i = 0;
  while (i < in.size()) {
    const uint8_t c = uint8_t(in[i]);
    uint32_t cp = 0;
    size_t extra = 0;
    // The lead byte gives the payload bits and how many continuation bytes follow; a stray
    // continuation byte (10xxxxxx) or a byte of 0xF8 and above is refused.
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else {
      return false;
    }
    // Every continuation byte must lie inside the string; a sequence cut off at the end is
    // refused.
    if (extra && i + extra >= in.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const uint8_t d = uint8_t(in[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not text.
    static const uint32_t least[4] = {0, 0x80, 0x800, 0x10000};
    // `least[extra]` is the smallest code point that needs that many bytes: C0 80 decodes to 0
    // with extra 1, below 0x80, so it is refused.
    if (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
    auto unit = [&](uint32_t u) {
      out.push_back(uint8_t(u & 0xFF));
      out.push_back(uint8_t(u >> 8));
    };
    // A surrogate pair for the upper planes: U+1F600 minus 0x10000 is 0xF600, giving units 0xD83D
    // and 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      unit(0xD800 | (cp >> 10));
      unit(0xDC00 | (cp & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return true;
}

// The REG_SZ bytes as the text of a "..." value, when they are exactly a
// text's code units and its terminating NUL: even length, the last unit
// NUL and no other, no control character, surrogates only in pairs.
bool utf16_as_text(const std::vector<uint8_t>& data, std::string& out) {
  // An odd length or no final NUL unit sends the value to the hex(1) form, so these bytes are
  // still written exactly.
  if (data.size() < 2 || data.size() % 2) return false;
  if (data[data.size() - 2] != 0 || data[data.size() - 1] != 0) return false;
  const size_t end = data.size() - 2;
  out.clear();
  for (size_t i = 0; i < end; i += 2) {
    uint32_t u = uint32_t(data[i]) | (uint32_t(data[i + 1]) << 8);
    // Control characters, including a NUL before the last unit, cannot stand inside quotes on one
    // line.
    if (u < 0x20 || u == 0x7F) return false;
    if (u >= 0xDC00 && u <= 0xDFFF) return false;
    if (u >= 0xD800 && u <= 0xDBFF) {
      // A high surrogate needs a low one before the terminator; `i + 3 >= end` means no whole unit
      // follows.
      if (i + 3 >= end) return false;
      const uint32_t low = uint32_t(data[i + 2]) | (uint32_t(data[i + 3]) << 8);
      if (low < 0xDC00 || low > 0xDFFF) return false;
      u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    if (u < 0x80) {
      // Escapes quote and backslash as read_quoted undoes them, so the text reads back the same.
      if (u == '"' || u == '\\') out += '\\';
      out += char(u);
    } else if (u < 0x800) {
      out += char(0xC0 | (u >> 6));
      out += char(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
      out += char(0xE0 | (u >> 12));
      out += char(0x80 | ((u >> 6) & 0x3F));
      out += char(0x80 | (u & 0x3F));
    } else {
      out += char(0xF0 | (u >> 18));
      out += char(0x80 | ((u >> 12) & 0x3F));
      out += char(0x80 | ((u >> 6) & 0x3F));
      out += char(0x80 | (u & 0x3F));
    }
  }
  return true;
}

// A quoted text starting at s[pos] == '"': its unescaped content, pos moved
// behind the closing quote.
bool read_quoted(const std::string& s, size_t& pos, std::string& out) {
  // Only \\, \" and \n are escapes; any other backslash pair, or a line ending before the closing
  // quote, gives false.
  if (pos >= s.size() || s[pos] != '"') return false;
  ++pos;
  out.clear();
  while (pos < s.size()) {
    const char c = s[pos++];
    if (c == '"') return true;
    if (c == '\\') {
      if (pos >= s.size()) return false;
      const char e = s[pos++];
      if (e == '\\' || e == '"')
        out += e;
      else if (e == 'n')
        out += '\n';
      else
        return false;
    } else {
      out += c;
    }
  }
  return false;
}

bool valid_key_path(const std::string& path) {
  // Under 512 characters, so the path and its NUL fit a handle's plat_reg_path_max buffer.
  if (path.empty() || path.size() >= 512) return false;
  // Only the HKEY_ prefix is checked; the root name after it is taken as written.
  if (path.compare(0, 5, "HKEY_") != 0) return false;
  // No empty component: no leading, trailing or doubled backslash.
  if (path.front() == '\\' || path.back() == '\\') return false;
  if (path.find("\\\\") != std::string::npos) return false;
  for (char c : path)
    if (uint8_t(c) < 0x20) return false;
  return true;
}

// Finds the section case-insensitively, so a second "[...]" of the same key adds to the first and
// the first spelling stays. The reference holds only until the next push_back; reg_parse takes a
// fresh one at each section.
reg_key_record& key_for(reg_tree& tree, const std::string& path) {
  for (reg_key_record& k : tree.keys)
    if (reg_same_name(k.path, path)) return k;
  tree.keys.push_back(reg_key_record{path, {}});
  return tree.keys.back();
}

// A repeated name replaces the earlier value in its place, and the later line's spelling of the
// name comes with it.
void set_value(reg_key_record& key, reg_value&& v) {
  for (reg_value& old : key.values)
    if (reg_same_name(old.name, v.name)) {
      old = std::move(v);
      return;
    }
  key.values.push_back(std::move(v));
}

// The bytes of a hex list "aa,bb,..": false on anything else.
bool read_hex_list(const std::string& list, std::vector<uint8_t>& out) {
  out.clear();
  const std::string t = trim(list);
  // An empty list is zero bytes, which is how reg_format writes an empty value ("hex:").
  if (t.empty()) return true;
  size_t pos = 0;
  for (;;) {
    while (pos < t.size() && (t[pos] == ' ' || t[pos] == '\t')) ++pos;
    // Each byte is exactly two hex digits: "a,0b" is refused, not read as 0a.
    if (pos + 2 > t.size()) return false;
    const int hi = hex_digit(t[pos]), lo = hex_digit(t[pos + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(uint8_t(hi * 16 + lo));
    if (out.size() > reg_data_max) return false;
    pos += 2;
    while (pos < t.size() && (t[pos] == ' ' || t[pos] == '\t')) ++pos;
    if (pos == t.size()) return true;
    if (t[pos] != ',') return false;
    ++pos;
  }
}

// Always false, so a parse step can return its result directly.
bool fail(std::string& error, size_t line, const char* what) {
  error = "line " + std::to_string(line) + ": " + what;
  return false;
}

}  // namespace

bool reg_same_name(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool reg_parse(const char* text, size_t size, reg_tree& tree, std::string& error) {
  tree.keys.clear();
  error.clear();
  // A null text reads as an empty one, an empty registry.
  std::string all(text ? text : "", text ? size : 0);
  if (all.size() >= 3 && all.compare(0, 3, "\xEF\xBB\xBF") == 0) all.erase(0, 3);
  // A NUL byte anywhere refuses the file; a UTF-16 text, which has a zero byte in every ASCII
  // character, ends here.
  if (all.find('\0') != std::string::npos) return fail(error, 1, "a NUL byte in the file");

  std::vector<std::string> lines;
  size_t start = 0;
  // A final newline adds no empty line: `start` then equals the size and the loop stops.
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }

  bool header_seen = false;
  reg_key_record* key = nullptr;
  for (size_t n = 0; n < lines.size(); ++n) {
    const size_t line_no = n + 1;
    std::string line = trim(lines[n]);
    if (line.empty() || line[0] == ';') continue;
    // The first line that is neither blank nor a ';' comment must be the header.
    if (!header_seen) {
      if (line != header_v5 && line != header_v4) return fail(error, line_no, "not a registry file");
      header_seen = true;
      continue;
    }
    if (line[0] == '[') {
      if (line.back() != ']') return fail(error, line_no, "a key without its closing bracket");
      const std::string path = line.substr(1, line.size() - 2);
      // "[-path]" deletes a key in an export to be merged; a stored file holds no deletions, so it
      // is refused.
      if (!path.empty() && path[0] == '-') return fail(error, line_no, "a key deletion is not a key");
      if (!valid_key_path(path)) return fail(error, line_no, "a key path this registry does not take");
      key = &key_for(tree, path);
      continue;
    }
    if (!key) return fail(error, line_no, "a value before the first key");

    reg_value v;
    size_t pos = 0;
    // "@" names the default value; a quoted empty name "" gives the same empty name and so the
    // same value.
    if (line[0] == '@') {
      pos = 1;
    } else if (!read_quoted(line, pos, v.name)) {
      return fail(error, line_no, "a value name that is not quoted");
    }
    if (v.name.size() > reg_name_max) return fail(error, line_no, "a value name that is too long");
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    if (pos >= line.size() || line[pos] != '=') return fail(error, line_no, "a value without '='");
    ++pos;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    const std::string rest = line.substr(pos);

    if (!rest.empty() && rest[0] == '"') {
      std::string s;
      size_t p = 0;
      // Only blanks may follow the closing quote.
      if (!read_quoted(rest, p, s) || !trim(rest.substr(p)).empty())
        return fail(error, line_no, "a text value that does not end with its quote");
      v.type = 1;
      if (!utf8_to_utf16(s, v.data)) return fail(error, line_no, "a text value that is not UTF-8");
      // A quoted text holds its terminating NUL, as the Registry Editor has it.
      v.data.push_back(0);
      v.data.push_back(0);
      if (v.data.size() > reg_data_max) return fail(error, line_no, "a value that is too long");
    } else if (rest.compare(0, 6, "dword:") == 0) {
      const std::string digits = trim(rest.substr(6));
      // One to eight digits are taken: "dword:1f" gives 0x1F, stored as 1f 00 00 00.
      if (digits.empty() || digits.size() > 8) return fail(error, line_no, "a dword that is not 8 hex digits");
      uint32_t value = 0;
      for (char c : digits) {
        const int d = hex_digit(c);
        if (d < 0) return fail(error, line_no, "a dword that is not 8 hex digits");
        value = value * 16 + uint32_t(d);
      }
      v.type = 4;
      for (int i = 0; i < 4; ++i) v.data.push_back(uint8_t(value >> (8 * i)));
    } else if (rest.compare(0, 3, "hex") == 0) {
      size_t p = 3;
      // Plain "hex:" is REG_BINARY; "hex(N):" takes N in hex, so hex(7) is type 7 and hex(1) a
      // REG_SZ kept as raw bytes.
      v.type = 3;
      if (p < rest.size() && rest[p] == '(') {
        const size_t close = rest.find(')', p);
        if (close == std::string::npos || close == p + 1 || close - p - 1 > 8)
          return fail(error, line_no, "a hex type that is not a number");
        uint32_t type = 0;
        for (size_t i = p + 1; i < close; ++i) {
          const int d = hex_digit(rest[i]);
          if (d < 0) return fail(error, line_no, "a hex type that is not a number");
          type = type * 16 + uint32_t(d);
        }
        v.type = type;
        p = close + 1;
      }
      if (p >= rest.size() || rest[p] != ':') return fail(error, line_no, "a hex value without ':'");
      std::string list = rest.substr(p + 1);
      // Long lists go on over the next lines, each line but the last ending in a backslash.
      while (!trim(list).empty() && trim(list).back() == '\\') {
        list = trim(list);
        list.pop_back();
        if (++n >= lines.size()) return fail(error, line_no, "a hex list that ends in a continuation");
        list += trim(lines[n]);
        // About three characters a byte ("xx,"), plus slack, bounds the joined text before it is
        // decoded.
        if (list.size() > 3 * reg_data_max + 16) return fail(error, line_no, "a value that is too long");
      }
      if (!read_hex_list(list, v.data)) return fail(error, line_no, "a hex list that is not bytes");
    } else {
      return fail(error, line_no, "a value of a kind this registry does not take");
    }
    set_value(*key, std::move(v));
  }
  // A text of blank lines and comments only is an empty registry, as a
  // missing file is.
  return true;
}

std::string reg_format(const reg_tree& tree) {
  std::string out = std::string(header_v5) + "\n";
  for (const reg_key_record& k : tree.keys) {
    out += "\n[" + k.path + "]\n";
    for (const reg_value& v : k.values) {
      std::string line;
      // An empty name is written "@" and read back as the default value.
      if (v.name.empty()) {
        line = "@=";
      } else {
        line = "\"";
        for (char c : v.name) {
          if (c == '\n') {
            line += "\\n";  // a name may hold a line break, the line may not
            continue;
          }
          if (c == '"' || c == '\\') line += '\\';
          line += c;
        }
        line += "\"=";
      }
      std::string text;
      // A REG_SZ that utf16_as_text refuses falls through to hex(1), as a dword value not exactly
      // 4 bytes falls to hex(4).
      if (v.type == 1 && utf16_as_text(v.data, text)) {
        line += "\"" + text + "\"";
      } else if (v.type == 4 && v.data.size() == 4) {
        char digits[16];
        const uint32_t value = uint32_t(v.data[0]) | (uint32_t(v.data[1]) << 8) | (uint32_t(v.data[2]) << 16) |
                               (uint32_t(v.data[3]) << 24);
        std::snprintf(digits, sizeof digits, "dword:%08x", value);
        line += digits;
      } else {
        char prefix[32];
        if (v.type == 3)
          std::snprintf(prefix, sizeof prefix, "hex:");
        else
          std::snprintf(prefix, sizeof prefix, "hex(%x):", unsigned(v.type));
        line += prefix;
        // Lines of about 80 characters, continued with a backslash.
        for (size_t i = 0; i < v.data.size(); ++i) {
          char byte[4];
          std::snprintf(byte, sizeof byte, "%02x", unsigned(v.data[i]));
          line += byte;
          if (i + 1 < v.data.size()) {
            line += ',';
            // After a comma, a line past 76 characters ends with a backslash and goes on indented
            // by two spaces; the reader trims the indent and joins the pieces.
            if (line.size() > 76) {
              out += line + "\\\n";
              line = "  ";
            }
          }
        }
      }
      // A value with no bytes leaves "hex:" or "hex(N):" with nothing after it, read back as zero
      // bytes.
      out += line + "\n";
    }
  }
  return out;
}
