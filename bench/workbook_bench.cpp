// Reading a filled Round-Robin-shaped workbook: 60 members, 12 indicator sheets of
// 60 x 60 ratings each.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "workbook/reader.h"
#include "workbook/writer.h"

namespace {

// 60 members and 12 indicators give 12 sheets of 60 x 60 cells, 43,200 rating positions in all.
constexpr int kMembers = 60;
constexpr int kIndicators = 12;

// Builds a Settings sheet of four label and value rows, then one sheet per indicator. Each
// indicator sheet has a header row, a row of member names led by a blank cell, and one rating row
// per rater.
std::vector<lx::sheetData> roundRobinSheets() {
  // The fixed seed makes the workbook identical on every run.
  std::mt19937_64 rng(20240601);
  std::vector<lx::sheetData> sheets;
  sheets.push_back({"Settings",
                    {{lx::cs("Number of members"), lx::cn(kMembers)},
                     {lx::cs("Number of indicators"), lx::cn(kIndicators)},
                     {lx::cs("Lower bound L"), lx::cn(1)},
                     {lx::cs("Upper bound U"), lx::cn(7)}}});
  for (int k = 1; k <= kIndicators; ++k) {
    lx::sheetData sheet{"Indicator " + std::to_string(k), {}};
    sheet.rows.push_back({lx::cs("Rater \\ Target")});
    std::vector<lx::cellVal> names{lx::cs("")};
    for (int j = 1; j <= kMembers; ++j) names.push_back(lx::cs("Member " + std::to_string(j)));
    sheet.rows.push_back(names);
    for (int i = 1; i <= kMembers; ++i) {
      std::vector<lx::cellVal> row{lx::cs("Member " + std::to_string(i))};
      for (int j = 1; j <= kMembers; ++j)
        row.push_back(i == j ? lx::cs("") : lx::cn(1 + static_cast<double>(rng() % 7)));
      sheet.rows.push_back(std::move(row));
    }
    sheets.push_back(std::move(sheet));
  }
  return sheets;
}

// Writes the workbook once into a folder named after the process id. A write failure is kept as
// error text instead of being thrown, so each benchmark can decide to skip.
class WorkbookFile {
 public:
  WorkbookFile() {
    dir_ = std::filesystem::temp_directory_path() / ("lx-bench-workbook-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "rr.xlsx").string();
    if (auto s = lx::writeXLSX(path_, roundRobinSheets())) error_ = s->text();
  }
  // Removes the whole folder and ignores any removal error.
  ~WorkbookFile() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }

 private:
  std::filesystem::path dir_;
  std::string path_;
  std::string error_;
};

// Generated once, on first use, and removed at exit.
const WorkbookFile& workbookFile() {
  // The function-local static is built on the first call and destroyed at program exit.
  static const WorkbookFile file;
  return file;
}

void BM_ReadXLSXRoundRobin(benchmark::State& state) {
  const WorkbookFile& file = workbookFile();
  // A workbook that could not be written skips this benchmark with the write error.
  if (!file.error().empty()) {
    state.SkipWithError(file.error().c_str());
    return;
  }
  size_t cells = 0;
  for (auto _ : state) {
    auto book = lx::readXLSX(file.path());
    if (!book.ok()) {
      state.SkipWithError(book.error().text().c_str());
      return;
    }
    // The count is reset each iteration, so the counter reports the cells of the last read, summed
    // over all sheets.
    cells = 0;
    for (const auto& [name, sheet] : *book) cells += sheet.Cells.size();
    benchmark::DoNotOptimize(cells);
  }
  state.counters["cells"] = static_cast<double>(cells);
}
BENCHMARK(BM_ReadXLSXRoundRobin)->Unit(benchmark::kMillisecond);

void BM_DetectWorkbookMode(benchmark::State& state) {
  const WorkbookFile& file = workbookFile();
  for (auto _ : state) {
    auto mode = lx::detectWorkbookMode(file.path());
    benchmark::DoNotOptimize(mode);
  }
}
BENCHMARK(BM_DetectWorkbookMode)->Unit(benchmark::kMicrosecond);

}  // namespace
