// qstore import on real picture files made by ImageMagick: each stored as
// the Picture Manager would store it (named after the file, framed by
// Fill), the refusals named, and nothing written under a running assistant.
#ifdef QA_HAVE_QSTORE
#include <cstdlib>
#include <fstream>

#include "../media/media_inputs.h"
#include "media/picture.h"
#include "media/picture_decode.h"
#include "store_fixture.h"
#include "support/build_paths.h"

namespace {

using qstore_import = store_test;

// Runs qstore import on a storage file; what it printed in `out`.
int qstore_import_files(const std::string& storage, const std::string& files, std::string& out) {
  // The output goes to a file beside the storage file and is removed once read, so nothing is left
  // in the test's folder.
  const std::string capture = storage + ".out";
  // Each path is single-quoted so names with spaces, such as "Harbour at night.jpg", reach qstore
  // as one argument; standard error is captured along with standard output.
  const std::string cmd =
      std::string(qa_tool_qstore) + " --file '" + storage + "' import " + files + " >'" + capture + "' 2>&1";
  const int status = std::system(cmd.c_str());
  std::ifstream f(capture);
  out.assign((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::remove(capture.c_str());
  // A qstore killed by a signal gives -1, which matches no expected exit code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A smooth gradient whose channels stay in range across the largest picture: at x=1599, y=1199 it
// gives 199, 239 and 233.
media_inputs::rgb photo(int x, int y) { return {uint8_t(x / 8), uint8_t(y / 5), uint8_t((x + y) / 12)}; }

TEST_F(qstore_import, pictures_are_stored_as_the_picture_manager_stores_them) {
  const std::string dir = (root_ / "My pictures").string();
  media_inputs::convert_bmp(dir + "/Harbour at night.jpg", 1600, 1200, photo, "-quality 90 JPG:");
  media_inputs::convert_bmp(dir + "/Signal.png", 300, 300, photo, "PNG:");
  media_inputs::convert_bmp(dir + "/Station.bmp", 480, 180, photo);
  // A GIF signature followed by a single byte, so it is taken for a GIF and then refused as
  // damaged.
  media_inputs::write_bytes(dir + "/Broken.gif", {'G', 'I', 'F', '8', '9', 'a', 1});
  media_inputs::write_bytes(dir + "/readme.txt", {'h', 'i'});

  // What the program's own conversion stores for each, made here first.
  std::vector<std::vector<uint8_t>> want;
  // Each reference is deleted after it is read, so the store holds none of them when qstore runs
  // and the name is free for the next picture.
  for (const char* file : {"Harbour at night.jpg", "Signal.png", "Station.bmp"}) {
    ASSERT_EQ(picture_import_file((dir + "/" + file).c_str(), "Reference~", picture_fill), picture_stored) << file;
    want.push_back(media_inputs::stored_data("Reference~"));
    fs_delete(fs_find("Reference~"));
    fs_run();
  }
  // Holding "Signal~" with one byte makes qstore refuse Signal.png, and lets a later check see
  // that the old file was not overwritten.
  ASSERT_EQ(fs_write_file("Signal~", "", "Picture", "1.00", "x", 1), 0);  // a name already taken
  ASSERT_EQ(storage_save(), 0);
  const std::string storage = host(storage_path);

  std::string out;
  const std::string files = "'" + dir + "/Harbour at night.jpg' '" + dir + "/Signal.png' '" + dir +
                            "/Station.bmp' '" + dir + "/Broken.gif' '" + dir + "/readme.txt' '" + dir + "/Gone.png'";
  // Exit code 1 because some files were refused; the files that could be imported are still
  // stored, as the checks below show.
  EXPECT_EQ(qstore_import_files(storage, files, out), 1) << out;
  EXPECT_NE(out.find("stored Harbour at night~ ("), std::string::npos) << out;
  EXPECT_NE(out.find("stored Station~ ("), std::string::npos) << out;
  EXPECT_NE(out.find("Signal.png: refused: name already in use"), std::string::npos) << out;
  EXPECT_NE(out.find("Broken.gif: refused: damaged"), std::string::npos) << out;
  EXPECT_NE(out.find("readme.txt: refused: not a kind of file the assistant converts"), std::string::npos) << out;
  EXPECT_NE(out.find("Gone.png: refused: cannot be opened"), std::string::npos) << out;

  // Reloading from disk means the checks see what qstore wrote to the file, not this process's
  // image in memory.
  storage_reset();
  fs_reset();
  storage_init();
  ASSERT_TRUE(storage_loaded);
  // want[1] belongs to Signal.png, which was refused, so it is never compared.
  EXPECT_EQ(media_inputs::stored_data("Harbour at night~"), want[0]);
  EXPECT_EQ(media_inputs::stored_data("Station~"), want[2]);
  EXPECT_EQ(media_inputs::stored_data("Signal~").size(), 1u);  // left as it was
  // Field 2 holds the category and field 3 the version.
  EXPECT_EQ(media_inputs::stored_field("Station~", 2), "Picture");
  EXPECT_EQ(media_inputs::stored_field("Station~", 3), "1.00");
  EXPECT_EQ(fs_find("Broken~"), -1);

  // No file named: wrong usage.
  EXPECT_EQ(qstore_import_files(storage, "", out), 2) << out;
}

TEST_F(qstore_import, nothing_is_imported_under_a_running_assistant) {
  const std::string dir = (root_ / "pictures").string();
  media_inputs::convert_bmp(dir + "/Yard.png", 800, 300, photo, "PNG:");
  ASSERT_EQ(storage_save(), 0);
  const std::string storage = host(storage_path);
  std::ifstream before_file(storage, std::ios::binary);
  const std::vector<uint8_t> before((std::istreambuf_iterator<char>(before_file)), std::istreambuf_iterator<char>());
  // This process now holds the instance lock, as a running assistant does.
  ASSERT_EQ(storage_lock(), plat_lock_result::taken);
  std::string out;
  EXPECT_EQ(qstore_import_files(storage, "'" + dir + "/Yard.png'", out), 1);
  EXPECT_NE(out.find("assistant is running"), std::string::npos) << out;
  // The storage file must match its earlier contents byte for byte.
  std::ifstream after_file(storage, std::ios::binary);
  EXPECT_EQ(std::vector<uint8_t>((std::istreambuf_iterator<char>(after_file)), std::istreambuf_iterator<char>()),
            before);
  // Once the lock is released, the same import succeeds.
  plat_instance_unlock();
  EXPECT_EQ(qstore_import_files(storage, "'" + dir + "/Yard.png'", out), 0) << out;
}

}  // namespace
#endif
