#include "storage/package_resources.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/window.h"
#include "storage/storage.h"

namespace {

// A small text file's first line (without the line end); "" when it cannot
// be read, and then `error` says why (ENOENT: it is not there). Longer texts
// are cut: a version is a few characters.
std::string first_line(const char* path, int* error = nullptr) {
  if (error) *error = 0;
  std::FILE* f = plat_fopen(path, "rb");
  if (!f) {
    if (error) *error = plat_fopen_error();
    return "";
  }
  char buffer[64];
  const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  buffer[n] = 0;
  std::string s(buffer);
  const size_t end = s.find_first_of("\r\n");
  if (end != std::string::npos) s.resize(end);
  return s;
}

}  // namespace

int package_resources_refresh(const char* package_folder) {
  if (!package_folder || !*package_folder) return 0;
  const std::string shared(package_folder);
  const std::string version = first_line((shared + "/package-version").c_str());
  if (version.empty()) return 0;
  const std::string data(storage_data_folder);
  const std::string stamp = data + "\\" + package_stamp_name;
  int stamp_error = 0;
  if (first_line(stamp.c_str(), &stamp_error) == version) return 0;
  if (stamp_error != 0 && stamp_error != ENOENT) {
    // A stamp that is there but cannot be read is not written over, and
    // without it the resource files are not brought either.
    plat_message_box("Message", ("ERROR - " + plat_host_path(stamp.c_str()) + " cannot be read (" +
                                 plat_error_text(stamp_error) +
                                 "). The program's resource files were not installed; it is left as it is.")
                                    .c_str());
    return -1;
  }

  if (!plat_create_folder(data.c_str())) {
    plat_message_box("Message", ("ERROR - Could not create the data folder " + plat_host_path(data.c_str()) +
                                 ". The program's resource files were not installed.")
                                    .c_str());
    return -1;
  }
  int copied = 0;
  for (const plat_dir_entry& e : plat_list((shared + "/rsc/*.rsc").c_str())) {
    if (e.name == "." || e.name == ".." || (e.attributes & plat_attr_folder)) continue;
    const std::string from = shared + "/rsc/" + e.name;
    const std::string to = data + "\\" + e.name;
    if (!plat_copy_file(from.c_str(), to.c_str())) {
      plat_message_box("Message", ("ERROR - Could not copy the resource file " + from +
                                   " to the data folder. The program's pages may be missing; the "
                                   "next start tries again.")
                                      .c_str());
      return -1;
    }
    ++copied;
  }
  const std::string text = version + "\n";
  if (plat_write_file_atomic(stamp.c_str(), text.data(), text.size()) != 0) {
    plat_message_box("Message", ("ERROR - Could not write " + plat_host_path(stamp.c_str()) +
                                 ". The resource files are copied again at the next start.")
                                    .c_str());
    return -1;
  }
  return copied;
}
