// The per-user installation of a package: the package's resource files come
// into a user's data folder at the first start and again after an upgrade,
// never at an ordinary start, and a failed copy is retried next time.
#include <filesystem>
#include <fstream>

#include "storage/package_resources.h"
#include "storage/resource_import.h"
#include "store_fixture.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class package_resources_test : public store_test {
 protected:
  void SetUp() override {
    store_test::SetUp();
    package_ = root_ / "usr/share/quorvan-assistant";
    fs::create_directories(package_ / "rsc");
    data_ = host(storage_data_folder);
  }
  void ship(const std::string& version, uint32_t seed) {
    std::ofstream(package_ / "package-version") << version << "\n";
    write_bytes(package_ / "rsc/QA Alpha.rsc", resource_bytes("QA Alpha", 700, seed));
    write_bytes(package_ / "rsc/QA Beta.rsc", resource_bytes("QA Beta", 5000, seed + 1));
  }
  int refresh() { return package_resources_refresh(package_.string().c_str()); }
  std::string stamp() const {
    std::ifstream in(data_ / package_stamp_name);
    std::string s;
    std::getline(in, s);
    return s;
  }
  std::vector<uint8_t> stored(const char* name) {
    const int16_t i = fs_find(name);
    if (i < 0) return {};
    std::vector<uint8_t> b(fs_length(i));
    fs_read(i, 0, b.data(), uint32_t(b.size()));
    return b;
  }
  fs::path package_, data_;
};

TEST_F(package_resources_test, FirstStartAndEachUpgradeBringTheResourcesOrdinaryStartsDoNot) {
  ship("4.1.0", 1);
  // First start: no data folder yet.
  ASSERT_FALSE(fs::exists(data_));
  EXPECT_EQ(refresh(), 2);
  EXPECT_EQ(stamp(), "4.1.0");
  EXPECT_EQ(read_bytes(data_ / "QA Beta.rsc"), read_bytes(package_ / "rsc/QA Beta.rsc"));
  resource_import();
  EXPECT_EQ(stored("QA Alpha"), resource_bytes("QA Alpha", 700, 1));
  EXPECT_FALSE(fs::exists(data_ / "QA Alpha.rsc"));

  // An ordinary start copies nothing: a file the user's store lost stays lost
  // until the next upgrade.
  ASSERT_EQ(fs_delete(fs_find("QA Alpha")), fs_ok);
  fs_run();
  EXPECT_EQ(refresh(), 0);
  EXPECT_FALSE(fs::exists(data_ / "QA Alpha.rsc"));

  // The upgrade: the new files replace the stored ones.
  ship("4.2.0", 7);
  EXPECT_EQ(refresh(), 2);
  EXPECT_EQ(stamp(), "4.2.0");
  resource_import();
  EXPECT_EQ(stored("QA Alpha"), resource_bytes("QA Alpha", 700, 7));
  EXPECT_EQ(stored("QA Beta"), resource_bytes("QA Beta", 5000, 8));
  EXPECT_TRUE(headless_messages().empty());
}

TEST_F(package_resources_test, NoPackageNoVersionNothingCopied) {
  EXPECT_EQ(package_resources_refresh(""), 0);
  EXPECT_EQ(package_resources_refresh(nullptr), 0);
  write_bytes(package_ / "rsc/QA Alpha.rsc", resource_bytes("QA Alpha", 10, 1));
  EXPECT_EQ(refresh(), 0);  // no package-version file
  EXPECT_FALSE(fs::exists(data_ / "QA Alpha.rsc"));
  EXPECT_FALSE(fs::exists(data_ / package_stamp_name));
}

TEST_F(package_resources_test, AFailedCopyIsReportedAndTriedAgainAtTheNextStart) {
  ship("4.1.0", 1);
  // Something in the way of one file: a folder under its name.
  fs::create_directories(data_ / "QA Beta.rsc");
  EXPECT_EQ(refresh(), -1);
  ASSERT_EQ(headless_messages().size(), 1u);
  EXPECT_NE(headless_messages()[0].text.find("ERROR - Could not copy the resource file"), std::string::npos);
  EXPECT_FALSE(fs::exists(data_ / package_stamp_name));
  fs::remove(data_ / "QA Beta.rsc");
  EXPECT_EQ(refresh(), 2);
  EXPECT_EQ(stamp(), "4.1.0");
  EXPECT_EQ(read_bytes(data_ / "QA Beta.rsc"), read_bytes(package_ / "rsc/QA Beta.rsc"));
}

}  // namespace
