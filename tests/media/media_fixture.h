// A booted assistant with an empty folder of inputs on its drive, as every
// media test starts: recordings in c:\Sounds, the folder the Sound Manager
// makes sounds from, and pictures in c:\Pictures.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "media/sound.h"
#include "support/harness.h"

class media_folder_test : public ::testing::Test {
 protected:
  explicit media_folder_test(const char* win_folder) : win_folder_(win_folder) {}
  void SetUp() override {
    h = std::make_unique<harness>();
    folder = h->host(win_folder_.c_str());
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { h.reset(); }

  // A file of the folder by its host path, and by the program's own path.
  std::string host_of(const std::string& name) const { return folder + "/" + name; }
  std::string win_of(const std::string& name) const { return win_folder_ + "\\" + name; }

  std::unique_ptr<harness> h;
  std::string folder;  // host path

 private:
  std::string win_folder_;
};

class sound_folder_test : public media_folder_test {
 protected:
  sound_folder_test() : media_folder_test("c:\\Sounds") {}
  void SetUp() override {
    media_folder_test::SetUp();
    std::strcpy(sound_folder, "c:\\Sounds");
  }
  // A recording of the folder by its base name.
  std::string wav(const std::string& base) const { return host_of(base + ".wav"); }
};

class picture_folder_test : public media_folder_test {
 protected:
  picture_folder_test() : media_folder_test("c:\\Pictures") {}
};
