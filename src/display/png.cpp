// The frame as a PNG file, for screenshots and for people judging tests.
// Debian's header-only stb_image_write (libstb-dev, the same header in the
// Windows cross build) encodes it into memory; the file goes through the
// platform layer like every other file the program writes.
#include <cstdio>
#include <vector>

#include "display/gfx.h"
#include "platform/files.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace {
void append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (size > 0) out->insert(out->end(), bytes, bytes + size);
}
}  // namespace

bool gfx_png_encode(std::vector<uint8_t>& out) {
  out.clear();
  return stbi_write_png_to_func(append, &out, frame_width, frame_height, 3, frame_pixels, frame_width * 3) != 0;
}

int gfx_write_png(const char* path) {
  if (path == nullptr) return gfx_png_not_written;
  std::vector<uint8_t> bytes;
  if (!gfx_png_encode(bytes)) return gfx_png_not_written;
  std::FILE* file = plat_fopen_host(path, "wb");
  if (file == nullptr) return gfx_png_not_written;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written ? gfx_png_written : gfx_png_not_written;
}
