// Runs tools/content_server as a separate process on 127.0.0.1 and a free
// port, for tests that talk to it over real UDP:
//
//   content_server_process server;
//   ASSERT_TRUE(server.start({"--root", qa_catalogue_dir}));
//   settings.server_port = server.port();   // before the harness's first tick
//
// The server is ended when the object goes (or by stop), and ends on its own
// after two minutes without a request, so a test that dies leaves nothing
// running.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class content_server_process {
 public:
  content_server_process() = default;
  ~content_server_process();
  content_server_process(const content_server_process&) = delete;
  content_server_process& operator=(const content_server_process&) = delete;

  // Starts the server with these options added (--root, --loss, --verbose...)
  // and waits (30 s at most) until it listens. false when it did not come up;
  // log() then says why.
  bool start(const std::vector<std::string>& options);
  // Ends the server at once and waits for it.
  void stop();
  uint16_t port() const { return port_; }
  // What the server wrote (the "listening on" line and its --verbose lines).
  std::string log() const;
  // The file that log() reads (empty before the first start).
  std::string log_path() const;

 private:
  bool start_once(const std::vector<std::string>& options);
  std::string folder_;
  int32_t id_ = 0;
  uint16_t port_ = 0;
};

// The paths the build gives the tests.
const char* content_server_path();
const char* demo_catalogue_path();
