// The content server's catalogue: every store file found below the root
// folder, served under the name its header gives, plus the list files built
// from the folder layout (see README.md beside this file).
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

struct catalogue_file {
  std::string name;    // the name the assistant asks for
  std::string origin;  // the file's path below the root, or "(built)"
  std::vector<uint8_t> bytes;  // header and data, as the store holds them
  std::string stamp;   // revision stamp: at most 6 characters
};

class catalogue {
 public:
  explicit catalogue(std::filesystem::path root) : root_(std::move(root)) {}
  // Walks the root again; files whose size and time are unchanged are not
  // read again. Returns true when what is served has changed.
  bool scan();
  const catalogue_file* find(const std::string& name) const;
  const std::map<std::string, catalogue_file>& files() const { return files_; }
  // Problems met by the last scan (files skipped and why).
  const std::vector<std::string>& warnings() const { return warnings_; }

 private:
  struct cached {
    uintmax_t size = 0;
    std::filesystem::file_time_type time;
    std::vector<uint8_t> bytes;
    std::string name;  // from the header; empty when the file has none
  };
  const cached* read(const std::filesystem::path& path);
  void add(catalogue_file file);
  void add_built(const std::string& name, const char* category, const std::vector<std::string>& texts);

  std::filesystem::path root_;
  std::map<std::string, cached> cache_;
  std::map<std::string, catalogue_file> files_;
  std::vector<std::string> warnings_;
  std::string signature_;
};

// The name field of a store file's header (bytes 1 .. first NUL); empty when
// the bytes do not begin with a header whose name has 1 to 31 characters.
std::string store_file_name(const std::vector<uint8_t>& bytes);
// A store file: header (0x02, name, description, category, version, an
// empty spare field, 0x03) and data.
std::vector<uint8_t> store_file(const std::string& name, const char* description, const char* category,
                                const char* version, const std::vector<uint8_t>& data);
// The revision stamp of a file's bytes: six hexadecimal digits.
std::string revision_stamp(const std::vector<uint8_t>& bytes);
// The update list's name for a product program's name: "TW " + the text
// before its first "Rev" + "Update List", as the assistant forms it; empty
// when the name has no "Rev" at position 1 to 28.
std::string update_list_name(const std::string& product);

constexpr const char* catalogue_connection_test = "Internet Connection Test";
constexpr const char* catalogue_end_of_names = "End Of File Names";
constexpr int catalogue_name_max = 31;
constexpr int catalogue_revision_max = 5;
constexpr int catalogue_block_names = 32;
