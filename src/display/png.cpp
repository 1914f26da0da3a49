// The frame as a PNG file, for screenshots and for people judging tests.
#include "display/gfx.h"

#if !defined(QA_HAVE_LIBPNG)
int gfx_write_png(const char* host_path) { return gfx_write_png_stored(host_path); }
#else
#include <png.h>

#include <cstdio>

int gfx_write_png(const char* host_path) {
  if (host_path == nullptr) return 1;
  std::FILE* file = std::fopen(host_path, "wb");
  if (file == nullptr) return 1;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    std::fclose(file);
    return 1;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return 1;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, frame_width, frame_height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < frame_height; ++y) png_write_row(png, frame_pixels[y][0]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0 ? 0 : 1;
}
#endif
