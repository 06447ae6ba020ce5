// The One-With-Many analysis-data workbook: the index tables and the paired
// ratings in long and wide form for plotting. Japanese sheet names and headers
// under the locale "ja", English otherwise; the cells are the same in both.
#include <functional>
#include <string>
#include <vector>

#include "localization/locale.h"
#include "owm/owm.h"
#include "workbook/writer.h"

namespace lx::owm {

namespace {

// Every sheet name and header word that changes with the language. Metric codes such as IL and
// profile column names such as X_raw are written the same in both languages.
struct SheetWords {
  const char* byIndicator;
  const char* byDyad;
  const char* overall;
  const char* plotProfile;
  const char* plotXRaw;
  const char* plotYRaw;
  const char* plotXNorm;
  const char* plotYNorm;
  const char* indicator;
  const char* validN;
  const char* dyad;
  const char* metric;
  const char* value;
  const char* indicatorNo;
  const char* application;
  const char* missingRule;
  const char* useAll;
  const char* excludeMissing;
};

// Initialised by position, so the strings must follow the field order of SheetWords exactly; a
// swap silently mislabels a sheet.
const SheetWords kJapanese{
    "指標ごと", "対ごと", "全体", "作図_プロフィール", "作図_X_raw", "作図_Y_raw",
    "作図_X_norm", "作図_Y_norm", "指標", "有効n", "対", "指標", "値", "指標番号",
    "アプリ", "欠損値処理", "使えるデータをすべて使用", "欠損のある対を除外"};

const SheetWords kEnglish{
    "By_Indicator", "By_Dyad", "Overall", "Plot_Profile", "Plot_X_raw", "Plot_Y_raw",
    "Plot_X_norm", "Plot_Y_norm", "Indicator", "Valid n", "Dyad", "Metric", "Value",
    "Indicator no.", "Application", "Missing-data rule", "Use all available data",
    "Exclude dyads with missing values"};

// The default cell used for every blank: an absent RC, and unpaired ratings on the plot sheets.
const cellVal kEmpty{};

// Wide sheet: one row per member, one column per indicator; a cell that is not
// paired stays empty even when one of its ratings exists.
sheetData wideSheet(const char* name, const SheetWords& w, const Data& d,
                    const std::function<double(int i, int j)>& value) {
  sheetData s{name, {}};
  std::vector<cellVal> header{cs(w.dyad)};
  for (const std::string& ind : d.Indicators) header.push_back(cs(ind));
  s.rows.push_back(std::move(header));
  // `value` is called only for paired cells, so the callbacks may dereference X and Y.
  for (int i = 0; i < d.N; ++i) {
    std::vector<cellVal> row{cs(d.Members[i])};
    for (int j = 0; j < d.K; ++j) row.push_back(d.paired(i, j) ? cn(value(i, j)) : kEmpty);
    s.rows.push_back(std::move(row));
  }
  return s;
}

// The sheet order is fixed: the indicator, dyad and overall tables, then the long profile sheet,
// then the wide raw X, raw Y, normalised X and normalised Y sheets.
std::vector<sheetData> buildSheets(const SheetWords& w, const Data& d, const Result& r) {
  std::vector<sheetData> out;

  sheetData per{w.byIndicator, {}};
  per.rows.push_back({cs(w.indicator), cs(w.validN), cs("IL"), cs("MD"), cs("DH"), cs("RC"),
                      cs("L"), cs("U")});
  for (size_t j = 0; j < r.Per.size(); ++j) {
    const PerStat& p = r.Per[j];
    per.rows.push_back({cs(d.Indicators[j]), cn(p.N), cn(p.IL), cn(p.MD), cn(p.DH),
                        p.RC ? cn(*p.RC) : kEmpty, cn(d.ScaleMin[j]), cn(d.ScaleMax[j])});
  }
  out.push_back(std::move(per));

  sheetData dyads{w.byDyad, {}};
  dyads.rows.push_back({cs(w.dyad), cs("DL"), cs("LD"), cs("CD"), cs("PD")});
  for (const DyadStat& s : r.Dyads)
    dyads.rows.push_back({cs(s.Member), cn(s.DL), cn(s.LD), cn(s.CD), cn(s.PD)});
  out.push_back(std::move(dyads));

  sheetData overall{w.overall, {}};
  overall.rows.push_back({cs(w.metric), cs(w.value)});
  if (r.Overall) {
    overall.rows.push_back({cs("OL"), cn(r.Overall->OL)});
    overall.rows.push_back({cs("OLD"), cn(r.Overall->OLD)});
    overall.rows.push_back({cs("OD"), cn(r.Overall->OD)});
    overall.rows.push_back({cs("GDI"), cn(r.Overall->GDI)});
  }
  // An empty row separates the metrics from the run information.
  overall.rows.push_back({});
  overall.rows.push_back({cs(w.application), cs("Lunavex Analyzer 1.0.0")});
  // n counts the rows of r.Dyads rather than d.N, so it matches the dyad sheet, while k is always
  // d.K.
  overall.rows.push_back({cs("n"), cn(static_cast<double>(r.Dyads.size()))});
  overall.rows.push_back({cs("k"), cn(d.K)});
  overall.rows.push_back(
      {cs(w.missingRule), cs(r.ExcludeIncomplete ? w.excludeMissing : w.useAll)});
  out.push_back(std::move(overall));

  sheetData profile{w.plotProfile, {}};
  profile.rows.push_back({cs(w.dyad), cs(w.indicatorNo), cs(w.indicator), cs("X_raw"),
                          cs("Y_raw"), cs("X_norm"), cs("Y_norm"), cs("Midpoint"),
                          cs("Difference")});
  // Long form in member-major order, with n × k data rows after the header; for example, 3 members
  // and 2 indicators give 6 rows. An unpaired cell keeps its three naming columns followed by six
  // blanks, so every row has nine cells.
  for (int i = 0; i < d.N; ++i)
    for (int j = 0; j < d.K; ++j) {
      std::vector<cellVal> row{cs(d.Members[i]), cn(j + 1), cs(d.Indicators[j])};
      if (d.paired(i, j)) {
        const double rx = *d.X[i][j], ry = *d.Y[i][j];
        const double x = d.norm(j, rx), y = d.norm(j, ry);
        // Midpoint and Difference use the 0 to 1 values: X_norm 0.75 and Y_norm 0.25 give a
        // midpoint of 0.5 and a difference of 0.5.
        row.insert(row.end(), {cn(rx), cn(ry), cn(x), cn(y), cn((x + y) / 2), cn(x - y)});
      } else {
        row.insert(row.end(), 6, kEmpty);
      }
      profile.rows.push_back(std::move(row));
    }
  out.push_back(std::move(profile));

  out.push_back(wideSheet(w.plotXRaw, w, d, [&](int i, int j) { return *d.X[i][j]; }));
  out.push_back(wideSheet(w.plotYRaw, w, d, [&](int i, int j) { return *d.Y[i][j]; }));
  out.push_back(
      wideSheet(w.plotXNorm, w, d, [&](int i, int j) { return d.norm(j, *d.X[i][j]); }));
  out.push_back(
      wideSheet(w.plotYNorm, w, d, [&](int i, int j) { return d.norm(j, *d.Y[i][j]); }));
  return out;
}

}  // namespace

// Japanese names and headers appear only under the locale "ja"; the cell values are the same
// either way.
std::vector<sheetData> resultSheets(const Data& d, const Result& r) {
  if (localeID() != "ja") return resultSheetsEnglish(d, r);
  return buildSheets(kJapanese, d, r);
}

std::vector<sheetData> resultSheetsEnglish(const Data& d, const Result& r) {
  return buildSheets(kEnglish, d, r);
}

// The sheet language depends on the locale at the time the file is written.
Status writeResultsXLSX(const std::string& path, const Data& d, const Result& r) {
  return writeXLSX(path, resultSheets(d, r));
}

}  // namespace lx::owm
