// qstore import with sound files made by sox: each converted as the Sound
// Manager's Create converts it and stored under the name the file gives,
// the Sound Manager's refusals for what it cannot take, and the same guard
// as put and rm against writing under a running assistant.
#ifdef QA_HAVE_QSTORE
#include <cstdlib>
#include <fstream>

#include "../media/media_inputs.h"
#include "media/sound.h"
#include "store_fixture.h"
#include "support/build_paths.h"

using namespace media_inputs;

namespace {

using qstore_import_sound = store_test;

// Runs qstore on `storage`; standard output and error in `out`.
int qstore(const std::string& storage, const std::string& args, std::string* out = nullptr) {
  const std::string capture = (std::filesystem::path(std::getenv("QUORVAN_ROOT")) / "qstore_out").string();
  const std::string cmd = std::string(qa_tool_qstore) + " --file " + quoted(storage) + " " + args + " >" +
                          quoted(capture) + " 2>&1";
  const int status = std::system(cmd.c_str());
  if (out) {
    const std::vector<uint8_t> bytes = read_bytes(capture);
    out->assign(bytes.begin(), bytes.end());
  }
  std::remove(capture.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void reload() {
  storage_reset();
  fs_reset();
  storage_init();
  fs_run();
}

TEST_F(qstore_import_sound, files_of_every_kind_are_stored_as_create_makes_them_and_the_rest_refused) {
  const std::string dir = (root_ / "in").string();
  std::filesystem::create_directories(dir);
  auto in = [&](const std::string& name) { return dir + "/" + name; };
  std::vector<int16_t> plain;
  for (int i = 0; i < 1001; ++i) plain.push_back(int16_t((i * 2654435761u) >> 16));
  sox_wav(in("Plain.wav"), plain);
  run("sox -n -r 48000 -c 2 -b 24 " + quoted(in("Station announcement platform two.wav")) + " synth 1 sine 440");
  run("sox -n -r 22050 -c 1 " + quoted(in("Bell.OGG")) + " synth 0.5 sine 880");
  run("sox -n -r 44100 -c 1 " + quoted(in("Quiet.wav")) + " synth 0.5 sine 300 gain -30");
  sox_wav(in("ULaw.wav"), plain, "-e u-law");
  sox_wav(in("x.wav"), plain);
  std::ofstream(in("notes.txt")) << "not a sound";
  run("sox -n -r 44100 -c 2 " + quoted(in("Cut.ogg")) + " synth 1 sine 500");
  std::filesystem::resize_file(in("Cut.ogg"), std::filesystem::file_size(in("Cut.ogg")) / 2);
  ASSERT_EQ(storage_save(), 0);
  const std::string storage = host(storage_path);

  std::string out;
  const std::string files = quoted(in("Plain.wav")) + " " + quoted(in("Station announcement platform two.wav")) +
                            " " + quoted(in("Bell.OGG")) + " " + quoted(in("ULaw.wav")) + " " + quoted(in("x.wav")) +
                            " " + quoted(in("notes.txt")) + " " + quoted(in("Cut.ogg")) + " " +
                            quoted(in("missing.wav"));
  EXPECT_EQ(qstore(storage, "import " + files, &out), 1) << out;
  for (const char* refusal : {"ULaw.wav: refused: Error - Format not PCM!",
                              "x.wav: refused: the name must have at least 2 characters",
                              "notes.txt: refused: not a kind of file the assistant converts",
                              "Cut.ogg: refused: Error - OGG file damaged - it ends before its sound does!",
                              "missing.wav: refused: Error Opening File!"})
    EXPECT_NE(out.find(refusal), std::string::npos) << refusal << "\n" << out;
  reload();
  EXPECT_EQ(fs_header.file_count, 3);
  // The plain recording: the bytes Create has always made of it.
  EXPECT_EQ(stored_field("Plain~", 2), "Sound");
  EXPECT_EQ(stored_field("Plain~", 3), "2.00");
  EXPECT_EQ(stored_data("Plain~"), expected_sound({plain}));
  // A long name is cut to the 23 characters the keyboard takes, then marked.
  const std::string station = "Station announcement pl~";
  ASSERT_EQ(station.size(), 24u);
  const std::vector<uint8_t> announcement = stored_data(station.c_str());
  ASSERT_FALSE(announcement.empty()) << out;
  // The same bytes the Sound Manager's conversion makes in this process.
  const char* path = nullptr;
  const std::string station_path = in("Station announcement platform two.wav");
  path = station_path.c_str();
  ASSERT_EQ(sound_make_files(&path, 1, station.c_str(), false), wav_ok);
  const std::vector<uint8_t> made(sound_buffer, sound_buffer + sound_buffer_length);
  sound_buffer_length = 0;
  std::vector<uint8_t> whole(fs_length(fs_find(station.c_str())));
  fs_read(fs_find(station.c_str()), 0, whole.data(), uint32_t(whole.size()));
  EXPECT_EQ(whole, made);
  sound_part parts[sound_max_parts];
  ASSERT_EQ(sound_parts(announcement.data(), uint32_t(announcement.size()), parts), 1);
  EXPECT_EQ(parts[0].count, 22050u);
  ASSERT_GE(fs_find("Bell~"), 0);

  // Again: the names are taken now. Nothing changes.
  const std::vector<uint8_t> before = read_bytes(storage);
  EXPECT_EQ(qstore(storage, "import " + quoted(in("Plain.wav")), &out), 1);
  EXPECT_NE(out.find("Select a different file name - Name already in use"), std::string::npos) << out;
  EXPECT_EQ(read_bytes(storage), before);

  // Normalise takes a quiet recording to full scale.
  EXPECT_EQ(qstore(storage, "import --normalise " + quoted(in("Quiet.wav")), &out), 0) << out;
  reload();
  std::vector<int16_t> quiet;
  const std::vector<uint8_t> q = stored_data("Quiet~");
  ASSERT_EQ(sound_decode(q.data(), uint32_t(q.size()), 0, quiet), sound_decode_ok);
  int peak = 0;
  for (int16_t v : quiet) peak = std::max(peak, std::abs(int(v)));
  EXPECT_GE(peak, 32704 - 64);
  EXPECT_EQ(qstore(storage, "import", &out), 2);
}

TEST_F(qstore_import_sound, import_is_refused_while_the_assistant_runs) {
  const std::string wav = (root_ / "Horn.wav").string();
  sox_wav(wav, {1, 2, 3, 4, 5, 6, 7, 8});
  ASSERT_EQ(storage_save(), 0);
  const std::string storage = host(storage_path);
  const std::vector<uint8_t> before = read_bytes(storage);
  // This process holds the assistant's instance lock, as a running
  // assistant does.
  ASSERT_EQ(storage_lock(), plat_lock_result::taken);
  std::string out;
  EXPECT_EQ(qstore(storage, "import " + quoted(wav), &out), 1);
  EXPECT_NE(out.find("assistant is running"), std::string::npos) << out;
  EXPECT_EQ(read_bytes(storage), before);
  plat_instance_unlock();
  EXPECT_EQ(qstore(storage, "import " + quoted(wav), &out), 0) << out;
  reload();
  EXPECT_GE(fs_find("Horn~"), 0);
}

}  // namespace
#endif
