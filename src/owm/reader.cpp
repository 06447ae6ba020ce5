// Reading a filled-in One-With-Many input workbook into a Data record, and the
// small methods of Data. Every message about the user's input is a fixed
// Japanese text under every interface language.
#include <string>
#include <utility>

#include "localization/format.h"
#include "localization/locale.h"
#include "owm/owm.h"
#include "workbook/reader.h"

namespace lx::owm {

namespace {

// Inclusive upper limits that parseCount applies to n in B4 and k in B5, so n = 81 fails before
// any grid is built.
constexpr int kMaxMembers = 80;
constexpr int kMaxIndicators = 60;

// Blank means empty after trimSpace drops Unicode spaces from both ends, so a label made only of
// ideographic spaces (U+3000) counts as blank.
bool isBlank(const std::string& s) { return trimSpace(s).empty(); }

// The first of the two sheet names the workbook has (Japanese name first), or
// nullptr. `found` receives the name actually used, for cell messages.
const worksheet* findSheet(const Workbook& wb, const std::string& ja, const std::string& en,
                           std::string& found) {
  // The Japanese name is tried first, so a workbook that holds both spellings is read from the
  // Japanese sheet.
  for (const std::string* name : {&ja, &en}) {
    auto it = wb.find(*name);
    if (it != wb.end()) {
      found = *name;
      return &it->second;
    }
  }
  return nullptr;
}

}  // namespace

// The cell reference is the column followed by the row, and the indicator number is 1-based. The
// offending text goes through quoteText, so hidden characters show as escapes.
Error scaleCellError(std::string_view column, int row, int indicator, std::string_view bound,
                     std::string_view text) {
  return Error("基礎設定 " + std::string(column) + std::to_string(row) + "（指標" +
               std::to_string(indicator) + " の" + std::string(bound) +
               "）に数値でない値があります: " + quoteText(text) +
               "\n古い版の入力ファイルの可能性があります。アプリから新しい入力ファイルを"
               "ダウンロードし直してください");
}

// Reads the Settings sheet, then both rating sheets. Every check returns at once, so only the
// first problem in reading order is reported.
lx::Result<Data> parseTemplate(const std::string& path) {
  auto wbOr = readXLSX(path);
  if (!wbOr) return wbOr.error();
  const Workbook& wb = wbOr.value();

  std::string settingsName, focalName, othersName;
  const worksheet* settings = findSheet(wb, "基礎設定", "Settings", settingsName);
  if (!settings) return Error("必要なシート「基礎設定 / Settings」がありません");
  const worksheet* focal = findSheet(wb, "リーダー用", "Focal", focalName);
  if (!focal) return Error("必要なシート「リーダー用 / Focal」がありません");
  const worksheet* others = findSheet(wb, "フォロワー用", "Others", othersName);
  if (!others) return Error("必要なシート「フォロワー用 / Others」がありません");
  const auto& sc = settings->Cells;

  // parseCount demands a whole number in range, so a blank, 3.5 or 0 in B4 stops here with a
  // message that names the count.
  auto nOr = parseCount(cell(sc, "B4"), "メンバー数 n", 1, kMaxMembers);
  if (!nOr) return nOr.error();
  auto kOr = parseCount(cell(sc, "B5"), "指標数 k", 1, kMaxIndicators);
  if (!kOr) return kOr.error();
  const int n = static_cast<int>(nOr.value());
  const int k = static_cast<int>(kOr.value());

  // The bounds are optional to the parser but required here. Text that is not a number fails with
  // its own message, while a blank L or U gets the prompt that names B6 and E6.
  auto lOr = optionalNumber(cell(sc, "B6"));
  if (!lOr) return Error::wrap("尺度の下限 L: ", lOr.error());
  auto uOr = optionalNumber(cell(sc, "E6"));
  if (!uOr) return Error::wrap("尺度の上限 U: ", uOr.error());
  if (!lOr.value() || !uOr.value())
    return Error(
        "尺度の下限 L と上限 U を入力してください（基礎設定シートの B6 と E6。"
        "9件法なら L=1・U=9、5件法なら L=1・U=5）");
  const double L = *lOr.value();
  const double U = *uOr.value();

  Data d;
  d.N = n;
  d.K = k;
  d.Members.assign(n, "");
  d.Indicators.assign(k, "");
  // Both grids are n rows by k columns with every cell unset, so a blank rating stays nullopt
  // rather than becoming 0.
  d.X.assign(n, std::vector<std::optional<double>>(k));
  d.Y.assign(n, std::vector<std::optional<double>>(k));
  d.ScaleMin.assign(k, L);
  d.ScaleMax.assign(k, U);
  d.DefaultMin = L;
  d.DefaultMax = U;

  const bool ja = localeID() == "ja";
  d.XLabel = ja ? "焦点人物側" : "Focal-person side";
  d.YLabel = ja ? "相手側" : "Partner side";
  if (std::string e4 = cell(sc, "E4"); !e4.empty()) d.XLabel = e4;
  if (std::string e5 = cell(sc, "E5"); !e5.empty()) d.YLabel = e5;

  // Indicator j's own bounds sit on row 8 + j, in columns F and G, and a blank keeps the default.
  // With L = 1 and U = 9, G9 = 5 alone gives indicator 2 the range 1 to 5.
  for (int j = 0; j < k; ++j) {
    const int r = 8 + j;
    const std::string rs = std::to_string(r);
    const std::string fText = cell(sc, "F" + rs);
    auto fOr = optionalNumber(fText);
    if (!fOr) return scaleCellError("F", r, j + 1, "下限 L", fText);
    const std::string gText = cell(sc, "G" + rs);
    auto gOr = optionalNumber(gText);
    if (!gOr) return scaleCellError("G", r, j + 1, "上限 U", gText);
    if (fOr.value()) d.ScaleMin[j] = *fOr.value();
    if (gOr.value()) d.ScaleMax[j] = *gOr.value();
    // Also refuses NaN bounds, though the number parser never yields one.
    if (!(d.ScaleMax[j] > d.ScaleMin[j]))
      return Error("基礎設定 " + rs + "行目: 上限 U (" + fmtU(d.ScaleMax[j]) +
                   ") は下限 L (" + fmtU(d.ScaleMin[j]) + ") より大きい値にしてください");
  }

  // Member names use column B from row 8. A blank name becomes a numbered default, so a third
  // member without a name is "Member 3" in English.
  for (int i = 0; i < n; ++i) {
    std::string name = cell(sc, std::string("B").append(std::to_string(8 + i)));
    if (name.empty())
      name = (ja ? "メンバー" : "Member ") + std::to_string(i + 1);
    d.Members[i] = std::move(name);
  }
  for (int j = 0; j < k; ++j) {
    std::string name = cell(sc, std::string("E").append(std::to_string(8 + j)));
    if (name.empty()) name = (ja ? "指標" : "Indicator ") + std::to_string(j + 1);
    d.Indicators[j] = std::move(name);
  }
  // Uniqueness is checked after the defaults are filled in, so a typed name that equals another
  // row's generated default is also refused.
  if (Status st = validateUniqueLabels(d.Members, "メンバー名")) return *st;
  if (Status st = validateUniqueLabels(d.Indicators, "指標名")) return *st;

  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < k; ++j) {
      // The rating for member i and indicator j sits at column j + 2, row i + 2 on both rating
      // sheets. Member 1, indicator 1 is B2; member 3, indicator 2 is C4.
      const std::string ref = colName(j + 2) + std::to_string(i + 2);
      const std::string where = ref + "（" + d.Members[i] + " × " + d.Indicators[j] + "）";
      auto xOr = optionalNumber(cell(focal->Cells, ref));
      if (!xOr) return Error::wrap(focalName + " " + where + ": ", xOr.error());
      auto yOr = optionalNumber(cell(others->Cells, ref));
      if (!yOr) return Error::wrap(othersName + " " + where + ": ", yOr.error());
      const double lo = d.ScaleMin[j], hi = d.ScaleMax[j];
      auto outOfRange = [&](const std::string& sheet, double v) {
        return Error(sheet + " " + where + ": 値 " + fmtN(v) + " が指標「" + d.Indicators[j] +
                     "」の尺度 " + fmtU(lo) + "〜" + fmtU(hi) + " の範囲外です");
      };
      if (auto x = xOr.value(); x && (*x < lo || *x > hi)) return outOfRange(focalName, *x);
      if (auto y = yOr.value(); y && (*y < lo || *y > hi)) return outOfRange(othersName, *y);
      d.X[i][j] = xOr.value();
      d.Y[i][j] = yOr.value();
    }
  }
  return d;
}

// Falls back when XLabel is empty or only spaces. Unlike the defaults that parseTemplate assigns,
// this fallback is the same Japanese text under every locale.
std::string Data::xLabel() const { return isBlank(XLabel) ? "焦点人物側" : XLabel; }

std::string Data::yLabel() const { return isBlank(YLabel) ? "相手側" : YLabel; }

std::string Data::pairLabel() const { return xLabel() + "―" + yLabel(); }

bool Data::uniformScale() const {
  for (size_t j = 1; j < ScaleMin.size() && j < ScaleMax.size(); ++j)
    if (ScaleMin[j] != ScaleMin[0] || ScaleMax[j] != ScaleMax[0]) return false;
  return true;
}

// Maps a raw rating onto 0 to 1 using the indicator's own bounds: on a 1 to 5 scale, 4 gives (4 −
// 1) / (5 − 1) = 0.75. parseTemplate guarantees max > min, and j must be a valid indicator index.
double Data::norm(int j, double v) const {
  return (v - ScaleMin[j]) / (ScaleMax[j] - ScaleMin[j]);
}

bool Data::paired(int i, int j) const { return X[i][j].has_value() && Y[i][j].has_value(); }

// A member is complete when all K indicators are paired, and the inner loop leaves at the first
// gap. With K = 0 every member stays true.
std::vector<bool> Data::completeDyads() const {
  std::vector<bool> out(N, true);
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < K; ++j)
      if (!paired(i, j)) {
        out[i] = false;
        break;
      }
  return out;
}

}  // namespace lx::owm
