// The system's process list as the simulator link reads it: a process is
// known by the full name of its executable file (the kernel's short process
// name is cut at 15 characters), compared case-sensitively; a process that
// has ended is not found.
#include <algorithm>

#include "link_fixture.h"

namespace {

namespace fs = std::filesystem;

bool listed(int32_t id, const char* name) {
  int32_t ids[64];
  const int n = plat_process_find_all(name, ids, 64);
  return std::find(ids, ids + n, id) != ids + n;
}

TEST(process_list, a_program_is_found_by_its_executable_file_name) {
  const fs::path dir = fs::temp_directory_path() / ("qa_process_" + std::to_string(plat_process_self()));
  fs::create_directories(dir);
  struct row {
    const char* file_name;  // the simulator program copied under this name
    bool found;
  } rows[] = {
      {"ZA Vivazedev.exe", true},
      {"ZA Vivazedev.exe.old", false},
      {"za vivazedev.exe", false},
      {"ZA Vivazedev", false},
  };
  for (const row& r : rows) {
    const fs::path program = dir / r.file_name;
    fs::copy_file(CONTROLLER_SIM_PATH, program, fs::copy_options::overwrite_existing);
    const std::string path = program.string();
    const char* argv[] = {path.c_str(), "--stay", "30", nullptr};
    const int32_t id = plat_process_start(argv, (dir / "out.txt").c_str());
    ASSERT_NE(id, 0);
    // Started, it shows within a generous bound, or never when its name
    // differs.
    bool seen = false;
    for (int i = 0; i < 400 && !seen; ++i) {
      seen = listed(id, sim_process_name);
      if (!seen && !r.found && i >= 40) break;  // 200 ms is plenty to be sure it runs
      if (!seen) plat_sleep_ms(5);
    }
    EXPECT_EQ(seen, r.found) << r.file_name;
    EXPECT_EQ(plat_process_system_backend.is(id, sim_process_name), r.found) << r.file_name;
    EXPECT_TRUE(plat_process_system_backend.is(id, r.file_name)) << "its own name: " << r.file_name;
    plat_process_kill(id);
    EXPECT_FALSE(plat_process_system_backend.is(id, r.file_name)) << "ended";
    EXPECT_FALSE(listed(id, r.file_name));
  }
  // Started through the link beside it, it is still known by the file the
  // link points to.
  const std::string link = (fs::path(CONTROLLER_SIM_PATH).parent_path() / "controller_sim").string();
  const char* argv[] = {link.c_str(), "--stay", "30", nullptr};
  const int32_t id = plat_process_start(argv, (dir / "out.txt").c_str());
  ASSERT_NE(id, 0);
  bool seen = false;
  for (int i = 0; i < 400 && !(seen = listed(id, sim_process_name)); ++i) plat_sleep_ms(5);
  EXPECT_TRUE(seen);
  plat_process_kill(id);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
