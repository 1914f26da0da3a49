// Where the assistant finds its peers: the maker's content server, the
// controller simulator and the serial bridge's library. Each setting has the
// system's default, can be given in the environment and is overridden by the
// command line: main reads the options first and then the environment only
// for the settings the command line left out, so a bad variable does not
// stop a run that names a good value on its command line. Tests set the
// fields directly.
#pragma once
#include <cstdint>

struct app_settings {
  // The content server: its IPv4 address and UDP port.
  char server_address[64] = "127.0.0.1";
  uint16_t server_port = 4608;
  // The port the assistant's server socket binds; 0 takes any free port, so
  // a content server and the assistant can share one PC.
  uint16_t server_local_port = 4608;
  // The simulator link: the assistant receives on sim_in_port and sends to
  // sim_out_port at sim_host.
  uint16_t sim_in_port = 6768;
  uint16_t sim_out_port = 6769;
  // Empty: the address found by the local host lookup, as on the
  // controller's own PC. Tests pass 127.0.0.1.
  char sim_host[64] = "";
  // The serial bridge's library; empty means the system's default name.
  char d2xx_path[512] = "";
  // The window's enlargement: 0 = the largest whole factor that fits the
  // desktop, 1 to 4 = that factor.
  int window_scale = 0;
};

extern app_settings settings;

// The settings by their environment variables, so the command line can say
// which ones it gave.
enum : uint32_t {
  setting_server = 1,             // QUORVAN_SERVER
  setting_server_local_port = 2,  // QUORVAN_SERVER_LOCAL_PORT
  setting_sim_ports = 4,          // QUORVAN_SIM_PORTS
  setting_sim_host = 8,           // QUORVAN_SIM_HOST
  setting_d2xx = 16,              // QUORVAN_D2XX
  setting_scale = 32,             // QUORVAN_SCALE
};

// The environment variables of the settings not in `given` (setting_ bits:
// QUORVAN_SERVER, QUORVAN_SERVER_LOCAL_PORT, QUORVAN_SIM_PORTS,
// QUORVAN_SIM_HOST, QUORVAN_D2XX, QUORVAN_SCALE) over the settings as they
// are, each read with `read_env` (the platform's plat_get_env: this layer
// lies below the platform's). A variable of a setting in `given` is not even
// looked at. Returns false (and names the variable in `error`, at most
// `error_size` bytes) when one of them cannot be read; the others still apply.
bool settings_apply_env(uint32_t given, const char* (*read_env)(const char* name), char* error = nullptr,
                        int error_size = 0);
// What a setting's value must look like ("a whole number from 1 to 4"), for
// the messages about a value that cannot be used; `setting` is one setting_
// bit. The variable's name comes from settings_env_name.
const char* settings_expected(uint32_t setting);
const char* settings_env_name(uint32_t setting);
void settings_reset();

// Parsers shared by the environment and the command line; each leaves the
// settings unchanged and returns false on a malformed value.
bool settings_set_server(const char* text);        // ADDR or ADDR:PORT
bool settings_set_server_local_port(const char* text);  // N (0..65535)
bool settings_set_sim_ports(const char* text);     // IN:OUT
bool settings_set_sim_host(const char* text);      // ADDR
bool settings_set_d2xx(const char* text);          // PATH
bool settings_set_scale(const char* text);         // N (1..4)
