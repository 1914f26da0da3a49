#include "base/text.h"

#include <cctype>

int32_t text_compare(const char* a, const char* b, uint16_t max) {
  // However many characters the caller allows, the comparison stops at the
  // scan limit like every other helper.
  const int32_t limit = max < text_scan_limit ? max : text_scan_limit;
  for (int32_t i = 0; i < limit; ++i) {
    const signed char ca = static_cast<signed char>(a[i]);
    const signed char cb = static_cast<signed char>(b[i]);
    if (ca != cb) return ca > cb ? 1 : -1;
    if (ca == 0) return 0;
  }
  return 0;
}

uint32_t text_copy(const char* source, char* target, uint16_t size) {
  if (size == 0) return 0;
  // At most 256 characters, whatever room the target has.
  uint32_t n = 0;
  while (n + 1 < size && n < uint32_t(text_scan_limit) && source[n] != 0) {
    target[n] = source[n];
    ++n;
  }
  target[n] = 0;
  return n + 1;
}

uint32_t text_append(const char* source, char* target) {
  int32_t end = text_length(target);
  int32_t i = 0;
  while (i < 255 && source[i] != 0) {
    target[end + i] = source[i];
    ++i;
  }
  target[end + i] = 0;
  return uint32_t(end + i);
}

int16_t text_find(const char* text, const char* pattern) {
  const int32_t plen = text_length(pattern);
  if (plen == 0) return 0;
  // A match may start at any of the first 256 places and run on beyond them;
  // the text is never read past its own NUL, which no pattern character
  // equals.
  for (int32_t p = 0; p < text_scan_limit && text[p] != 0; ++p) {
    int32_t k = 0;
    while (k < plen && text[p + k] == pattern[k]) ++k;
    if (k == plen) return int16_t(p);
  }
  return -1;
}

void bytes_copy(const void* source, void* target, uint16_t count) {
  const uint8_t* s = static_cast<const uint8_t*>(source);
  uint8_t* t = static_cast<uint8_t*>(target);
  for (uint16_t i = 0; i < count; ++i) t[i] = s[i];
}

uint32_t u32_from_bytes(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) |
         (uint32_t(bytes[3]) << 24);
}

int32_t text_length(const char* text) {
  int32_t n = 0;
  while (n < text_scan_limit && text[n] != 0) ++n;
  return n;
}

int16_t text_to_int(const char* text) {
  const int32_t len = text_length(text);
  // Unsigned arithmetic wraps like the 16-bit original instead of overflowing.
  uint32_t value = 0;
  uint32_t weight = 1;
  bool negative = false;
  for (int32_t i = len - 1; i >= 0; --i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      value += uint32_t(c - '0') * weight;
      weight *= 10;
    } else if (c == '-') {
      negative = !negative;
    } else if (c == '.') {
      value = 0;
      weight = 1;
    } else if (c == ' ' || c == '\t') {
      continue;
    } else {
      return 0;
    }
  }
  return int16_t(negative ? 0u - value : value);
}

uint32_t int_to_text(int32_t value, char* buffer) {
  uint32_t n = 0;
  // The magnitude is taken without negating a signed value, so the most
  // negative number is as well defined as any other.
  uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
  if (value < 0) buffer[n++] = '-';
  // Five digits are all a page has room for: a larger magnitude is shown as
  // the largest that fits, never as a few of its digits.
  if (magnitude > 99999) magnitude = 99999;
  bool started = false;
  for (uint32_t divisor = 10000; divisor >= 1; divisor /= 10) {
    const uint32_t digit = (magnitude / divisor) % 10;
    if (started || digit != 0 || divisor == 1) {
      buffer[n++] = char('0' + digit);
      started = true;
    }
  }
  buffer[n] = 0;
  return n;
}

int32_t clamp_value(int16_t& value, int16_t min, int16_t max) {
  if (value < min) {
    value = min;
    return -1;
  }
  if (value > max) {
    value = max;
    return 1;
  }
  return 0;
}

uint32_t kilobytes_rounded(uint64_t bytes) {
  if (bytes == 0) return 0;
  const uint64_t kb = bytes / 1024 + (bytes % 1024 >= 512 ? 1 : 0);
  if (kb == 0) return 1;
  return kb > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(kb);
}

uint32_t text_ending_in(const char* name, uint32_t length, const char* endings, uint32_t endings_size) {
  if (!name || !endings) return 0;
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
  uint32_t longest = 0;
  uint32_t i = 0;
  while (i < endings_size && endings[i]) {
    while (i < endings_size && endings[i] == ' ') ++i;
    const uint32_t start = i;
    while (i < endings_size && endings[i] && endings[i] != ' ') ++i;
    const uint32_t n = i - start;
    if (n <= longest || n > length) continue;
    bool same = true;
    for (uint32_t k = 0; same && k < n; ++k) same = lower(name[length - n + k]) == lower(endings[start + k]);
    if (same) longest = n;
  }
  return longest;
}
