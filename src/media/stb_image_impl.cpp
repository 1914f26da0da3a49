// The one translation unit that compiles the stb picture decoder and the
// resizer (Debian's header-only libstb-dev, the same headers in the Windows
// cross build). Only the kinds the assistant takes are compiled in, and
// files reach the decoder through callbacks over the platform layer's
// files, never through its own fopen.
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>
