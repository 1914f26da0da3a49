// Drawing costs against the 10 ms tick: a full-frame picture from the store,
// the same as a layout button (whose clear pixels are skipped), a page of
// text, one presentation of the whole frame, and a plain copy of 960,000
// bytes (the frame at 16 bits per pixel) as the yardstick.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/le.h"
#include "display/gfx.h"
#include "display/widget.h"
#include "platform/headless.h"
#include "platform/window.h"
#include "storage/fs.h"
#include "storage/storage.h"

namespace {

int picture_index = -1;

void setup_store() {
  if (picture_index >= 0) return;
  storage_reset();
  fs_reset();
  storage_format();
  std::vector<uint8_t> data(4 + size_t(frame_width) * frame_height * 2);
  put_le16(&data[0], frame_width);
  put_le16(&data[2], frame_height);
  for (int r = 0; r < frame_height; ++r)
    for (int c = 0; c < frame_width; ++c)
      put_le16(&data[4 + (size_t(r) * frame_width + c) * 2], uint16_t(r * 97 + c * 13));
  fs_write_file("Bench Full Frame", "", "Picture", "1.00", data.data(), uint32_t(data.size()));
  picture_index = fs_find("Bench Full Frame");
}

// A layout file of two full-frame button pictures: 0 without clear pixels
// (a page background), 1 with a clear pixel at both ends of every row (every
// piece of every row takes the path that skips them).
void setup_layout() {
  setup_store();
  if (fs_find("QA Bench") >= 0) return;
  const size_t body = 4 + size_t(frame_width) * frame_height * 2;
  std::vector<uint8_t> d(12 + 2 + 8);
  put_le16(&d[12], 2);
  for (int k = 0; k < 2; ++k) {
    put_le32(&d[14 + 4 * k], uint32_t(d.size()));
    const size_t at = d.size();
    d.resize(at + body);
    put_le16(&d[at], frame_width);
    put_le16(&d[at + 2], frame_height);
    for (int r = 0; r < frame_height; ++r)
      for (int c = 0; c < frame_width; ++c) {
        uint16_t w = uint16_t(r * 97 + c * 13);
        if (w == picture_clear_colour) w ^= 0x0020;
        if (k == 1 && (c == 0 || c == frame_width - 1)) w = picture_clear_colour;
        put_le16(&d[at + 4 + (size_t(r) * frame_width + c) * 2], w);
      }
  }
  put_le32(&d[0], 12);
  put_le32(&d[4], uint32_t(d.size()));
  d.insert(d.end(), {0, 0});
  put_le32(&d[8], uint32_t(d.size()));
  d.insert(d.end(), {0, 0});
  fs_write_file("QA Bench", "", "Layout", "1.00", d.data(), uint32_t(d.size()));
  layout_use("QA Bench");
}

void open_window() {
  if (plat_window_is_open()) return;
  std::string error;
  plat_window_open(plat_backend::headless, "Quorvan Assistant", frame_width, frame_height, error);
}

void bm_memcpy_960000(benchmark::State& state) {
  std::vector<uint8_t> a(960000, 1), b(960000);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 960000);
}
BENCHMARK(bm_memcpy_960000)->Unit(benchmark::kMicrosecond);

void bm_picture_800x600(benchmark::State& state) {
  setup_store();
  gfx_reset();
  for (auto _ : state) {
    gfx_picture(picture_index, 0, 0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(bm_picture_800x600)->Unit(benchmark::kMicrosecond);

void bm_button_800x600(benchmark::State& state) {
  setup_layout();
  gfx_reset();
  button_rec b;
  b.source = 0;
  b.picture = uint16_t(state.range(0));
  for (auto _ : state) {
    widget_draw_button(&b);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(bm_button_800x600)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void bm_text_1000_lines_font0(benchmark::State& state) {
  gfx_reset();
  const std::string line = "Quorvan Assistant: Sound 12 - Light 7 ok";  // 40 characters
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) gfx_text(0, uint16_t((i % 3) * 10), uint16_t((i * 19) % 580), line.c_str(), 0, 0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(bm_text_1000_lines_font0)->Unit(benchmark::kMicrosecond);

void bm_present_full_frame(benchmark::State& state) {
  open_window();
  gfx_reset();
  for (auto _ : state) {
    gfx_present(true);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(bm_present_full_frame)->Unit(benchmark::kMicrosecond);

// A full-page redraw as a page does it (picture background plus a screen of
// text) followed by the presentation of the whole frame.
void bm_page_redraw_and_present(benchmark::State& state) {
  setup_store();
  open_window();
  gfx_reset();
  for (auto _ : state) {
    gfx_picture(picture_index, 0, 0);
    draw_colour = 0;
    for (int i = 0; i < 30; ++i) gfx_text(0, 20, uint16_t(i * 19), "Quorvan Assistant: Sound 12 - Light 7 ok", 760, 2);
    gfx_present(true);
    frame_dirty = false;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(bm_page_redraw_and_present)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
