// Placeholder until the server link lands: nothing is reachable.
#include "server_link/server_link.h"

uint8_t server_reachable = 0;
char info_revision[7] = {};
uint32_t info_length = 0;

bool server_link_start() { return false; }
void server_reply_check() {}
void server_retry_step() {}
uint16_t server_file_info(int, const char*) { return 0xFFFF; }
uint16_t server_download(int, const char*) { return 0xFFFF; }
void server_link_close() {}
void server_link_reset() {
  server_reachable = 0;
  info_revision[0] = 0;
  info_length = 0;
}
