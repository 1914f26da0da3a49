/*
 * Decides, just after SDL_Init, whether SDL settled on a driver that shows nothing; that counts as
 * a display only when SDL_VIDEODRIVER named one.
 */
#include "platform/sdl/sdl_display.h"

#include <SDL.h>

#include <cstring>

bool sdl_no_display(std::string& error) {
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  // A real driver, no driver, or a non-empty SDL_VIDEODRIVER means a display is usable.
  if (!driver || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) || (asked && *asked))
    return false;
  error = "no display found (SDL chose the '" + std::string(driver) + "' video driver)";
  // SDL ends here, so the caller only reports the error.
  SDL_Quit();
  return true;
}
