// Files from outside the program are read only when they are regular files:
// a pipe, a device or a folder is refused at once, never waited on, and on
// Windows so are the names the system keeps for its devices. The import of
// resource files skips such an entry and takes the others; a package stamp
// that cannot be read is not written over.
#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "platform/files.h"
#include "storage/package_resources.h"
#include "storage/resource_import.h"
#include "store_fixture.h"
#include "support/hang_guard.h"

namespace fs = std::filesystem;

namespace {

using outside_files_test = store_test;

void write_text(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Only where folders hold pipes (plat_folders_hold_special_files).
bool make_fifo(const fs::path& p) {
  fs::create_directories(p.parent_path());
  return std::system(("mkfifo '" + p.string() + "'").c_str()) == 0;
}

}  // namespace

// What the platform says of its folders is what they do: a pipe can be made
// in one exactly where folders hold special files, and a folder with a file
// held open in it can be removed exactly where open files do not keep it.
TEST_F(outside_files_test, FoldersHoldWhatThePlatformSays) {
  const fs::path probe = root_ / "c" / "Probe";
  EXPECT_EQ(make_fifo(probe / "pipe"), plat_folders_hold_special_files);
  fs::remove_all(probe);
  write_text(probe / "held.txt", "held");
  std::FILE* held = plat_fopen("c:\\Probe\\held.txt", "rb");
  ASSERT_NE(held, nullptr);
  std::error_code ec;
  fs::remove_all(probe, ec);
  EXPECT_EQ(bool(ec), plat_open_files_keep_folders) << ec.message();
  std::fclose(held);
}

// What a reader gets for each kind of thing at a path, in every mode.
TEST_F(outside_files_test, OnlyRegularFilesAreOpened) {
  const fs::path outside = root_ / "c" / "Outside";
  write_text(outside / "Horn.wav", "RIFF....");
  fs::create_directories(outside / "Folder.wav");
  struct row {
    const char* win;
    int error;  // 0: opened
  } rows[] = {
      {"c:\\Outside\\Horn.wav", 0},
      {"c:\\Outside\\HORN.WAV", 0},  // found whatever the case, as Windows finds it
      {"c:\\Outside\\Folder.wav", EISDIR},
      {"c:\\Outside\\Missing.wav", ENOENT},
  };
  for (const row& r : rows) {
    std::FILE* f = plat_fopen(r.win, "rb");
    EXPECT_EQ(f != nullptr, r.error == 0) << r.win;
    EXPECT_EQ(plat_fopen_error(), r.error) << r.win;
    if (f) {
      char text[5] = {};
      EXPECT_EQ(std::fread(text, 1, 4, f), 4u);
      EXPECT_STREQ(text, "RIFF");
      std::fclose(f);
    }
  }
  EXPECT_NE(plat_error_text(plat_error_not_a_file).find("not a regular file"), std::string::npos);
  EXPECT_FALSE(plat_error_text(EACCES).empty());
}

// A pipe with no writer would keep a plain open waiting for ever; a device
// is no file to read either. Each is refused at once, in every mode, also
// when it is found by the case-blind look-up or reached through a link.
TEST_F(outside_files_test, PipesAndDevicesAreRefusedWithoutWaiting) {
  if (!plat_folders_hold_special_files) GTEST_SKIP() << "no pipes or devices in this system's folders";
  const fs::path outside = root_ / "c" / "Outside";
  ASSERT_TRUE(make_fifo(outside / "x.wav"));
  ASSERT_TRUE(make_fifo(outside / "Quiet.RSC"));
  fs::create_symlink("/dev/null", outside / "null.wav");
  fs::create_symlink(outside / "x.wav", outside / "link.wav");
  const char* const paths[] = {"c:\\Outside\\x.wav", "c:\\Outside\\quiet.rsc", "c:\\Outside\\null.wav",
                               "c:\\Outside\\link.wav"};
  const char* const modes[] = {"rb", "r", "r+b", "wb", "ab"};
  hang_guard guard("opening a pipe or a device");
  for (const char* path : paths)
    for (const char* mode : modes) {
      // Only a file to read is looked up without regard to case.
      if (path == paths[1] && mode[0] != 'r') continue;
      errno = 0;
      std::FILE* f = plat_fopen(path, mode);
      EXPECT_EQ(f, nullptr) << path << " " << mode;
      if (f) std::fclose(f);
      EXPECT_EQ(plat_fopen_error(), plat_error_not_a_file) << path << " " << mode;
      EXPECT_NE(errno, 0);
    }
  // A copy does not read one either.
  EXPECT_FALSE(plat_copy_file("c:\\Outside\\x.wav", "c:\\Outside\\copy.wav"));
  EXPECT_FALSE(fs::exists(outside / "copy.wav"));
  // Nothing was made of them.
  EXPECT_TRUE(fs::is_fifo(outside / "x.wav"));
  EXPECT_TRUE(fs::is_fifo(outside / "Quiet.RSC"));
}

// A pipe named like a resource file in the data folder is named and
// skipped; the resource files beside it are imported.
TEST_F(outside_files_test, ImportSkipsAPipeAndTakesTheRest) {
  if (!plat_folders_hold_special_files) GTEST_SKIP() << "no pipes in this system's folders";
  const fs::path data = host(storage_data_folder);
  const auto good = resource_bytes("Good", 700, 3);
  write_bytes(data / "Good.rsc", good);
  ASSERT_TRUE(make_fifo(data / "Something.rsc"));
  {
    hang_guard guard("importing a pipe named Something.rsc");
    resource_import();
  }
  const int16_t i = fs_find("Good");
  ASSERT_GE(i, 0);
  EXPECT_EQ(fs_length(i), good.size());
  EXPECT_FALSE(fs::exists(data / "Good.rsc"));
  EXPECT_TRUE(fs::is_fifo(data / "Something.rsc"));
  EXPECT_LT(fs_find("Something"), 0);
  ASSERT_EQ(headless_messages().size(), 1u);
  const std::string& text = headless_messages()[0].text;
  EXPECT_NE(text.find("Something.rsc"), std::string::npos) << text;
  EXPECT_NE(text.find("not a regular file"), std::string::npos) << text;
}

// The package stamp says which package version's resource files the data
// folder got last. One that is there but cannot be read (a pipe, a folder)
// stays as it is, and nothing is copied on its account.
TEST_F(outside_files_test, PackageStampThatCannotBeReadIsLeftAlone) {
  const fs::path package = root_ / "usr/share/quorvan-assistant";
  write_text(package / "package-version", "9.9.9\n");
  write_bytes(package / "rsc" / "QA Alpha.rsc", resource_bytes("QA Alpha", 300, 1));
  const fs::path data = host(storage_data_folder);
  const fs::path stamp = data / package_stamp_name;
  struct row {
    const char* what;
    bool (*make)(const fs::path&);
    bool here;  // the system has such a thing in a folder
  } rows[] = {
      {"a folder", [](const fs::path& p) { return fs::create_directories(p); }, true},
      {"a pipe", make_fifo, plat_folders_hold_special_files},
  };
  for (const row& r : rows) {
    if (!r.here) continue;
    SCOPED_TRACE(r.what);
    fs::remove_all(data);
    ASSERT_TRUE(r.make(stamp));
    headless_clear_messages();
    {
      hang_guard guard(std::string("reading a package stamp that is ") + r.what);
      EXPECT_EQ(package_resources_refresh(package.string().c_str()), -1);
    }
    ASSERT_EQ(headless_messages().size(), 1u);
    const std::string& text = headless_messages()[0].text;
    EXPECT_NE(text.find(stamp.string()), std::string::npos) << text;
    EXPECT_NE(text.find("cannot be read"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(data / "QA Alpha.rsc"));
    EXPECT_FALSE(fs::is_regular_file(stamp));
  }
}

// Windows keeps names for its devices in every folder and with any
// extension ("nul.wav" is the null device): those are refused before they
// are opened. Elsewhere they are ordinary names.
TEST_F(outside_files_test, ReservedDeviceNamesAreRefusedOnWindows) {
  const char* const reserved[] = {"NUL.wav", "nul", "con.rsc", "Aux .wav", "PRN.txt", "COM1.bmp", "lpt9.wav",
                                  "CONOUT$"};
  const char* const ordinary[] = {"null.wav", "COM10.wav", "console.rsc", "nul_x.wav", "auxiliary"};
  const fs::path outside = root_ / "c" / "Devices";
  fs::create_directories(outside);
  for (const char* name : ordinary) write_text(outside / name, "data");
  // Where they are ordinary names, they are ordinary files.
  if (!plat_reserved_device_names)
    for (const char* name : reserved) write_text(outside / name, "data");
  hang_guard guard("opening a device name");
  for (const char* name : reserved) {
    const std::string win = std::string("c:\\Devices\\") + name;
    std::FILE* f = plat_fopen(win.c_str(), "rb");
    if (plat_reserved_device_names) {
      EXPECT_EQ(f, nullptr) << name;
      EXPECT_EQ(plat_fopen_error(), plat_error_not_a_file) << name;
    } else {
      EXPECT_NE(f, nullptr) << name;
    }
    if (f) std::fclose(f);
  }
  for (const char* name : ordinary) {
    const std::string win = std::string("c:\\Devices\\") + name;
    std::FILE* f = plat_fopen(win.c_str(), "rb");
    EXPECT_NE(f, nullptr) << name;
    if (f) std::fclose(f);
  }
}
