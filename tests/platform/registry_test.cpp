// The registry file: values come back with their type and bytes, the file
// reads like a Registry Editor export, and a damaged file is never written
// over.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/registry_file.h"
#include "platform/system.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// The uninstall key most tests create under HKEY_LOCAL_MACHINE.
constexpr const char* uninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QuorvanAssistant";

// Reads and writes the registry file of the current root byte for byte, in binary so CRLF line
// ends and a byte-order mark stay as written.
class registry : public temp_root {
 protected:
  std::string file_text() const {
    std::ifstream in(plat_reg_file_path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void write_file(const std::string& text) const {
    std::ofstream(plat_reg_file_path(), std::ios::binary) << text;
  }
};

// Two-call query: the first call, with no buffer, learns the size; the second fills a buffer of
// that size, and the vector is cut to the size reported back. On failure it returns nothing and
// result holds the code.
std::vector<uint8_t> query(const plat_reg_key& key, const char* name, uint32_t& type, int& result) {
  uint32_t size = 0;
  result = plat_reg_query_value(key, name, &type, nullptr, &size);
  if (result != plat_reg_ok) return {};
  std::vector<uint8_t> data(size);
  result = plat_reg_query_value(key, name, &type, data.data(), &size);
  data.resize(size);
  return data;
}

// Makes UTF-16LE bytes from ASCII: each character becomes its byte and a zero; a terminator adds
// two more zero bytes. "ab" gives 61 00 62 00, or with terminator 61 00 62 00 00 00.
std::vector<uint8_t> utf16(const std::string& ascii, bool terminator) {
  std::vector<uint8_t> out;
  for (char c : ascii) {
    out.push_back(uint8_t(c));
    out.push_back(0);
  }
  if (terminator) {
    out.push_back(0);
    out.push_back(0);
  }
  return out;
}

}  // namespace

TEST_F(registry, ValuesComeBackWithTheirTypeAndBytes) {
  plat_reg_key key;
  ASSERT_EQ(plat_reg_create_key(plat_hkey_local_machine, uninstall, key), plat_reg_ok);
  // Each row is a value to set, the type and bytes it must come back with, and, for most, the line
  // it must have in the file.
  struct row {
    const char* name;
    uint32_t type;
    std::vector<uint8_t> data;
    const char* line;  // the value's line in the file, when it has a fixed form
  } rows[] = {
      // A quoted text in the file is the text and its terminating NUL, as
      // the Registry Editor has it; any other REG_SZ content is kept in hex.
      {"DisplayName", plat_reg_sz, utf16("Quorvan Assistant", true), "\"DisplayName\"=\"Quorvan Assistant\""},
      {"Path", plat_reg_sz, utf16("C:\\Program Files\\\"q\"", true),
       "\"Path\"=\"C:\\\\Program Files\\\\\\\"q\\\"\""},
      {"Unterminated", plat_reg_sz, utf16("ab", false), "\"Unterminated\"=hex(1):61,00,62,00"},
      {"Two NULs", plat_reg_sz, {0x61, 0, 0, 0, 0, 0}, "\"Two NULs\"=hex(1):61,00,00,00,00,00"},
      {"NUL inside", plat_reg_sz, {0x61, 0, 0, 0, 0x62, 0, 0, 0}, "\"NUL inside\"=hex(1):61,00,00,00,62,00,00,00"},
      {"Odd", plat_reg_sz, {0x41, 0x00, 0x42}, "\"Odd\"=hex(1):41,00,42"},
      {"Odd NUL", plat_reg_sz, {0x41, 0x00, 0x00}, "\"Odd NUL\"=hex(1):41,00,00"},
      {"Line break", plat_reg_sz, utf16("a\nb", true), nullptr},
      {"Umlaut", plat_reg_sz, {0xFC, 0x00, 0xAC, 0x20, 0, 0}, "\"Umlaut\"=\"\xC3\xBC\xE2\x82\xAC\""},
      {"Surrogate pair", plat_reg_sz, {0x3D, 0xD8, 0x00, 0xDE, 0, 0}, "\"Surrogate pair\"=\"\xF0\x9F\x98\x80\""},
      {"Lone surrogate", plat_reg_sz, {0x00, 0xD8, 0, 0}, "\"Lone surrogate\"=hex(1):00,d8,00,00"},
      {"Empty text", plat_reg_sz, {0, 0}, "\"Empty text\"=\"\""},
      {"No bytes", plat_reg_sz, {}, "\"No bytes\"=hex(1):"},
      {"NoModify", plat_reg_dword, {1, 0, 0, 0}, "\"NoModify\"=dword:00000001"},
      {"Big", plat_reg_dword, {0x78, 0x56, 0x34, 0x12}, "\"Big\"=dword:12345678"},
      {"Short dword", plat_reg_dword, {1, 2}, "\"Short dword\"=hex(4):01,02"},
      {"Blob", plat_reg_binary, {0, 0xFF, 0x10}, "\"Blob\"=hex:00,ff,10"},
      {"Expand", plat_reg_expand_sz, utf16("%PATH%", true), nullptr},
      {"", plat_reg_sz, utf16("default", true), "@=\"default\""},
      {"Two\nlines", plat_reg_dword, {2, 0, 0, 0}, "\"Two\\nlines\"=dword:00000002"},
  };
  // All rows are set first so one read of the file finds every line.
  for (const row& r : rows)
    ASSERT_EQ(plat_reg_set_value(key, r.name, r.type, r.data.data(), uint32_t(r.data.size())), plat_reg_ok) << r.name;
  // A value of 3000 bytes goes over several continued lines.
  std::vector<uint8_t> long_data(3000);
  // i * 7 cut to a byte gives a varied pattern long enough to need continued lines.
  for (size_t i = 0; i < long_data.size(); ++i) long_data[i] = uint8_t(i * 7);
  ASSERT_EQ(plat_reg_set_value(key, "Long", plat_reg_binary, long_data.data(), 3000), plat_reg_ok);

  const std::string text = file_text();
  // The header must open the file, not just appear in it.
  EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\n", 0), 0u);
  EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QuorvanAssistant]\n"),
            std::string::npos);
  // Rows with no fixed line (line break, expandable text) are only checked by reading them back.
  for (const row& r : rows) {
    if (!r.line) continue;
    // The trailing newline makes the match end where the line ends, so a longer value with the
    // same start does not pass.
    EXPECT_NE(text.find(std::string(r.line) + "\n"), std::string::npos) << r.line << "\n" << text;
  }

  // Every row, odd lengths and unterminated texts included, must return its exact type and bytes.
  for (const row& r : rows) {
    uint32_t type = 0;
    int result = -1;
    EXPECT_EQ(query(key, r.name, type, result), r.data) << r.name;
    EXPECT_EQ(result, plat_reg_ok);
    EXPECT_EQ(type, r.type) << r.name;
  }
  uint32_t type = 0;
  int result = -1;
  EXPECT_EQ(query(key, "Long", type, result), long_data);

  // Names are found whatever their case; the buffer too small says how much is needed.
  uint8_t small[4];
  uint32_t size = sizeof small;
  EXPECT_EQ(plat_reg_query_value(key, "displayname", &type, small, &size), plat_reg_more_data);
  // "Quorvan Assistant" is 17 characters plus a terminator, 18 UTF-16 units, so 36 bytes are
  // needed.
  EXPECT_EQ(size, 36u);
}

TEST_F(registry, KeysAboveAreMadeAndOnlyLeafKeysAreDeleted) {
  plat_reg_key key, parent, other;
  // Opening does not make the key; only create does.
  EXPECT_EQ(plat_reg_open_key(plat_hkey_local_machine, uninstall, key), plat_reg_not_found);
  ASSERT_EQ(plat_reg_create_key(plat_hkey_local_machine, uninstall, key), plat_reg_ok);
  ASSERT_EQ(plat_reg_create_key(plat_hkey_local_machine,
                                "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other", other),
            plat_reg_ok);
  ASSERT_EQ(plat_reg_set_dword(other, "Kept", 7), plat_reg_ok);
  ASSERT_EQ(plat_reg_set_text(key, "DisplayName", "Quorvan Assistant"), plat_reg_ok);
  // Deleting a value that was never set reports not found.
  EXPECT_EQ(plat_reg_delete_value(key, "InstallDate"), plat_reg_not_found);

  // Every key on the way exists, in either case.
  ASSERT_EQ(plat_reg_open_key(plat_hkey_local_machine, "SOFTWARE\\microsoft\\Windows\\CurrentVersion\\Uninstall",
                              parent),
            plat_reg_ok);
  EXPECT_EQ(plat_reg_delete_key(parent, "QuorvanAssistant"), plat_reg_ok);
  EXPECT_EQ(plat_reg_open_key(plat_hkey_local_machine, uninstall, key), plat_reg_not_found);
  // A second delete of the same key finds nothing.
  EXPECT_EQ(plat_reg_delete_key(parent, "QuorvanAssistant"), plat_reg_not_found);
  // A handle of the deleted key finds it gone.
  uint32_t size = 0;
  plat_reg_key stale;
  // A handle built by hand, as if opened before the delete: the full path with its root name and
  // marked open.
  std::snprintf(stale.path, sizeof stale.path, "HKEY_LOCAL_MACHINE\\%s", uninstall);
  stale.open = true;
  // Such a handle gets key_deleted, not not_found, for reads and writes alike.
  EXPECT_EQ(plat_reg_query_value(stale, "DisplayName", nullptr, nullptr, &size), plat_reg_key_deleted);
  EXPECT_EQ(plat_reg_set_dword(stale, "x", 1), plat_reg_key_deleted);

  // The neighbour and the keys above stay; a key with sub-keys is not deleted.
  ASSERT_EQ(plat_reg_open_key(plat_hkey_local_machine, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other",
                              other),
            plat_reg_ok);
  uint32_t value = 0;
  size = 4;
  EXPECT_EQ(plat_reg_query_value(other, "Kept", nullptr, &value, &size), plat_reg_ok);
  EXPECT_EQ(value, 7u);
  plat_reg_key windows;
  ASSERT_EQ(plat_reg_open_key(plat_hkey_local_machine, "Software\\Microsoft\\Windows", windows), plat_reg_ok);
  // CurrentVersion still has Uninstall below it, holding Other, so deleting it is denied.
  EXPECT_EQ(plat_reg_delete_key(windows, "CurrentVersion"), plat_reg_access_denied);

  // Names this registry does not take.
  EXPECT_EQ(plat_reg_create_key(plat_hkey_local_machine, "Software\\\\Empty", key), plat_reg_invalid);
  // An empty part, from a doubled or trailing backslash, makes the name invalid.
  EXPECT_EQ(plat_reg_create_key(plat_hkey_local_machine, "Software\\Trailing\\", key), plat_reg_invalid);
  // A 600-character name is refused as well.
  EXPECT_EQ(plat_reg_create_key(plat_hkey_local_machine, std::string(600, 'k').c_str(), key), plat_reg_invalid);
}

// The reader takes REGEDIT4's header as well as the version 5.00 one.
TEST_F(registry, HandWrittenExportIsRead) {
  // CRLF lines, a byte-order mark, comments, a continued hex list, keys
  // above the leaf left out, REGEDIT4's header.
  write_file(
      "\xEF\xBB\xBFREGEDIT4\r\n"
      "; written by hand\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Tessaly]\r\n"
      "\"Name\" = \"Q\\\\A\"\r\n"
      "\"Bytes\"=hex:01,02,\\\r\n"
      "  03,04\r\n"
      "\"Multi\"=hex(7):41,00,00,00,00,00\r\n"
      "@=dword:0000000a\r\n");
  plat_reg_key key;
  // Looked up in lower case though written as "Software\\Tessaly".
  ASSERT_EQ(plat_reg_open_key(plat_hkey_local_machine, "software\\tessaly", key), plat_reg_ok);
  uint32_t type = 0;
  int result = -1;
  EXPECT_EQ(query(key, "Name", type, result), utf16("Q\\A", true));
  EXPECT_EQ(type, plat_reg_sz);
  // The hex list continued over two lines is read as one: 01,02 then 03,04.
  EXPECT_EQ(query(key, "Bytes", type, result), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(type, plat_reg_binary);
  EXPECT_EQ(query(key, "Multi", type, result), (std::vector<uint8_t>{0x41, 0, 0, 0, 0, 0}));
  EXPECT_EQ(type, plat_reg_multi_sz);
  // "@" is the default value, named by the empty string; dword 0000000a comes back little-endian
  // as 10, 0, 0, 0.
  EXPECT_EQ(query(key, "", type, result), (std::vector<uint8_t>{10, 0, 0, 0}));
  plat_reg_key software;
  // Software exists though only the leaf's section was written: keys above a listed key are
  // implied.
  EXPECT_EQ(plat_reg_open_key(plat_hkey_local_machine, "Software", software), plat_reg_ok);
}

TEST_F(registry, DamagedFileIsNeverWrittenOver) {
  // Each text is damaged in one way; the deletion forms "[-...]" and "=-" count as damage here
  // too.
  const char* damaged[] = {
      "not a registry\n",
      "Windows Registry Editor Version 5.00\n\"Orphan\"=\"value before any key\"\n",
      "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\A]\n\"Open=\"x\"\n",
      "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\A]\n\"D\"=dword:1234567890\n",
      "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\A]\n\"H\"=hex:1,02\n",
      "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\A]\n\"H\"=hex:01,\\\n",
      "Windows Registry Editor Version 5.00\n[-HKEY_LOCAL_MACHINE\\A]\n",
      "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\A]\n\"Gone\"=-\n",
      "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\A\n",
      "Windows Registry Editor Version 5.00\n[Software\\NoRoot]\n",
      "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\A]\n\"T\"=\"\xFF\"\n",
  };
  // For each text both create and open report a bad file, and the file is compared byte for byte
  // afterwards, so create must not have written a new file over the damaged one.
  for (const char* text : damaged) {
    write_file(text);
    plat_reg_key key;
    EXPECT_EQ(plat_reg_create_key(plat_hkey_local_machine, "Software\\New", key), plat_reg_bad_file) << text;
    EXPECT_EQ(plat_reg_open_key(plat_hkey_local_machine, "A", key), plat_reg_bad_file) << text;
    EXPECT_EQ(file_text(), text);
  }
}

// Each root is a machine of its own: its registry file lies in it, and a
// key made in one root is not seen from another.
TEST_F(registry, EachRootHasARegistryOfItsOwn) {
  // The registry file lies at the top of the current root.
  EXPECT_EQ(fs::path(plat_reg_file_path()), root / "system.reg");
  plat_reg_key key;
  ASSERT_EQ(plat_reg_create_key(plat_hkey_local_machine, uninstall, key), plat_reg_ok);
  ASSERT_EQ(plat_reg_set_dword(key, "Here", 1), plat_reg_ok);
  EXPECT_TRUE(fs::exists(root / "system.reg"));
  const fs::path other = fresh_temp_folder("qa-registry-other");
  // Pointing QUORVAN_ROOT at a second folder switches to that folder's registry file.
  plat_set_env("QUORVAN_ROOT", other.string().c_str());
  EXPECT_EQ(fs::path(plat_reg_file_path()), other / "system.reg");
  EXPECT_EQ(plat_reg_open_key(plat_hkey_local_machine, uninstall, key), plat_reg_not_found)
      << "another root sees this root's key";
  // Back at the first root its key is found again, so switching roots loses nothing.
  plat_set_env("QUORVAN_ROOT", root.string().c_str());
  EXPECT_EQ(plat_reg_open_key(plat_hkey_local_machine, uninstall, key), plat_reg_ok);
  std::error_code ec;
  // The second root is removed, and an error doing so is ignored.
  fs::remove_all(other, ec);
}

TEST(RegistryText, FormatReadsBackToTheSameTree) {
  // Every value kind the writer makes, read back from its own text.
  reg_tree tree;
  tree.keys.push_back({"HKEY_CURRENT_USER\\A", {}});
  tree.keys.push_back({"HKEY_LOCAL_MACHINE\\B\\C", {}});
  int n = 0;
  // Eight types, among them one that is no known type, each with five data, make 40 values named
  // v0 to v39; the empty data and the 200-byte data, which needs continued lines, are the edge
  // cases.
  for (uint32_t type : {0u, 1u, 2u, 3u, 4u, 7u, 11u, 0xFFFFFFFFu})
    for (std::vector<uint8_t> data : {std::vector<uint8_t>{}, std::vector<uint8_t>{0x41, 0}, std::vector<uint8_t>{1, 2, 3, 4},
                                      std::vector<uint8_t>{0x22, 0, 0x5C, 0}, std::vector<uint8_t>(200, 0x9A)})
      tree.keys[1].values.push_back({"v" + std::to_string(n++), type, data});
  // Formats the tree and parses its own text back.
  const std::string text = reg_format(tree);
  reg_tree back;
  std::string error;
  ASSERT_TRUE(reg_parse(text.data(), text.size(), back, error)) << error;
  // Key A, with no values, must still come back as a key of its own.
  ASSERT_EQ(back.keys.size(), 2u);
  EXPECT_EQ(back.keys[0].path, "HKEY_CURRENT_USER\\A");
  ASSERT_EQ(back.keys[1].values.size(), tree.keys[1].values.size());
  for (size_t i = 0; i < back.keys[1].values.size(); ++i) {
    EXPECT_EQ(back.keys[1].values[i].name, tree.keys[1].values[i].name);
    EXPECT_EQ(back.keys[1].values[i].type, tree.keys[1].values[i].type) << tree.keys[1].values[i].name;
    EXPECT_EQ(back.keys[1].values[i].data, tree.keys[1].values[i].data) << tree.keys[1].values[i].name;
  }
}
