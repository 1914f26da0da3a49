#include <gtest/gtest.h>

#include <climits>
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

// Whatever size or count the caller passes, no helper reads or copies beyond
// the first 256 bytes of a text; a buffer whose bytes past 256 differ shows it.
TEST(TextBounds, NothingBeyondTwoHundredFiftySixBytes) {
  std::string a(400, 'a'), b(400, 'a');
  a[300] = 'x';  // differs only beyond the bound
  b[300] = 'y';
  struct row {
    uint16_t max;
    int32_t expected;
  } compares[] = {{256, 0}, {257, 0}, {400, 0}, {65535, 0}, {255, 0}};
  for (const row& r : compares) EXPECT_EQ(text_compare(a.c_str(), b.c_str(), r.max), r.expected) << r.max;
  // A difference at the last byte inside the bound still counts.
  b[255] = 'b';
  EXPECT_EQ(text_compare(a.c_str(), b.c_str(), 400), -1);

  struct copy_row {
    uint16_t size;
    uint32_t copied;  // characters copied + 1
  } copies[] = {{1, 1}, {2, 2}, {256, 256}, {257, 257}, {258, 257}, {500, 257}, {65535, 257}};
  for (const copy_row& r : copies) {
    std::string target(600, '#');
    EXPECT_EQ(text_copy(a.c_str(), target.data(), r.size), r.copied) << r.size;
    EXPECT_EQ(target[r.copied - 1], 0) << r.size;
    EXPECT_EQ(target[r.copied], '#') << r.size;  // nothing written behind the NUL
    EXPECT_EQ(std::string(target.c_str()), std::string(r.copied - 1, 'a')) << r.size;
  }
}

TEST(TextFind, MatchesStartBelowTwoHundredFiftySix) {
  auto text_with = [](size_t at, const std::string& word, size_t length) {
    std::string t(length, '.');
    t.replace(at, word.size(), word);
    return t;
  };
  struct row {
    std::string text;
    std::string pattern;
    int16_t expected;
  } rows[] = {
      {"abc.rsc", ".rsc", 3},
      {"abc", "abcd", -1},
      {"", "a", -1},
      {"abc", "", 0},
      {text_with(252, "needle", 300), "needle", 252},  // runs over byte 256
      {text_with(255, "needle", 300), "needle", 255},  // starts on the last place
      {text_with(256, "needle", 300), "needle", -1},   // starts beyond the window
      {text_with(200, "needle", 300), "needle", 200},
      {text_with(250, "need", 300), "needle", -1},     // the text ends the match
  };
  for (const row& r : rows) EXPECT_EQ(text_find(r.text.c_str(), r.pattern.c_str()), r.expected) << r.pattern;
  // A match is never read past the text's own end.
  const char two[] = {'a', 'b', 0, 'c', 'd', 0};
  EXPECT_EQ(text_find(two, "cd"), -1);
  EXPECT_EQ(text_find(two, "bc"), -1);
}

// Five digits at most: larger magnitudes are shown as the nearest value that
// fits, with the sign kept, and the most negative number is no exception.
TEST(IntToText, OutOfRangeValuesSaturate) {
  struct row {
    int32_t value;
    const char* expected;
  } rows[] = {{100000, "99999"},          {-100000, "-99999"},       {123456, "99999"},
              {-123456, "-99999"},        {INT32_MAX, "99999"},      {INT32_MIN, "-99999"},
              {-99999, "-99999"},         {-1, "-1"},                {100, "100"}};
  for (const row& r : rows) {
    char buf[16];
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(int_to_text(r.value, buf), std::strlen(r.expected)) << r.value;
    EXPECT_STREQ(buf, r.expected) << r.value;
  }
}

// Kilobyte figures are rounded to the nearest, not up: 86,474 bytes are
// 84.4 KB and show as 84. Something is never shown as nothing.
TEST(KilobytesRounded, ToTheNearestAndNeverNothingForSomething) {
  struct row {
    uint64_t bytes;
    uint32_t kb;
  } rows[] = {{0, 0},         {1, 1},         {511, 1},          {512, 1},
              {1023, 1},      {1024, 1},      {1535, 1},         {1536, 2},
              {86474, 84},    {86527, 84},    {86528, 85},       {87040, 85},
              {134217728, 131072}, {~uint64_t(0), 0xFFFFFFFFu}};
  for (const row& r : rows) EXPECT_EQ(kilobytes_rounded(r.bytes), r.kb) << r.bytes;
}

// A name's ending in a list of endings separated by spaces: any case, the
// longest that fits, and never a look past the list's size.
TEST(TextEndingIn, TheLongestEndingOfTheListInAnyCase) {
  struct row {
    const char* name;
    const char* endings;
    uint32_t length;
  } rows[] = {
      {"Horn.wav", ".wav .ogg", 4},
      {"RECORDER.WAV", ".wav .ogg", 4},
      {"c:\\Sounds\\Bell.Ogg", ".wav .ogg", 4},
      {"Horn.wave", ".wav .ogg", 0},
      {"wav", ".wav", 0},  // shorter than the ending
      {".wav", ".wav", 4},
      {"Engine.JPEG", ".png .jpg .jpeg .gif", 5},
      {"Engine.jpg", ".png .jpg .jpeg .gif", 4},
      {"Engine.jpeg", ".peg .jpeg", 5},
      {"Lights.tar.gz", ".gz .tar.gz", 7},  // the longest, whatever the order
      {"Lights.tar.gz", ".tar.gz .gz", 7},
      {"a.tga", "  .bmp   .tga  ", 4},  // spaces of any number
      {"a.tga", "", 0},
      {"", ".wav", 0},
  };
  for (const row& r : rows)
    EXPECT_EQ(text_ending_in(r.name, uint32_t(std::strlen(r.name)), r.endings), r.length)
        << r.name << " in \"" << r.endings << "\"";
  // Only the name's first `length` characters count.
  EXPECT_EQ(text_ending_in("Horn.wav.txt", 8, ".wav"), 4u);
  // A list without a terminator is read to its size only.
  const char unterminated[8] = {'.', 'w', 'a', 'v', ' ', '.', 'o', 'g'};
  EXPECT_EQ(text_ending_in("x.og", 4, unterminated, sizeof unterminated), 3u);
  EXPECT_EQ(text_ending_in("x.ogg", 5, unterminated, sizeof unterminated), 0u);
  EXPECT_EQ(text_ending_in(nullptr, 0, ".wav"), 0u);
}
