// The controls of the serial bridge's test double (libfake_d2xx.so): one
// bridge with a controller behind it. Tests load the same library the
// assistant loads and find these functions by name.
#pragma once
#include <cstdint>

extern "C" {
// Back to one plugged-in bridge with nothing queued and no faults.
using fake_d2xx_reset_fn = void (*)();
// The number of bridges: 0 unplugs (an open handle goes stale), -1 makes
// counting fail.
using fake_d2xx_set_devices_fn = void (*)(int count);
// Raw bytes from the controller, queued for the assistant to read.
using fake_d2xx_send_fn = void (*)(const uint8_t* bytes, int count);
// One request packet from the controller, framed as the bridge carries it:
// [count][0x00][packet], the count covering the bytes after itself.
using fake_d2xx_request_fn = void (*)(const uint8_t* packet, int length);
// The next read reports `fewer` bytes less than it was asked for; the bytes
// not delivered stay queued.
using fake_d2xx_short_read_fn = void (*)(int fewer);
// The next `times` calls of the named entry point fail with status 4.
using fake_d2xx_fail_fn = void (*)(const char* function, int times);
// The bytes the assistant wrote since the last take (at most `max`);
// returns how many.
using fake_d2xx_take_written_fn = int (*)(uint8_t* out, int max);
// The packet of the first written frame not yet taken ([total][packet]);
// returns its length, or -1 when none is waiting.
using fake_d2xx_take_reply_fn = int (*)(uint8_t* out, int max);
// The calls made since the last take, as "FT_Open(0) FT_ResetDevice ...";
// returns the text's length.
using fake_d2xx_take_log_fn = int (*)(char* out, int size);
}
