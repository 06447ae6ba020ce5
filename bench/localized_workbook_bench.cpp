// Building localized input workbooks: one Round-Robin download (the largest
// template) and the whole command-line export of 69 workbooks.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/export.h"
#include "localization/localized_workbook.h"

namespace {

// Times one Japanese Round-Robin template build per iteration; the size of the last build becomes
// the "bytes" counter, and a failed build skips the run with its error text.
void BM_LocalizedTemplateBytesRoundRobin(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    lx::Result<std::string> b = lx::localizedTemplateBytes(lx::Mode::RoundRobin, "ja");
    if (!b) {
      state.SkipWithError(b.error().text().c_str());
      break;
    }
    bytes = b->size();
    benchmark::DoNotOptimize(b->data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_LocalizedTemplateBytesRoundRobin)->Unit(benchmark::kMillisecond);

void BM_ExportAllLocalizedWorkbooks(benchmark::State& state) {
  namespace fs = std::filesystem;
  // The process id in the folder name keeps separate runs apart; all three iterations rewrite the
  // same folder, which is removed at the end even after a failure.
  const fs::path dir = fs::temp_directory_path() / ("lx-export-bench-" + std::to_string(::getpid()));
  for (auto _ : state) {
    if (lx::Status s = lx::exportAllLocalizedWorkbooks(dir.string())) {
      state.SkipWithError(s->text().c_str());
      break;
    }
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_ExportAllLocalizedWorkbooks)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
