// Ends the test program when the steps it guards have not come back within
// a generous bound. Not a measure of speed: a step that waits on a pipe or a
// device never comes back by itself, and without the guard the whole test
// program would hang until the test runner gives up on it.
//
//   { hang_guard guard("opening a pipe"); ... steps ... }
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

class hang_guard {
 public:
  explicit hang_guard(std::string what, int limit_s = 60) : what_(std::move(what)) {
    watcher_ = std::thread([this, limit_s] {
      std::unique_lock<std::mutex> lock(m_);
      if (!cv_.wait_for(lock, std::chrono::seconds(limit_s), [this] { return done_; })) {
        std::fprintf(stderr, "FAILED: %s has not come back after %d s: the program hangs\n", what_.c_str(), limit_s);
        std::fflush(stderr);
        std::_Exit(3);
      }
    });
  }
  ~hang_guard() {
    {
      std::lock_guard<std::mutex> lock(m_);
      done_ = true;
    }
    cv_.notify_all();
    watcher_.join();
  }
  hang_guard(const hang_guard&) = delete;
  hang_guard& operator=(const hang_guard&) = delete;

 private:
  std::string what_;
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread watcher_;
};
