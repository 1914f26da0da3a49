// Text values read back through the registry: each ends with its NUL, and
// its size counts it. Readers such as Add/Remove Programs take a text's end
// from that NUL; a text without one runs on into whatever follows it.
// Sandboxed, the registry is the registry file; without QUORVAN_ROOT it is
// the system's own (on Windows RegQueryValueEx reads the value back; on
// Linux the user's registry file, here in a folder of the test's).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/system.h"

namespace fs = std::filesystem;

namespace {

std::string saved(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

void restore(const char* name, const std::string& value) { plat_set_env(name, value.empty() ? nullptr : value.c_str()); }

std::vector<uint8_t> with_nul(const std::string& text) {
  std::vector<uint8_t> out;
  for (char c : text) out.insert(out.end(), {uint8_t(c), 0});
  out.insert(out.end(), {0, 0});
  return out;
}

}  // namespace

TEST(RegistryTexts, TextsReadBackWithTheirNul) {
  const std::string seed = std::to_string(::testing::UnitTest::GetInstance()->random_seed());
  const fs::path folder = fs::temp_directory_path() / ("qa-regtext-" + seed);
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string root_before = saved("QUORVAN_ROOT"), data_before = saved("XDG_DATA_HOME");
  // A key of this test's own: the system's registry is shared.
  const std::string parent = "Software\\Tessaly Workshop Tests";
  const std::string sub = "Texts " + seed;
  const std::string key_path = parent + "\\" + sub;
  const std::string texts[] = {
      "Quorvan Assistant",
      "3.21",
      "",
      "c:\\Program Files\\Tessaly Workshop\\Quorvan Assistant\\QuorvanAssistantUninstall.exe",
      std::string(300, 'x'),
  };
  for (const bool sandboxed : {true, false}) {
    SCOPED_TRACE(sandboxed ? "the registry file below QUORVAN_ROOT" : "the system's registry");
    if (sandboxed) {
      plat_set_env("QUORVAN_ROOT", (folder / "root").string().c_str());
    } else {
      plat_set_env("QUORVAN_ROOT", nullptr);
      plat_set_env("XDG_DATA_HOME", (folder / "share").string().c_str());
    }
    plat_reg_key key;
    ASSERT_EQ(plat_reg_create_key(plat_hkey_current_user, key_path.c_str(), key), plat_reg_ok);
    for (size_t i = 0; i < std::size(texts); ++i) {
      const std::string name = "Text " + std::to_string(i);
      const std::string& text = texts[i];
      SCOPED_TRACE(name);
      ASSERT_EQ(plat_reg_set_text(key, name.c_str(), text.c_str()), plat_reg_ok);
      uint32_t type = 0, size = 0;
      ASSERT_EQ(plat_reg_query_value(key, name.c_str(), &type, nullptr, &size), plat_reg_ok);
      EXPECT_EQ(type, plat_reg_sz);
      EXPECT_EQ(size, 2 * (text.size() + 1));
      std::vector<uint8_t> bytes(size + 8, 0xEE);
      uint32_t room = uint32_t(bytes.size());
      ASSERT_EQ(plat_reg_query_value(key, name.c_str(), &type, bytes.data(), &room), plat_reg_ok);
      ASSERT_EQ(room, size);
      bytes.resize(room);
      EXPECT_EQ(bytes, with_nul(text));
      // A buffer one unit short (no room for the NUL) is told the size needed.
      if (size >= 2) {
        std::vector<uint8_t> small(size);  // never empty: a null buffer asks for the size only
        uint32_t short_room = size - 2;
        EXPECT_EQ(plat_reg_query_value(key, name.c_str(), &type, small.data(), &short_room), plat_reg_more_data);
        EXPECT_EQ(short_room, size);
      }
    }
    plat_reg_close_key(key);
    plat_reg_key above;
    ASSERT_EQ(plat_reg_open_key(plat_hkey_current_user, parent.c_str(), above), plat_reg_ok);
    EXPECT_EQ(plat_reg_delete_key(above, sub.c_str()), plat_reg_ok);
    plat_reg_key software;
    if (plat_reg_open_key(plat_hkey_current_user, "Software", software) == plat_reg_ok)
      plat_reg_delete_key(software, "Tessaly Workshop Tests");
  }
  restore("QUORVAN_ROOT", root_before);
  restore("XDG_DATA_HOME", data_before);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}
