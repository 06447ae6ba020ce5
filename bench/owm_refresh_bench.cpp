// The whole One-With-Many output refresh (methods report, figure report, workbook,
// result page, save bars and bundle) for the largest workbook: n = 80, k = 60.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>

#include "app/output_stage.h"
#include "localization/locale.h"
#include "owm/owm.h"

namespace {

// Builds n members by k indicators, with every X and Y cell an integer rating from 1 to 7 drawn
// from a fixed-seed generator, so runs are repeatable. The data is analyzed once, and the mode is
// set so that the One-With-Many writer row accepts the analysis.
std::shared_ptr<lx::portableAnalysis> largeAnalysis(int n, int k) {
  lx::owm::Data d;
  d.N = n;
  d.K = k;
  std::mt19937 rng(20261215);
  std::uniform_int_distribution<int> rating(1, 7);
  for (int i = 0; i < n; ++i) d.Members.push_back("Member " + std::to_string(i + 1));
  for (int j = 0; j < k; ++j) {
    d.Indicators.push_back("Indicator " + std::to_string(j + 1));
    d.ScaleMin.push_back(1);
    d.ScaleMax.push_back(7);
  }
  // Each of the n rows starts as k empty optionals, which the loop below fills.
  d.X.assign(n, std::vector<std::optional<double>>(k));
  d.Y.assign(n, std::vector<std::optional<double>>(k));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < k; ++j) {
      d.X[i][j] = rating(rng);
      d.Y[i][j] = rating(rng);
    }
  d.DefaultMin = 1;
  d.DefaultMax = 7;
  d.XLabel = "Focal-person side";
  d.YLabel = "Partner side";

  auto a = std::make_shared<lx::portableAnalysis>();
  a->mode = lx::Mode::OneWithMany;
  a->owmData = std::make_shared<lx::owm::Data>(d);
  a->owmResult = std::make_shared<lx::owm::Result>(lx::owm::analyzeWith(d, false));
  return a;
}

void BM_OWMRefreshOutputs(benchmark::State& state) {
  // The locale is pinned to English, so translated labels such as the result page title stay the
  // same between runs.
  lx::setLocaleID("en");
  std::string dir = (std::filesystem::temp_directory_path() / "lx-bench-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, which is why the string's writable buffer is passed.
  if (!::mkdtemp(dir.data())) {
    state.SkipWithError("cannot create a temporary folder");
    return;
  }
  auto analysis = largeAnalysis(80, 60);
  const lx::ModeWriters* writers = lx::modeWritersFor(lx::Mode::OneWithMany);
  for (auto _ : state) {
    if (auto err = lx::refreshAnalysisOutputs(dir, *analysis, writers)) {
      state.SkipWithError(err->text().c_str());
      break;
    }
  }
  std::error_code ec;
  // Read after the loop from the path the last successful refresh recorded; the error_code
  // overload reports a missing file through ec instead of throwing.
  state.counters["bundle_bytes"] =
      static_cast<double>(std::filesystem::file_size(analysis->bundlePath, ec));
  std::filesystem::remove_all(dir, ec);
}
// Runs for at least two seconds, since a single refresh can take long enough that few iterations
// would fit otherwise.
BENCHMARK(BM_OWMRefreshOutputs)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

namespace {

// The pieces of the refresh, to see where its time goes: 0 result text, 1 methods
// report, 2 figure report, 3 workbook, 4 result page and its save bar, 5 bundle.
void BM_OWMRefreshPieces(benchmark::State& state) {
  lx::setLocaleID("en");
  std::string dir = (std::filesystem::temp_directory_path() / "lx-bench-XXXXXX").string();
  if (!::mkdtemp(dir.data())) {
    state.SkipWithError("cannot create a temporary folder");
    return;
  }
  auto a = largeAnalysis(80, 60);
  const lx::ModeWriters* w = lx::modeWritersFor(lx::Mode::OneWithMany);
  const std::string title = lx::modeTitle(lx::Mode::OneWithMany);
  // Selects the piece from the benchmark argument, 0 to 5 from DenseRange below.
  const int piece = static_cast<int>(state.range(0));
  // One full refresh runs before timing, so the four bundle inputs exist and their paths are
  // recorded in a for piece 5.
  if (auto err = lx::refreshAnalysisOutputs(dir, *a, w)) {  // files for the bundle piece
    state.SkipWithError(err->text().c_str());
    return;
  }
  // The same entry names and files as the full refresh's bundle.
  const std::map<std::string, std::string> bundle = {{"01_result.html", a->resultHTMLPath},
                                                     {"02_report.html", a->reportPath},
                                                     {"03_figure.html", a->figurePath},
                                                     {"04_analysis_data.xlsx", a->xlsxPath}};
  for (auto _ : state) {
    lx::Status st;
    switch (piece) {
      case 0: benchmark::DoNotOptimize(w->resultText(*a)); break;
      // Pieces 1 to 4 write into the folder root rather than into outputs, so they never overwrite
      // the files that piece 5 zips.
      case 1: st = w->methodsReport(dir + "/report.html", title, *a); break;
      case 2: st = w->figureReport(dir + "/figure.html", title, *a); break;
      case 3: st = w->workbook(dir + "/results.xlsx", *a); break;
      case 4:
        st = lx::writeResultHTML(dir + "/result.html", title, a->resultText);
        if (!st) st = lx::injectPortableHTMLSaveBar(dir + "/result.html", "result");
        break;
      case 5: st = lx::zipNamedFiles(dir + "/bundle.zip", bundle); break;
    }
    // Piece 0 leaves st empty, so it never stops the run.
    if (st) {
      state.SkipWithError(st->text().c_str());
      break;
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_OWMRefreshPieces)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

}  // namespace
