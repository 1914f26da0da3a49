// Placeholder until the Sound Manager lands.
#include "pages/sound_manager.h"

uint8_t sound_mode = 0;
