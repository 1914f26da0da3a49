// The store's costs, each beside its physical reference measured in the same
// run: loading the 128 MiB file vs a plain read of it, saving (flushed to
// disk) vs writing and flushing the same bytes, storing 4 MiB through the
// file system vs a scrambling copy, deleting the first file with 64 MiB of
// files behind it vs a plain 64 MiB move. The ratios are printed at the end.
//
// The storage file goes below QUORVAN_ROOT (default: a folder in the current
// directory, so the flush reaches a real disk rather than a memory file system).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_summary.h"
#include "platform/files.h"
#include "platform/system.h"
#include "storage/fs.h"
#include "storage/storage.h"

namespace {

const char* const reference_path = "c:\\ProgramData\\Tessaly Workshop\\Quorvan Assistant\\reference copy";

std::vector<uint8_t>& scratch() {
  static std::vector<uint8_t> v(storage_size);
  return v;
}

void ensure_storage_file() {
  static bool done = false;
  if (done) return;
  storage_reset();
  storage_format();
  fs_run();
  storage_save();
  done = true;
}

void BM_load_storage(benchmark::State& state) {
  ensure_storage_file();
  for (auto _ : state) {
    storage_load();
    benchmark::DoNotOptimize(storage_image[12345]);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * storage_size);
}

void BM_load_reference_plain_read(benchmark::State& state) {
  ensure_storage_file();
  std::vector<uint8_t>& buf = scratch();
  for (auto _ : state) {
    std::FILE* f = plat_fopen(storage_path, "rb");
    size_t got = std::fread(buf.data(), 1, buf.size(), f);
    std::fclose(f);
    benchmark::DoNotOptimize(got);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * storage_size);
}

void BM_save_storage(benchmark::State& state) {
  ensure_storage_file();
  for (auto _ : state) benchmark::DoNotOptimize(storage_save());
  state.SetBytesProcessed(int64_t(state.iterations()) * storage_size);
}

// The same bytes written and flushed to disk (the platform layer's write,
// flush and rename), to a file beside the storage file.
void BM_save_reference_write_flush(benchmark::State& state) {
  ensure_storage_file();
  std::vector<uint8_t>& buf = scratch();
  std::memcpy(buf.data(), storage_image, storage_size);
  for (auto _ : state) benchmark::DoNotOptimize(plat_write_file_atomic(reference_path, buf.data(), buf.size()));
  plat_delete_file(reference_path);
  state.SetBytesProcessed(int64_t(state.iterations()) * storage_size);
}

constexpr uint32_t four_mib = 4u << 20;

void BM_store_4mib(benchmark::State& state) {
  ensure_storage_file();
  storage_format();
  fs_run();
  std::vector<uint8_t> data(four_mib);
  for (uint32_t i = 0; i < four_mib; ++i) data[i] = uint8_t(i * 7 + (i >> 9));
  for (auto _ : state) {
    fs_write_file("bench", "", "Test", "1.00", data.data(), four_mib);
    state.PauseTiming();
    fs_delete(fs_find("bench"));
    fs_run();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * four_mib);
}

void BM_store_reference_scrambling_copy(benchmark::State& state) {
  ensure_storage_file();
  std::vector<uint8_t> data(four_mib);
  for (uint32_t i = 0; i < four_mib; ++i) data[i] = uint8_t(i * 7 + (i >> 9));
  const uint32_t base = 1024 * storage_block_size;
  for (auto _ : state) {
    uint8_t* out = storage_image + base;
    for (uint32_t i = 0; i < four_mib; ++i) out[i] = uint8_t(data[i] + image_mask[(base + i) & 0xFF]);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * four_mib);
}

constexpr uint32_t sixty_four_mib = 64u << 20;

// A 1 MiB file first and 16 files of 4 MiB behind it.
void fill_for_delete() {
  storage_format();
  fs_run();
  static std::vector<uint8_t> data(four_mib, 0x3C);
  fs_write_file("first", "", "Test", "1.00", data.data(), (1u << 20) - 100);
  for (int i = 0; i < 16; ++i) {
    const std::string name = "behind " + std::to_string(i);
    fs_write_file(name.c_str(), "", "Test", "1.00", data.data(), four_mib - 100);
  }
}

void BM_delete_first_with_64mib_behind(benchmark::State& state) {
  ensure_storage_file();
  for (auto _ : state) {
    state.PauseTiming();
    fill_for_delete();
    state.ResumeTiming();
    fs_delete(0);
    fs_run();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * sixty_four_mib);
}

void BM_delete_reference_64mib_move(benchmark::State& state) {
  ensure_storage_file();
  const uint32_t dest = 4 * storage_block_size;
  const uint32_t source = dest + (1u << 20);
  for (auto _ : state) {
    std::memmove(storage_image + dest, storage_image + source, sixty_four_mib);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * sixty_four_mib);
}

BENCHMARK(BM_load_storage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_load_reference_plain_read)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_save_storage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_save_reference_write_flush)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_store_4mib)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_store_reference_scrambling_copy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_delete_first_with_64mib_behind)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_delete_reference_64mib_move)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  return run_with_summary(
      argc, argv, "bench_storage_root", "store ms",
      {{"load 128 MiB", "BM_load_storage", "BM_load_reference_plain_read", 1.5},
       {"save 128 MiB", "BM_save_storage", "BM_save_reference_write_flush", 1.5},
       {"store 4 MiB", "BM_store_4mib", "BM_store_reference_scrambling_copy", 4.0},
       {"delete, 64 MiB behind", "BM_delete_first_with_64mib_behind", "BM_delete_reference_64mib_move", 4.0}});
}
