// The demo catalogue's files hold what their kinds promise: a controller or a
// manager page reading them finds the layout it expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/le.h"
#include "support/content_server_process.h"

namespace fs = std::filesystem;

namespace {
// One catalogue file as catalogue_files reads it: the five header fields and every byte after the
// header's 0x03 end mark.
struct store_file {
  std::string path;
  std::string fields[5];  // name, description, category, version, spare
  std::vector<uint8_t> data;
};

// Walks the demo catalogue recursively and splits each regular file into header and data: a 0x02
// start mark, five NUL-terminated fields, a 0x03 end mark, then the data. The header checks are
// EXPECTs, so a file with a bad header is still returned and the tests below still see it.
std::vector<store_file> catalogue_files() {
  std::vector<store_file> out;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(demo_catalogue_path())) {
    // Names starting with a dot are skipped.
    if (!e.is_regular_file() || e.path().filename().string()[0] == '.') continue;
    std::ifstream in(e.path(), std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    store_file f;
    f.path = e.path().string();
    // at() throws on an empty file instead of reading past it, and gtest reports the throw as a
    // failure.
    EXPECT_EQ(b.at(0), 0x02) << f.path;
    size_t at = 1;
    // Each field takes bytes up to its NUL, and ++at steps over that NUL. A field that runs to the
    // end of the file leaves at past the end, so b.at(at) below throws.
    for (std::string& field : f.fields) {
      while (at < b.size() && b[at]) field += char(b[at++]);
      ++at;
    }
    EXPECT_EQ(b.at(at), 0x03) << f.path;
    EXPECT_LE(f.fields[0].size(), 31u);
    EXPECT_TRUE(f.fields[4].empty());
    // The data starts one byte past the 0x03 end mark.
    f.data.assign(b.begin() + long(at) + 1, b.end());
    out.push_back(std::move(f));
  }
  return out;
}

// Samples are packed four to a group and rounded up: 2001 samples give 501 groups.
size_t groups(uint32_t samples) { return (samples + 3) / 4; }

// The data is two le16 values, 240 and 90, then 240 × 90 colour words of two bytes each, so 4 +
// 43200 = 43204 bytes.
TEST(demo_catalogue, PicturesAre240By90InColourWords) {
  int n = 0;
  for (const store_file& f : catalogue_files()) {
    if (f.fields[2] != "Picture") continue;
    SCOPED_TRACE(f.path);
    ++n;
    EXPECT_EQ(f.fields[3], "1.00");
    ASSERT_EQ(f.data.size(), 4u + 240u * 90u * 2u);
    EXPECT_EQ(le16(&f.data[0]), 240);
    EXPECT_EQ(le16(&f.data[2]), 90);
    std::set<uint16_t> colours;
    for (size_t i = 4; i < f.data.size(); i += 2) colours.insert(le16(&f.data[i]));
    EXPECT_GT(colours.size(), 8u);  // drawn, not a blank
  }
  EXPECT_EQ(n, 6);
}

// The data is a count byte, then count 8-byte index entries, each an le32 offset and an le32
// sample count, then the packed groups at five bytes each. The parts must lie back to back from
// the end of the index to the end of the file. Example: count 3 puts the first part at offset 25;
// a part of 2001 samples takes 5 × 501 = 2505 bytes, so the next offset is 2530.
TEST(demo_catalogue, SoundsHaveTheirPartsIndexedAndPacked) {
  std::map<std::string, size_t> parts;
  for (const store_file& f : catalogue_files()) {
    if (f.fields[2] != "Sound") continue;
    SCOPED_TRACE(f.path);
    EXPECT_EQ(f.fields[3], "2.00");
    const size_t count = f.data.at(0);
    ASSERT_TRUE(count == 1 || count == 3);
    parts[f.fields[0]] = count;
    uint32_t expected_offset = uint32_t(1 + 8 * count);
    for (size_t i = 0; i < count; ++i) {
      const uint32_t offset = le32(&f.data[1 + 8 * i]);
      const uint32_t samples = le32(&f.data[5 + 8 * i]);
      EXPECT_EQ(offset, expected_offset);
      EXPECT_GT(samples, 2000u);  // a tenth of a second at least
      expected_offset += uint32_t(5 * groups(samples));
    }
    EXPECT_EQ(f.data.size(), expected_offset);
    // Not silence: the first sample of many groups lies well away from 512.
    size_t loud = 0, all = 0;
    // The loop steps one five-byte group at a time, and i + 5 <= size leaves out a partial group.
    // The first sample of a group is built from ten bits: all of byte 0 and the top two bits of
    // byte 1.
    for (size_t i = 1 + 8 * count; i + 5 <= f.data.size(); i += 5, ++all)
      if (std::abs((f.data[i] << 2 | f.data[i + 1] >> 6) - 512) > 100) ++loud;
    EXPECT_GT(loud, all / 50);
  }
  // parts is keyed by name, so this also demands exactly these six distinct names.
  EXPECT_EQ(parts, (std::map<std::string, size_t>{{"Steam Whistle", 3},
                                                   {"Diesel Horn", 3},
                                                   {"Steam Chuff", 3},
                                                   {"Station Bell", 1},
                                                   {"Guard Whistle", 1},
                                                   {"Coupling Clank", 1}}));
}

// The data is a channel byte, an le16 total and three le16 section lengths that add up to the
// total, then channels × total level bytes. Example: 2 channels with a total of 300 give 9 + 600 =
// 609 bytes.
TEST(demo_catalogue, LightEffectsHaveSectionsAndLevelsUpTo100) {
  int two_channels = 0, n = 0;
  for (const store_file& f : catalogue_files()) {
    if (f.fields[2] != "Light Effect") continue;
    SCOPED_TRACE(f.path);
    ++n;
    EXPECT_EQ(f.fields[3], "2.00");
    const uint8_t channels = f.data.at(0);
    ASSERT_TRUE(channels == 1 || channels == 2);
    two_channels += channels == 2;
    const uint16_t total = le16(&f.data[1]);
    EXPECT_EQ(total, le16(&f.data[3]) + le16(&f.data[5]) + le16(&f.data[7]));
    EXPECT_LE(total, 400);
    ASSERT_EQ(f.data.size(), 9u + channels * total);
    for (size_t i = 9; i < f.data.size(); ++i) EXPECT_LE(f.data[i], 100);
  }
  EXPECT_EQ(n, 4);
  EXPECT_EQ(two_channels, 1);
}

// Projects: the data length their counts give, a program that starts and
// ends as it must with every jump landing where its block says, and names
// that the catalogue holds.
TEST(demo_catalogue, ProjectsHoldLinkedProgramsAndNameCatalogueFiles) {
  // The names of all catalogue files, so that a project may only name files the catalogue holds.
  std::set<std::string> names;
  const std::vector<store_file> files = catalogue_files();
  for (const store_file& f : files) names.insert(f.fields[0]);
  int n = 0;
  for (const store_file& f : files) {
    if (f.fields[2] != "Acc. Project") continue;
    SCOPED_TRACE(f.path);
    ++n;
    EXPECT_EQ(f.fields[1], "User");
    EXPECT_EQ(f.fields[3], "1.00");
    const std::vector<uint8_t>& d = f.data;
    const std::string module(reinterpret_cast<const char*>(&d[0]));
    EXPECT_TRUE(module == "VR-6" || module == "KT-4") << module;
    // The counts sit at bytes 14 to 19. Records follow the 20-byte head in this order: pictures,
    // nb, nv, ni, the nt texts of 32 bytes each, then np program bytes.
    const size_t pictures = d[14], nb = d[15], nv = d[16], ni = d[17], nt = d[18], np = d[19];
    ASSERT_EQ(d.size(), 20 + 19 * nb + 32 * (pictures + nv + nt) + 2 * ni + np);
    EXPECT_TRUE(names.count(reinterpret_cast<const char*>(&d[20])));  // the picture
    const size_t texts = 20 + 32 * pictures + 19 * nb + 32 * nv + 2 * ni;
    for (size_t i = 0; i < nt; ++i) EXPECT_TRUE(names.count(reinterpret_cast<const char*>(&d[texts + 32 * i])));
    const uint8_t* p = &d[texts + 32 * nt];
    // The byte length of each instruction, indexed by its first byte from 0 to 18.
    static const uint8_t length[19] = {1, 4, 4, 4, 2, 1, 3, 5, 4, 4, 2, 2, 2, 2, 5, 2, 2, 3, 1};
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[np - 1], 18);
    size_t at = 0, at_if = 0, at_else = 0;
    while (at < np && p[at] != 18) {
      // This check keeps the index into length in range before it is used.
      ASSERT_LE(p[at], 18);
      // Only the most recent 1 and 4 are remembered. Example: a 1 at 10, a 4 at 30 and a 5 at 40
      // need p[13] = 22 and p[31] = 11.
      if (p[at] == 1) at_if = at;
      if (p[at] == 4) at_else = at;
      if (p[at] == 5) {
        EXPECT_EQ(at_if + p[at_if + 3], at_else + 2);  // past the Else
        EXPECT_EQ(at_else + p[at_else + 1], at + 1);   // past the End If
      }
      at += length[p[at]];
    }
    // The walk must stop exactly on the final byte: the instruction lengths add up to np - 1 and
    // no earlier 18 ends it.
    EXPECT_EQ(at, np - 1);
  }
  EXPECT_EQ(n, 2);
}

TEST(demo_catalogue, TheProductProgramHasTwoRevisionBlocks) {
  const fs::path product = fs::path(demo_catalogue_path()) / "Product Programs" / "QC-200 Rev 2.10";
  std::vector<std::string> blocks;
  // directory_iterator gives no fixed order, so the names are sorted before they are compared.
  for (const fs::directory_entry& e : fs::directory_iterator(product)) blocks.push_back(e.path().filename().string());
  std::sort(blocks.begin(), blocks.end());
  EXPECT_EQ(blocks, (std::vector<std::string>{"1.50", "2.00"}));
  int programs = 0;
  for (const store_file& f : catalogue_files())
    if (f.fields[2] == "Product Program") {
      ++programs;
      EXPECT_GT(f.data.size(), 20000u);
    }
  EXPECT_EQ(programs, 3);  // the firmware in both blocks, the fonts in one
}
}  // namespace
