// The One-With-Many result workbook, written and read back: sheet order and
// names in both languages, and the cells that carry the analysis.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "owm/owm.h"
#include "owm_fixtures.h"
#include "workbook/reader.h"

namespace {

using lx::owm::analyzeWith;
using lx::owm::Data;
using lx::owm::writeResultsXLSX;
using owmtest::LocaleScope;
using owmtest::NA;
using owmtest::TempDir;

struct ReadBack {
  std::vector<std::string> names;
  lx::Workbook book;
  // Text of a cell; "<none>" when the writer left the position empty.
  std::string at(const std::string& sheet, const std::string& ref) const {
    auto s = book.find(sheet);
    if (s == book.end()) return "<no sheet>";
    auto c = s->second.Cells.find(ref);
    return c == s->second.Cells.end() ? "<none>" : c->second;
  }
  size_t cellCount(const std::string& sheet) const { return book.at(sheet).Cells.size(); }
};

ReadBack writeAndRead(const TempDir& dir, const Data& d, const std::string& name) {
  const std::string path = dir.file(name);
  lx::Status st = writeResultsXLSX(path, d, analyzeWith(d, false));
  EXPECT_FALSE(st) << st->text();
  ReadBack rb;
  auto names = lx::readXLSXSheetNames(path);
  auto book = lx::readXLSX(path);
  EXPECT_TRUE(names.ok() && book.ok());
  if (names.ok()) rb.names = *names;
  if (book.ok()) rb.book = *book;
  return rb;
}

TEST(OwmResultWorkbook, EnglishSheetsAndCells) {
  TempDir dir;
  LocaleScope fr("fr");  // any locale but "ja" writes the English workbook
  const ReadBack wb = writeAndRead(dir, owmtest::sampleMissing(), "r.xlsx");
  EXPECT_EQ(wb.names, (std::vector<std::string>{"By_Indicator", "By_Dyad", "Overall", "Plot_Profile",
                                                "Plot_X_raw", "Plot_Y_raw", "Plot_X_norm",
                                                "Plot_Y_norm"}));

  // Per indicator: Trust N 4, IL .5, RC .8 (rounded to 10 decimals), bounds 1 and 5.
  EXPECT_EQ(wb.at("By_Indicator", "A1"), "Indicator");
  EXPECT_EQ(wb.at("By_Indicator", "B1"), "Valid n");
  EXPECT_EQ(wb.at("By_Indicator", "A2"), "Trust");
  EXPECT_EQ(wb.at("By_Indicator", "B2"), "4");
  EXPECT_EQ(wb.at("By_Indicator", "C2"), "0.5");
  EXPECT_EQ(wb.at("By_Indicator", "F2"), "0.8");
  EXPECT_EQ(wb.at("By_Indicator", "G2"), "1");
  EXPECT_EQ(wb.at("By_Indicator", "H2"), "5");
  EXPECT_EQ(wb.at("By_Indicator", "D3"), "-0.0833333333");  // Clarity MD -1/12

  // Complete members only.
  EXPECT_EQ(wb.at("By_Dyad", "A1"), "Dyad");
  EXPECT_EQ(wb.at("By_Dyad", "A4"), "Cy");
  EXPECT_EQ(wb.at("By_Dyad", "C3"), "-0.125");
  EXPECT_EQ(wb.at("By_Dyad", "A5"), "<none>");

  EXPECT_EQ(wb.at("Overall", "A1"), "Metric");
  EXPECT_EQ(wb.at("Overall", "A2"), "OL");
  EXPECT_EQ(wb.at("Overall", "B2"), "0.5178571429");  // 3.625 / 7
  EXPECT_EQ(wb.at("Overall", "B4"), "0.25");
  EXPECT_EQ(wb.at("Overall", "A5"), "GDI");
  EXPECT_EQ(wb.at("Overall", "A6"), "<none>");
  EXPECT_EQ(wb.at("Overall", "A7"), "Application");
  EXPECT_EQ(wb.at("Overall", "B7"), "Lunavex Analyzer 1.0.0");
  EXPECT_EQ(wb.at("Overall", "B8"), "3");  // complete dyads, not all members
  EXPECT_EQ(wb.at("Overall", "B9"), "2");
  EXPECT_EQ(wb.at("Overall", "A10"), "Missing-data rule");
  EXPECT_EQ(wb.at("Overall", "B10"), "Use all available data");

  // Long form: all 4 × 2 cells; Dan's Trust cell (5th member-indicator pair).
  EXPECT_EQ(wb.at("Plot_Profile", "B1"), "Indicator no.");
  EXPECT_EQ(wb.at("Plot_Profile", "I1"), "Difference");
  const std::vector<std::string> danTrust = {"Dan", "1", "Trust", "2", "1", "0.25", "0", "0.125", "0.25"};
  for (int c = 0; c < 9; ++c)
    EXPECT_EQ(wb.at("Plot_Profile", lx::colName(c + 1) + "8"), danTrust[c]) << c;
  EXPECT_EQ(wb.at("Plot_Profile", "C9"), "Clarity");
  EXPECT_EQ(wb.at("Plot_Profile", "B9"), "2");
  for (const char* col : {"D", "E", "F", "G", "H", "I"})
    EXPECT_EQ(wb.at("Plot_Profile", std::string(col) + "9"), "<none>") << col;
  EXPECT_EQ(wb.at("Plot_Profile", "A10"), "<none>");

  // Wide forms: Dan's Clarity is empty in all four, although his others' rating exists.
  for (const char* s : {"Plot_X_raw", "Plot_Y_raw", "Plot_X_norm", "Plot_Y_norm"}) {
    EXPECT_EQ(wb.at(s, "A1"), "Dyad") << s;
    EXPECT_EQ(wb.at(s, "C1"), "Clarity") << s;
    EXPECT_EQ(wb.at(s, "A5"), "Dan") << s;
    EXPECT_EQ(wb.at(s, "C5"), "<none>") << s;
  }
  EXPECT_EQ(wb.at("Plot_X_raw", "B5"), "2");
  EXPECT_EQ(wb.at("Plot_Y_raw", "B5"), "1");
  EXPECT_EQ(wb.at("Plot_X_norm", "B2"), "1");
  EXPECT_EQ(wb.at("Plot_Y_norm", "B2"), "0.75");
}

TEST(OwmResultWorkbook, JapaneseNamesAndHeaders) {
  TempDir dir;
  LocaleScope ja("ja");
  const ReadBack wb = writeAndRead(dir, owmtest::sampleComplete(), "ja.xlsx");
  EXPECT_EQ(wb.names, (std::vector<std::string>{"指標ごと", "対ごと", "全体", "作図_プロフィール",
                                                "作図_X_raw", "作図_Y_raw", "作図_X_norm",
                                                "作図_Y_norm"}));
  EXPECT_EQ(wb.at("指標ごと", "B1"), "有効n");
  EXPECT_EQ(wb.at("対ごと", "A1"), "対");
  EXPECT_EQ(wb.at("全体", "A1"), "指標");
  EXPECT_EQ(wb.at("全体", "B1"), "値");
  EXPECT_EQ(wb.at("全体", "A7"), "アプリ");
  EXPECT_EQ(wb.at("全体", "A10"), "欠損値処理");
  EXPECT_EQ(wb.at("全体", "B10"), "使えるデータをすべて使用");
  EXPECT_EQ(wb.at("作図_プロフィール", "B1"), "指標番号");
  EXPECT_EQ(wb.at("作図_Y_norm", "A1"), "対");
  EXPECT_EQ(wb.at("対ごと", "E4"), "0.3535533906");  // Cy's PD, sqrt(1/8)
}

TEST(OwmResultWorkbook, NothingPaired) {
  TempDir dir;
  const Data d = owmtest::makeData({"A", "B"}, {"I", "J"}, {{1, NA}, {NA, NA}},
                                   {{NA, 2}, {3, NA}}, {1, 1}, {5, 5});
  const ReadBack wb = writeAndRead(dir, d, "none.xlsx");
  // Overall: header, an empty row, then the four settings rows with n = 0.
  EXPECT_EQ(wb.at("Overall", "A1"), "Metric");
  EXPECT_EQ(wb.at("Overall", "A2"), "<none>");
  EXPECT_EQ(wb.at("Overall", "A3"), "Application");
  EXPECT_EQ(wb.at("Overall", "B4"), "0");
  EXPECT_EQ(wb.at("Overall", "A6"), "Missing-data rule");
  EXPECT_EQ(wb.cellCount("By_Dyad"), 5u);  // the header only
  // Indicators without a paired cell: zeros and an empty RC.
  for (const char* col : {"B", "C", "D", "E"}) EXPECT_EQ(wb.at("By_Indicator", std::string(col) + "2"), "0");
  EXPECT_EQ(wb.at("By_Indicator", "F2"), "<none>");
  EXPECT_EQ(wb.at("By_Indicator", "G2"), "1");
  // The long form still lists every member and indicator, without values.
  EXPECT_EQ(wb.at("Plot_Profile", "A5"), "B");
  EXPECT_EQ(wb.at("Plot_Profile", "C5"), "J");
  EXPECT_EQ(wb.cellCount("Plot_Profile"), 9u + 4 * 3);
}

TEST(OwmResultWorkbook, WriterErrorIsReturned) {
  TempDir dir;
  const Data d = owmtest::sampleComplete();
  lx::Status st = writeResultsXLSX(dir.file("no-such-folder/r.xlsx"), d, analyzeWith(d, false));
  EXPECT_TRUE(st.has_value());
}

}  // namespace
