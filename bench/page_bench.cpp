// Rendering the page: the work done under the application lock for every GET /.
#include <benchmark/benchmark.h>

#include "app/app.h"

namespace {

void BM_RenderPage(benchmark::State& state) {
  if (lx::loadPageTemplate()) {
    state.SkipWithError("page template");
    return;
  }
  lx::setLocaleID(state.range(0) ? "ja" : "en");
  lx::portableApp app;
  for (auto _ : state) {
    auto html = lx::renderPageLocked(app);
    benchmark::DoNotOptimize(html);
  }
  lx::setLocaleID("en");
}
BENCHMARK(BM_RenderPage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
