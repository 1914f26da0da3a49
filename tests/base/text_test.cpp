#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/text.h"

TEST(TextCompare, Cases) {
  struct row {
    const char* a;
    const char* b;
    uint16_t max;
    int32_t expected;
  } rows[] = {
      {"4.01", "4.01", 7, 0}, {"4.00", "4.01", 7, -1}, {"abc", "abd", 2, 0},
      {"abd", "abc", 3, 1},   {"x", "y", 0, 0},        {"ab", "abc", 5, -1},
      // Characters compare as signed bytes: 0x80 sorts below 'a'.
      {"\x80", "a", 1, -1},
  };
  for (const row& r : rows) EXPECT_EQ(text_compare(r.a, r.b, r.max), r.expected) << r.a << " vs " << r.b;
}

TEST(TextCopy, BoundedBySize) {
  char out[8];
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(text_copy("hello", out, 1), 1u);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(text_copy("hello world", out, 6), 6u);
  EXPECT_STREQ(out, "hello");
  EXPECT_EQ(text_copy("hi", out, 8), 3u);
  EXPECT_STREQ(out, "hi");
}

TEST(TextAppendFindLength, Basics) {
  char buf[64] = "Quorvan";
  EXPECT_EQ(text_append(" Assistant", buf), 17u);
  EXPECT_STREQ(buf, "Quorvan Assistant");
  EXPECT_EQ(text_find(buf, "Assist"), 8);
  EXPECT_EQ(text_find(buf, ""), 0);
  EXPECT_EQ(text_find(buf, "zz"), -1);
  EXPECT_EQ(text_find("abc.rsc", ".rsc"), 3);
  EXPECT_EQ(text_length(buf), 17);
  // No terminator within 256 bytes: the length stops there.
  std::string long_text(300, 'a');
  EXPECT_EQ(text_length(long_text.c_str()), 256);
}

TEST(TextToInt, Cases) {
  struct row {
    const char* text;
    int16_t expected;
  } rows[] = {{"-250", -250}, {"1 2", 12}, {"3x", 0}, {"7.9", 7}, {"", 0},
              {"12.5", 12},  {"0", 0},    {"398", 398}, {"\t42", 42}, {"--5", 5}};
  for (const row& r : rows) EXPECT_EQ(text_to_int(r.text), r.expected) << '"' << r.text << '"';
}

TEST(IntToText, Cases) {
  struct row {
    int32_t value;
    const char* expected;
  } rows[] = {{0, "0"}, {-5, "-5"}, {10200, "10200"}, {7, "7"}, {99999, "99999"}, {-32768, "-32768"}};
  for (const row& r : rows) {
    char buf[16];
    EXPECT_EQ(int_to_text(r.value, buf), std::strlen(r.expected));
    EXPECT_STREQ(buf, r.expected);
  }
}

TEST(ClampValue, RaisesLowersOrKeeps) {
  int16_t v = 70;
  EXPECT_EQ(clamp_value(v, 1, 64), 1);
  EXPECT_EQ(v, 64);
  v = -3;
  EXPECT_EQ(clamp_value(v, 1, 64), -1);
  EXPECT_EQ(v, 1);
  v = 10;
  EXPECT_EQ(clamp_value(v, 1, 64), 0);
  EXPECT_EQ(v, 10);
}

TEST(Bytes, CopyAndLittleEndian) {
  const uint8_t src[4] = {0x78, 0x56, 0x34, 0x12};
  uint8_t dst[4] = {};
  bytes_copy(src, dst, 4);
  EXPECT_EQ(u32_from_bytes(dst), 0x12345678u);
}
