// What the SDL backends (the window, the dialogs) share about the display.
#pragma once
#include <string>

// Called just after SDL_Init: whether SDL found no display. With none it
// falls back to drivers that show nothing (offscreen, dummy), and unless
// the user asked for one of them (SDL_VIDEODRIVER) that is no display at
// all: then `error` says which driver SDL chose, SDL is ended and the
// answer is true.
bool sdl_no_display(std::string& error);
