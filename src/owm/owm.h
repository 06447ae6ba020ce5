// One-With-Many mode: one focal person and n members rate each other on k
// indicators. The data record filled by the input-workbook reader, the profile
// analysis, the result text and the result workbook.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "workbook/writer.h"

namespace lx::owm {

// One One-With-Many data set as read from the input workbook. The reader creates
// it; the analysis and the writers only read it. Indices below are 0-based:
// member i in 0 … N-1, indicator j in 0 … K-1.
struct Data {
  int N = 0;  // number of members (dyads)
  int K = 0;  // number of indicators
  std::vector<std::string> Members;     // N trimmed, pairwise different names
  std::vector<std::string> Indicators;  // K trimmed, pairwise different names
  // X[i][j]: the focal person's rating of member i on indicator j (absent = missing).
  std::vector<std::vector<std::optional<double>>> X;
  // Y[i][j]: member i's rating of the focal person on indicator j.
  std::vector<std::vector<std::optional<double>>> Y;
  std::vector<double> ScaleMin;  // K lower bounds
  std::vector<double> ScaleMax;  // K upper bounds, each greater than its lower bound
  double DefaultMin = 0;         // default lower bound L of the settings sheet
  double DefaultMax = 0;         // default upper bound U of the settings sheet
  std::string XLabel;            // display name of the focal side
  std::string YLabel;            // display name of the other side

  // XLabel, or "焦点人物側" when it is blank.
  std::string xLabel() const;
  // YLabel, or "相手側" when it is blank.
  std::string yLabel() const;
  // xLabel() + "―" + yLabel().
  std::string pairLabel() const;
  // True when every indicator has exactly indicator 1's bounds (true for K = 1).
  bool uniformScale() const;
  // Rating v of indicator j on the 0–1 scale: (v − ScaleMin[j]) / (ScaleMax[j] − ScaleMin[j]).
  double norm(int j, double v) const;
  // Entry i is true when X[i][j] and Y[i][j] are both present for every indicator j.
  std::vector<bool> completeDyads() const;
  // True when X[i][j] and Y[i][j] are both present.
  bool paired(int i, int j) const;
};

// Statistics of one indicator over its paired cells.
struct PerStat {
  int N = 0;                 // valid n: number of paired cells
  double IL = 0;             // Indicator Level
  double MD = 0;             // Mean Difference (focal minus others)
  double DH = 0;             // Dyadic Heterogeneity
  std::optional<double> RC;  // Reciprocal Correspondence; absent when not computable
  double RawX = 0;           // mean raw focal rating
  double RawY = 0;           // mean raw others' rating
  double RawIM = 0;          // indicator mean on the raw scale
  double RawDH = 0;          // between-dyad SD of the differences on the raw scale
};

// Statistics of one complete dyad over the K indicators.
struct DyadStat {
  std::string Member;
  double DL = 0;  // Dyadic Level
  double LD = 0;  // Level Difference
  double CD = 0;  // Configurational Difference
  double PD = 0;  // Profile Difference
};

// Whole-matrix statistics over every paired cell.
struct OverallStat {
  int Cells = 0;    // number of paired cells
  double OL = 0;    // Overall Level
  double OLD = 0;   // Overall Level Dispersion
  double OD = 0;    // Overall Discrepancy
  double GDI = 0;   // Global Discrepancy Index
};

struct Result {
  std::vector<PerStat> Per;           // one per indicator, in indicator order
  std::vector<DyadStat> Dyads;        // one per complete member, in member order
  int CompleteN = 0;                  // Dyads.size()
  std::optional<OverallStat> Overall; // absent when no cell is paired
  bool ExcludeIncomplete = false;     // false: use all available data
  std::vector<std::string> Excluded;  // names of the incomplete members, in member order
  bool HasMissing = false;            // at least one member is incomplete
};

// ---- Input workbook -------------------------------------------------------

// Reads an uploaded One-With-Many workbook. Messages are fixed Japanese texts;
// reading stops at the first failure.
lx::Result<Data> parseTemplate(const std::string& path);

// The two-line message for a non-numeric indicator bound in the settings sheet:
// column letter, row, indicator number (1-based), "下限 L" or "上限 U", cell text.
Error scaleCellError(std::string_view column, int row, int indicator, std::string_view bound,
                     std::string_view text);

// ---- Analysis -------------------------------------------------------------

// The profile analysis. With excludeIncomplete set and some member incomplete,
// only the complete members are analysed and the result is marked accordingly.
Result analyzeWith(const Data& d, bool excludeIncomplete);
// The whole-matrix block on its own; absent when no cell is paired.
std::optional<OverallStat> overallStat(const Data& d);

// ---- Result text ----------------------------------------------------------

// Japanese under the locale "ja", otherwise resultTextEnglish.
std::string resultText(const Data& d, const Result& r);
std::string resultTextEnglish(const Data& d, const Result& r);

// Appends one table row: the cells joined by TAB, then CR LF.
using RowWriter = std::function<void(const std::vector<std::string>& cells)>;
// Appends the Japanese summary block (only when Overall is present).
void writeSummary(std::string& out, const RowWriter& row, const Data& d, const Result& r);

// Japanese verbal bands of the summary.
std::string levelBand(double ol);         // 低い / 中程度 / 高い
std::string spreadBand(double old);       // 小さい / 中程度 / 大きい
std::string discrepancyBand(double od);   // 小さい / 中程度 / 大きい
std::string gdiBand(double gdi);          // 良好 / やや隔たりあり / 改善の余地大

// ---- Result workbook ------------------------------------------------------

// The eight sheets: Japanese names and headers under "ja", otherwise English.
std::vector<sheetData> resultSheets(const Data& d, const Result& r);
std::vector<sheetData> resultSheetsEnglish(const Data& d, const Result& r);
// writeXLSX(path, resultSheets(d, r)); writer errors are returned unchanged.
Status writeResultsXLSX(const std::string& path, const Data& d, const Result& r);

}  // namespace lx::owm
