// The Sound Manager page: WAV recordings become controller sounds.
#pragma once
#include <cstdint>

// 0 no mode chosen, 1 Single, 2 Start / Looping / Stop. The Main page's
// Manage button sets 0 as it opens the page.
extern uint8_t sound_mode;
