// What the benchmark programs that set each figure against a reference
// share: a store root of their own, and after the runs a table of the
// figures, the references and their ratios (with the target where one is
// set).
//
//   int main(int argc, char** argv) {
//     return run_with_summary(argc, argv, "bench_media_root", "ms", {{"60 s WAV to a sound", "BM_a", "BM_ref"}});
//   }
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/system.h"

struct summary_row {
  const char* what;
  const char* measured;   // the benchmark measured (a prefix of its name)
  const char* reference;  // the benchmark it is set against
  double target = 0;      // the highest ratio allowed; 0 for none
};

// Keeps each benchmark's time per iteration for the summary.
class summary_reporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ms;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) ms[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  double find(const char* prefix) const {
    for (const auto& [name, value] : ms)
      if (name.rfind(prefix, 0) == 0) return value;
    return 0.0;
  }
};

// Runs the benchmarks (in a store root "<root_name>" in the current folder,
// removed after, unless QUORVAN_ROOT is set), then prints the table.
inline int run_with_summary(int argc, char** argv, const char* root_name, const char* measured_label,
                            const std::vector<summary_row>& rows) {
  const bool own_root = !plat_get_env("QUORVAN_ROOT");
  if (own_root) {
    const std::string root = (std::filesystem::current_path() / root_name).string();
    plat_set_env("QUORVAN_ROOT", root.c_str());
  }
  benchmark::Initialize(&argc, argv);
  summary_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bool targets = false;
  for (const summary_row& r : rows) targets = targets || r.target > 0;
  std::printf("\n%-28s %12s %14s %8s", "figure", measured_label, "reference ms", "ratio");
  if (targets)
    std::printf(" %8s\n", "target");
  else
    std::printf("\n");
  for (const summary_row& r : rows) {
    const double m = reporter.find(r.measured), ref = reporter.find(r.reference);
    if (m <= 0 || ref <= 0) continue;
    std::printf("%-28s %12.2f %14.2f %8.2f", r.what, m, ref, m / ref);
    if (r.target > 0)
      std::printf(" %8.1f %s\n", r.target, m / ref <= r.target ? "ok" : "OVER");
    else
      std::printf("\n");
  }
  benchmark::Shutdown();
  if (own_root) {
    std::error_code ec;
    std::filesystem::remove_all(plat_get_env("QUORVAN_ROOT"), ec);
  }
  return 0;
}
