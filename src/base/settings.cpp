/*
 * Parses setting texts into the shared settings and applies the environment variables the command
 * line left out. Each setter checks its whole text before writing, so a rejected value leaves the
 * settings unchanged. The server setter works on a copy so that the address and port are stored
 * together. One table binds each setting bit to its variable, setter and expected form, and every
 * lookup walks that table in its listed order.
 */
#include "base/settings.h"

#include <cstdio>
#include <cstring>

app_settings settings;

namespace {
// Accepts 1 to 5 decimal digits with no sign or spaces; five digits cannot overflow 32 bits, so
// "70000" is read whole and then rejected as above 65535.
bool parse_port(const char* text, size_t length, uint16_t& port) {
  if (length == 0 || length > 5) return false;
  uint32_t value = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + uint32_t(text[i] - '0');
  }
  if (value > 65535) return false;
  port = uint16_t(value);
  return true;
}

// Rejects an empty text and any text that leaves no room for the NUL, so a 64-byte field takes at
// most 63 characters.
bool copy_text(const char* text, size_t length, char* target, size_t size) {
  if (length == 0 || length >= size) return false;
  std::memcpy(target, text, length);
  target[length] = 0;
  return true;
}
}  // namespace

void settings_reset() { settings = app_settings{}; }

bool settings_set_server(const char* text) {
  if (!text) return false;
  // The last colon splits off the port, so "host:" fails on an empty port and ":4608" fails on an
  // empty address; without a colon, the port keeps its value.
  const char* colon = std::strrchr(text, ':');
  app_settings s = settings;
  if (colon) {
    if (!parse_port(colon + 1, std::strlen(colon + 1), s.server_port) || s.server_port == 0) return false;
    if (!copy_text(text, size_t(colon - text), s.server_address, sizeof s.server_address)) return false;
  } else if (!copy_text(text, std::strlen(text), s.server_address, sizeof s.server_address)) {
    return false;
  }
  settings = s;
  return true;
}

bool settings_set_server_local_port(const char* text) {
  if (!text) return false;
  return parse_port(text, std::strlen(text), settings.server_local_port);
}

bool settings_set_sim_ports(const char* text) {
  if (!text) return false;
  const char* colon = std::strchr(text, ':');
  if (!colon) return false;
  uint16_t in = 0, out = 0;
  if (!parse_port(text, size_t(colon - text), in) || !parse_port(colon + 1, std::strlen(colon + 1), out))
    return false;
  // A receive port of 0 passes but a send port of 0 does not; a second colon falls into the OUT
  // text and fails as a non-digit.
  if (out == 0) return false;
  settings.sim_in_port = in;
  settings.sim_out_port = out;
  return true;
}

bool settings_set_sim_host(const char* text) {
  if (!text) return false;
  return copy_text(text, std::strlen(text), settings.sim_host, sizeof settings.sim_host);
}

bool settings_set_d2xx(const char* text) {
  if (!text) return false;
  return copy_text(text, std::strlen(text), settings.d2xx_path, sizeof settings.d2xx_path);
}

bool settings_set_scale(const char* text) {
  if (!text || text[0] < '1' || text[0] > '4' || text[1] != 0) return false;
  settings.window_scale = text[0] - '0';
  return true;
}

namespace {
struct env_entry {
  uint32_t setting;
  const char* name;
  bool (*set)(const char*);
  const char* expected;
};
const env_entry env_entries[] = {
    {setting_server, "QUORVAN_SERVER", settings_set_server, "ADDR or ADDR:PORT"},
    {setting_server_local_port, "QUORVAN_SERVER_LOCAL_PORT", settings_set_server_local_port,
     "a port number from 0 to 65535"},
    {setting_sim_ports, "QUORVAN_SIM_PORTS", settings_set_sim_ports, "IN:OUT, two port numbers"},
    {setting_sim_host, "QUORVAN_SIM_HOST", settings_set_sim_host, "an address"},
    {setting_d2xx, "QUORVAN_D2XX", settings_set_d2xx, "a path"},
    {setting_scale, "QUORVAN_SCALE", settings_set_scale, "a whole number from 1 to 4"},
};
}  // namespace

const char* settings_expected(uint32_t setting) {
  for (const env_entry& e : env_entries)
    if (e.setting == setting) return e.expected;
  // A value that is not exactly one of the table's bits, such as two bits together, finds no
  // entry.
  return "";
}

const char* settings_env_name(uint32_t setting) {
  for (const env_entry& e : env_entries)
    if (e.setting == setting) return e.name;
  return "";
}

bool settings_apply_env(uint32_t given, const char* (*read_env)(const char* name), char* error, int error_size) {
  bool ok = true;
  for (const env_entry& e : env_entries) {
    if (given & e.setting) continue;
    const char* value = read_env ? read_env(e.name) : nullptr;
    if (!value || !*value) continue;
    // Only the first failing variable is named, since ok is still true only then; later variables
    // still apply. A null read_env applies nothing and returns true.
    if (!e.set(value)) {
      if (ok && error && error_size > 0) std::snprintf(error, size_t(error_size), "%s", e.name);
      ok = false;
    }
  }
  return ok;
}
