// Turning user files into controller files, each beside its physical
// reference measured in the same run: a 60-second WAV recording converted
// and stored vs a plain read of the WAV plus storing the same number of
// bytes; a 480 x 180 BMP converted and stored vs a plain read of the BMP
// plus storing the same number of bytes. The ratios are printed at the end.
//
// The inputs are made with sox and ImageMagick's convert, as a user's tools
// make them, below QUORVAN_ROOT (default: a folder in the current directory).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "media/picture.h"
#include "media/sound.h"
#include "media/store.h"
#include "bench_summary.h"
#include "platform/files.h"
#include "platform/system.h"
#include "storage/fs.h"
#include "storage/storage.h"

namespace {

// Paths in the drive-letter form the program's own file calls take; plat_host_path turns them into
// host paths where sox, convert and the filesystem calls need them.
const char* const wav_path = "c:\\Bench\\Tone60.wav";
const char* const bmp_path = "c:\\Bench\\Station.bmp";
// Set once by make_inputs: the length of the converted 60-second sound, so the reference stores
// exactly as many bytes as the real conversion does.
uint32_t sound_file_length = 0;

// The static flag makes this run once per process, whichever benchmark comes first; a failing sox
// or convert is only reported, and the flag is still set.
void make_inputs() {
  static bool done = false;
  if (done) return;
  storage_reset();
  storage_format();
  fs_run();
  const std::string folder = plat_host_path("c:\\Bench");
  std::filesystem::create_directories(folder);
  const std::string wav = plat_host_path(wav_path);
  // 60 s of two mixed sines, 16-bit mono at 44100 Hz: 60 × 44100 × 2 = 5,292,000 bytes of samples
  // after the WAV header.
  if (std::system(("sox -r 44100 -n -r 44100 -b 16 -c 1 '" + wav + "' synth 60 sine 440 sine 660 remix - gain -3")
                      .c_str()) != 0)
    std::fprintf(stderr, "sox failed\n");
  const std::string ppm = folder + "/station.ppm";
  {
    std::ofstream f(ppm, std::ios::binary);
    // Binary PPM header for 480 × 180 pixels of three bytes each, 259,200 bytes of pixels, which
    // convert writes out as a 24-bit BMP3.
    f << "P6\n480 180\n255\n";
    for (int y = 0; y < 180; ++y)
      for (int x = 0; x < 480; ++x) {
        const char px[3] = {char(x * 7 + y), char(y * 3 + x / 5), char(x ^ (y * 5))};
        f.write(px, 3);
      }
  }
  if (std::system(("convert '" + ppm + "' -type TrueColor BMP3:'" + plat_host_path(bmp_path) + "'").c_str()) != 0)
    std::fprintf(stderr, "convert failed\n");
  // sound_make takes only the bare name "Tone60", so the folder the WAV was written to is set
  // first.
  std::strcpy(sound_folder, "c:\\Bench");
  uint32_t parts = 0;
  if (sound_make("Tone60", "Reference~", &parts) != wav_ok) std::fprintf(stderr, "the sound cannot be made\n");
  // This conversion is made only to learn the output length; its buffer is emptied and never
  // stored.
  sound_file_length = sound_buffer_length;
  sound_buffer_length = 0;
  done = true;
}

// Each benchmark stores under a fixed name, so the file is deleted before the next iteration;
// callers pause timing around this.
void remove_file(const char* name) {
  fs_run();
  fs_delete(fs_find(name));
  fs_run();
}


// The vector is cut to the bytes fread actually returned, so a short read gives a shorter result
// rather than trailing zeros.
std::vector<uint8_t> read_whole(const char* path) {
  std::vector<uint8_t> data(size_t(plat_file_size(path)));
  std::FILE* f = plat_fopen(path, "rb");
  const size_t got = std::fread(data.data(), 1, data.size(), f);
  std::fclose(f);
  data.resize(got);
  return data;
}

void BM_sound_60s_convert_and_store(benchmark::State& state) {
  make_inputs();
  for (auto _ : state) {
    uint32_t parts = 0;
    // The timed work is the conversion plus the store; either failing ends the loop with an error.
    if (sound_make("Tone60", "Tone60~", &parts) != wav_ok || media_store(sound_buffer, sound_buffer_length) != fs_ok) {
      state.SkipWithError("the sound was not stored");
      break;
    }
    // Emptied after each store, just as make_inputs does after its own conversion.
    sound_buffer_length = 0;
    state.PauseTiming();
    remove_file("Tone60~");
    state.ResumeTiming();
  }
  state.counters["file_bytes"] = sound_file_length;
}

void BM_sound_reference_read_and_store(benchmark::State& state) {
  make_inputs();
  // Same length as the converted sound: a real header, then 0x5A filler, so only the store's own
  // work is measured.
  std::vector<uint8_t> out(sound_file_length, 0x5A);
  uint8_t header[fs_max_header];
  const int h = fs_make_header(header, "Reference~", "", "Sound", "2.00");
  std::memcpy(out.data(), header, size_t(h));
  for (auto _ : state) {
    std::vector<uint8_t> wav = read_whole(wav_path);
    benchmark::DoNotOptimize(wav.data());
    media_store(out.data(), uint32_t(out.size()));
    state.PauseTiming();
    remove_file("Reference~");
    state.ResumeTiming();
  }
}

void BM_picture_convert_and_store(benchmark::State& state) {
  make_inputs();
  for (auto _ : state) {
    // One call both reads the BMP and stores the picture as "Station~".
    if (picture_convert_file(bmp_path, "Station~") != picture_stored) {
      state.SkipWithError("the picture was not stored");
      break;
    }
    state.PauseTiming();
    remove_file("Station~");
    state.ResumeTiming();
  }
}

void BM_picture_reference_read_and_store(benchmark::State& state) {
  make_inputs();
  uint8_t header[fs_max_header];
  const int h = fs_make_header(header, "Station~", "", "Picture", "1.00");
  // Header plus picture_data_size bytes, the size a stored picture takes.
  std::vector<uint8_t> out(size_t(h) + picture_data_size, 0x5A);
  std::memcpy(out.data(), header, size_t(h));
  for (auto _ : state) {
    std::vector<uint8_t> bmp = read_whole(bmp_path);
    benchmark::DoNotOptimize(bmp.data());
    media_store(out.data(), uint32_t(out.size()));
    state.PauseTiming();
    remove_file("Station~");
    state.ResumeTiming();
  }
}

// Wall-clock time, so waiting on file reads and writes counts; the sound pair is given twice the
// minimum time of the picture pair.
BENCHMARK(BM_sound_60s_convert_and_store)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_sound_reference_read_and_store)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_picture_convert_and_store)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_picture_reference_read_and_store)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  // Each entry names a label, the measured benchmark and its reference, in that order, in
  // milliseconds.
  return run_with_summary(
      argc, argv, "bench_media_root", "ms",
      {{"60 s WAV to a sound", "BM_sound_60s_convert_and_store", "BM_sound_reference_read_and_store"},
       {"480 x 180 BMP to a picture", "BM_picture_convert_and_store", "BM_picture_reference_read_and_store"}});
}
