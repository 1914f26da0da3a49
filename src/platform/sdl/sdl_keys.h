// SDL key codes (as plain numbers) to Windows virtual-key codes.
#pragma once
#include <cstdint>

// 0 for keys the program does not take.
uint32_t sdl_key_to_vk(int32_t sdl_keycode);
