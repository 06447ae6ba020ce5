// Reading One-With-Many input workbooks: the record built from a filled-in
// workbook, every validation message in its order, and the Data methods.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/zip_util.h"
#include "localization/localized_workbook.h"
#include "owm/owm.h"
#include "owm_fixtures.h"
#include "workbook/writer.h"

namespace {

using lx::owm::Data;
using lx::owm::parseTemplate;
using owmtest::LocaleScope;
using owmtest::TempDir;
using Cells = std::map<std::string, std::string>;

struct Book {
  // Sheet name -> cells by reference. Sheets are written in map order; order does
  // not matter to the reader.
  std::map<std::string, Cells> sheets;
  // Creates an empty sheet on first use, so a test can write b["Focal"]["C3"] without adding the
  // sheet first; it also lets a whole sheet be copied under a new name before the old one is
  // erased.
  Cells& operator[](const std::string& name) { return sheets[name]; }
};

// Splits "BI81" into a 0-based column index and a 1-based row.
std::pair<int, int> splitRef(const std::string& ref) {
  // Reads the letters as bijective base 26: "BI81" gives B=2, then 2*26+9=61, so the 0-based
  // column is 60; the row is 81. The reference must be uppercase letters followed by digits,
  // because std::stoi throws when no digits follow.
  int col = 0;
  size_t p = 0;
  while (p < ref.size() && std::isalpha(static_cast<unsigned char>(ref[p])))
    col = col * 26 + (ref[p++] - 'A' + 1);
  return {col - 1, std::stoi(ref.substr(p))};
}

// Turns each sparse cell map into dense rows for lx::writeXLSX. Positions that no reference names
// stay default cells. A failed write only records a non-fatal failure, so the path is still
// returned and the later parse then reports its own error.
std::string writeBook(const TempDir& dir, const Book& book, const std::string& name = "in.xlsx") {
  std::vector<lx::sheetData> sheets;
  for (const auto& [sheetName, cells] : book.sheets) {
    lx::sheetData s{sheetName, {}};
    for (const auto& [ref, text] : cells) {
      auto [c, r] = splitRef(ref);
      // Rows are 1-based in the reference and 0-based in the vector, so row r needs at least r
      // entries and is stored at r-1.
      if (static_cast<int>(s.rows.size()) < r) s.rows.resize(r);
      auto& row = s.rows[r - 1];
      // Widening a row to c+1 pads every earlier column with empty cells, which the reader treats
      // as blank.
      if (static_cast<int>(row.size()) <= c) row.resize(c + 1);
      row[c] = lx::cs(text);
    }
    sheets.push_back(std::move(s));
  }
  const std::string path = dir.file(name);
  // A Status that converts to false means success; when it is set, its text() explains the
  // failure.
  lx::Status st = lx::writeXLSX(path, sheets);
  EXPECT_FALSE(st) << st->text();
  return path;
}

// Two members, two 1–5 indicators, all ratings present.
Book baseBook() {
  // Settings layout as these tests use it: B4 n, B5 k, B6 default lower bound L, E6 default upper
  // bound U, E4 and E5 the two side labels, B8 down the member names, E8 down the indicator names,
  // and F and G on those rows the per-indicator lower and upper overrides.
  Book b;
  b["Settings"] = {{"B4", "2"},      {"B5", "2"},    {"B6", "1"},     {"E6", "5"},
                   {"E4", "Leader"}, {"E5", "Team"}, {"B8", "Ann"},   {"B9", "Bob"},
                   {"E8", "Trust"},  {"E9", "Clarity"}};
  // On both rating sheets row 2 is the first member and column B the first indicator. Focal fills
  // X and Others fills Y; for example C3 is Bob × Clarity.
  b["Focal"] = {{"B2", "4"}, {"C2", "3"}, {"B3", "2"}, {"C3", "5"}};
  b["Others"] = {{"B2", "5"}, {"C2", "3"}, {"B3", "1"}, {"C3", "4"}};
  return b;
}

// Cells outside the n+1 rows, the k+1 columns or the n name rows are ignored, and text made of
// spaces only counts as a missing rating rather than a non-number.
TEST(OwmReader, ReadsFilledWorkbook) {
  TempDir dir;
  Book b = baseBook();
  b["Focal"]["C3"] = "   ";      // white space only: missing
  b["Focal"]["D2"] = "junk";     // beyond column k+1: ignored
  b["Others"]["B4"] = "junk";    // beyond row n+1: ignored
  b["Settings"]["B10"] = "Zed";  // a third name beyond n: ignored
  b["Settings"]["G9"] = "7";     // Clarity on 1–7
  b["Focal"]["A2"] = "not read"; // name formulas are never read
  auto r = parseTemplate(writeBook(dir, b));
  ASSERT_TRUE(r.ok()) << r.error().text();
  const Data& d = *r;
  EXPECT_EQ(d.N, 2);
  EXPECT_EQ(d.K, 2);
  EXPECT_EQ(d.Members, (std::vector<std::string>{"Ann", "Bob"}));
  EXPECT_EQ(d.Indicators, (std::vector<std::string>{"Trust", "Clarity"}));
  EXPECT_EQ(d.XLabel, "Leader");
  EXPECT_EQ(d.YLabel, "Team");
  EXPECT_EQ(d.DefaultMin, 1);
  EXPECT_EQ(d.DefaultMax, 5);
  EXPECT_EQ(d.ScaleMin, (std::vector<double>{1, 1}));
  EXPECT_EQ(d.ScaleMax, (std::vector<double>{5, 7}));
  // X[1][1] is Bob's Clarity on Focal, which was made all spaces above, so it is missing while Y
  // stays complete.
  EXPECT_EQ(d.X, (owmtest::Grid{{4, 3}, {2, owmtest::NA}}));
  EXPECT_EQ(d.Y, (owmtest::Grid{{5, 3}, {1, 4}}));
  EXPECT_FALSE(d.uniformScale());
  // completeDyads is true only for members whose ratings are present on both sheets for every
  // indicator; Bob lacks one focal rating.
  EXPECT_EQ(d.completeDyads(), (std::vector<bool>{true, false}));
}

// Uses the upper limits n = 80 and k = 60: BI81 is column index 60 and row 81, which means member
// 80 × indicator 60.
TEST(OwmReader, LargestWorkbookAndSingleCell) {
  TempDir dir;
  Book big = baseBook();
  big["Settings"]["B4"] = "80";
  big["Settings"]["B5"] = "60";
  // With only the first name rows filled, every later member and indicator takes its numbered
  // default, such as "Member 80".
  big["Settings"].erase("B9");
  big["Settings"].erase("E9");
  big["Focal"]["BI81"] = "2.25";
  // Exponent notation is accepted as a number; "1e0" reads as 1.0.
  big["Others"]["BI81"] = "1e0";
  auto r = parseTemplate(writeBook(dir, big, "big.xlsx"));
  ASSERT_TRUE(r.ok()) << r.error().text();
  EXPECT_EQ(r->N, 80);
  EXPECT_EQ(r->K, 60);
  EXPECT_EQ(r->X[79][59], 2.25);
  EXPECT_EQ(r->Y[79][59], 1.0);
  EXPECT_EQ(r->Members[79], "Member 80");
  EXPECT_EQ(r->Indicators[59], "Indicator 60");

  // L = U is fine once the only indicator has its own upper bound.
  Book one;
  // Here the defaults give L = U = 1, which on their own are refused (see the "L = U" case in
  // Messages). G8 gives indicator 1 an upper bound of 7, so the checked pair becomes 1 and 7, and
  // the workbook is accepted.
  one["Settings"] = {{"B4", "1"}, {"B5", "1"}, {"B6", "1"}, {"E6", "1"}, {"G8", "7"}};
  one["Focal"] = {{"B2", "7"}};
  one["Others"] = {{"B2", "1"}};
  auto s = parseTemplate(writeBook(dir, one, "one.xlsx"));
  ASSERT_TRUE(s.ok()) << s.error().text();
  EXPECT_EQ(s->ScaleMin[0], 1);
  EXPECT_EQ(s->ScaleMax[0], 7);
  EXPECT_EQ(s->X[0][0], 7.0);
  // With a single indicator the scale counts as uniform, even though its upper bound 7 is not the
  // default U of 1.
  EXPECT_TRUE(s->uniformScale());
}

// uniformScale is true when every override repeats the defaults and
// false as soon as one indicator differs in one bound; an override of one bound
// keeps the default of the other.
TEST(OwmReader, OverridesEqualToTheDefaultsKeepTheScaleUniform) {
  TempDir dir;
  Book b = baseBook();
  // Overrides that only restate the defaults: F8 = 1 and G8 = 5 for Trust, and G9 = "5.0" for
  // Clarity, which compares equal to 5 as a number.
  b["Settings"]["F8"] = "1";
  b["Settings"]["G8"] = "5";
  b["Settings"]["G9"] = "5.0";
  auto same = parseTemplate(writeBook(dir, b, "same.xlsx"));
  ASSERT_TRUE(same.ok()) << same.error().text();
  EXPECT_TRUE(same->uniformScale());

  // Only Clarity's lower bound changes, to 0. Its upper bound stays 5, as the second expectation
  // below shows.
  b["Settings"]["F9"] = "0";
  auto lower = parseTemplate(writeBook(dir, b, "lower.xlsx"));
  ASSERT_TRUE(lower.ok()) << lower.error().text();
  EXPECT_EQ(lower->ScaleMin, (std::vector<double>{1, 0}));
  EXPECT_EQ(lower->ScaleMax, (std::vector<double>{5, 5}));
  EXPECT_FALSE(lower->uniformScale());
}

// Cell messages name the sheet as found; the settings-row messages say
// 基礎設定 whatever the settings sheet is called.
TEST(OwmReader, MessagesNameTheJapaneseSheets) {
  // A rating of 0 on a 1–5 scale gives the out-of-range message, with the value printed to four
  // decimals ("0.0000") and with the sheet name as it appears in the file.
  TempDir dir;
  Book b = baseBook();
  // Copy first, then erase: the assignment copies the cell map, so erasing the English sheet
  // afterwards leaves the Japanese copy intact.
  b["基礎設定"] = b["Settings"];
  b.sheets.erase("Settings");
  b["リーダー用"] = b["Focal"];
  b.sheets.erase("Focal");
  b["フォロワー用"] = b["Others"];
  b.sheets.erase("Others");
  b["フォロワー用"]["C3"] = "0";
  auto r = parseTemplate(writeBook(dir, b));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().text(),
            "フォロワー用 C3（Bob × Clarity）: 値 0.0000 が指標「Clarity」の尺度 1〜5 の範囲外です");
}

// Blank or absent names and labels take defaults that are chosen when the file is read, so the
// same file gives English defaults here and Japanese ones under LocaleScope("ja").
TEST(OwmReader, DefaultNamesAndLabelsFollowTheLocale) {
  TempDir dir;
  Book b = baseBook();
  b["Settings"].erase("B8");
  b["Settings"].erase("B9");
  b["Settings"]["E8"] = "  ";
  b["Settings"]["E4"] = "   ";  // spaces only keep the default label
  b["Settings"].erase("E5");
  const std::string path = writeBook(dir, b);

  auto en = parseTemplate(path);
  ASSERT_TRUE(en.ok()) << en.error().text();
  EXPECT_EQ(en->Members, (std::vector<std::string>{"Member 1", "Member 2"}));
  EXPECT_EQ(en->Indicators, (std::vector<std::string>{"Indicator 1", "Clarity"}));
  EXPECT_EQ(en->XLabel, "Focal-person side");
  EXPECT_EQ(en->YLabel, "Partner side");

  // Same file, parsed again inside the Japanese locale scope.
  LocaleScope ja("ja");
  auto jp = parseTemplate(path);
  ASSERT_TRUE(jp.ok()) << jp.error().text();
  EXPECT_EQ(jp->Members, (std::vector<std::string>{"メンバー1", "メンバー2"}));
  EXPECT_EQ(jp->Indicators[0], "指標1");
  EXPECT_EQ(jp->XLabel, "焦点人物側");
  EXPECT_EQ(jp->YLabel, "相手側");
}

// The English "Focal" sheet is left in place with Ann × Trust = 4, while the Japanese sheet has 1.
// The reader takes 1, so the Japanese sheet is the one read.
TEST(OwmReader, JapaneseSheetNamesWinOverEnglish) {
  TempDir dir;
  Book b = baseBook();
  b["基礎設定"] = b["Settings"];
  b.sheets.erase("Settings");
  b["リーダー用"] = b["Focal"];
  b["リーダー用"]["B2"] = "1";
  b["フォロワー用"] = b["Others"];
  b.sheets.erase("Others");
  auto r = parseTemplate(writeBook(dir, b));  // keeps an English "Focal" too
  ASSERT_TRUE(r.ok()) << r.error().text();
  EXPECT_EQ(r->X[0][0], 1.0);

  // A fault on the Japanese sheet is reported under that sheet's name. The message is in Japanese
  // even though no LocaleScope is active, as it is in every message in Messages below.
  b["リーダー用"]["C2"] = "abc";
  auto bad = parseTemplate(writeBook(dir, b, "bad.xlsx"));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().text(), "リーダー用 C2（Ann × Clarity）: 数値ではありません: \"abc\"");
}

// The downloadable input workbooks, unfilled, in a few languages: the template's
// own settings with default names and no ratings.
TEST(OwmReader, ReadsTheDownloadableTemplates) {
  // Each language's template is written to disk and read back. The defaults stay the English
  // "Member 5" and "Indicator 3" whatever the template language, because every parse runs in the
  // default locale.
  TempDir dir;
  for (const char* locale : {"en", "ja", "fr", "ar"}) {
    auto bytes = lx::localizedTemplateBytes(lx::Mode::OneWithMany, locale);
    ASSERT_TRUE(bytes.ok()) << locale << ": " << bytes.error().text();
    const std::string path = dir.file(std::string("template-") + locale + ".xlsx");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes->data(), 1, bytes->size(), f);
    std::fclose(f);

    auto r = parseTemplate(path);
    ASSERT_TRUE(r.ok()) << locale << ": " << r.error().text();
    EXPECT_EQ(r->N, 5) << locale;
    EXPECT_EQ(r->K, 3) << locale;
    EXPECT_EQ(r->ScaleMin, (std::vector<double>{1, 1, 1})) << locale;
    EXPECT_EQ(r->ScaleMax, (std::vector<double>{5, 5, 5})) << locale;
    EXPECT_EQ(r->Members[4], "Member 5") << locale;
    EXPECT_EQ(r->Indicators[2], "Indicator 3") << locale;
    EXPECT_FALSE(r->XLabel.empty()) << locale;
    // An unfilled template has no ratings, so every X cell is empty; Y is not checked here.
    for (const auto& row : r->X)
      for (const auto& v : row) EXPECT_FALSE(v.has_value()) << locale;
  }
}

// A package laid out the way spreadsheet programs save it: shared strings (one of
// them rich text), relative relationship targets, prefixed element names.
TEST(OwmReader, ReadsSharedStringsAndRelativeTargets) {
  // Shared-string indexes used below: 0 is Ann, 1 is "Tru" + "st" from two rich-text runs read as
  // "Trust", and 2 is Boss. Sheet1 and sheet2 have targets relative to xl/, and sheet3 has an
  // absolute target starting with "/".
  TempDir dir;
  const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  auto sheet = [&](const std::string& cells) {
    return "<?xml version=\"1.0\"?><x:worksheet xmlns:x=\"" + ns + "\"><x:sheetData>" + cells +
           "</x:sheetData></x:worksheet>";
  };
  std::vector<lx::ZipEntry> entries{
      {"xl/workbook.xml",
       "<?xml version=\"1.0\"?><workbook xmlns=\"" + ns + "\" xmlns:r=\"" + rel +
           "\"><sheets><sheet name=\"Settings\" sheetId=\"1\" r:id=\"rId1\"/>"
           "<sheet name=\"Focal\" sheetId=\"2\" r:id=\"rId2\"/>"
           "<sheet name=\"Others\" sheetId=\"3\" r:id=\"rId3\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<?xml version=\"1.0\"?><Relationships "
       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
       "<Relationship Id=\"rId2\" Target=\"worksheets/sheet2.xml\"/>"
       "<Relationship Id=\"rId3\" Target=\"/xl/worksheets/sheet3.xml\"/></Relationships>"},
      {"xl/sharedStrings.xml",
       "<?xml version=\"1.0\"?><sst xmlns=\"" + ns +
           "\"><si><t>Ann</t></si><si><r><t>Tru</t></r><r><t>st</t></r></si>"
           "<si><t>Boss</t></si></sst>"},
      {"xl/worksheets/sheet1.xml",
       sheet("<x:row r=\"4\"><x:c r=\"B4\"><x:v>1</x:v></x:c><x:c r=\"E4\" t=\"s\"><x:v>2</x:v>"
             "</x:c></x:row><x:row r=\"5\"><x:c r=\"B5\"><x:v>1</x:v></x:c></x:row>"
             "<x:row r=\"6\"><x:c r=\"B6\"><x:v>1</x:v></x:c><x:c r=\"E6\"><x:v>5</x:v></x:c>"
             "</x:row><x:row r=\"8\"><x:c r=\"B8\" t=\"s\"><x:v>0</x:v></x:c>"
             "<x:c r=\"E8\" t=\"s\"><x:v>1</x:v></x:c></x:row>")},
      {"xl/worksheets/sheet2.xml", sheet("<x:row r=\"2\"><x:c r=\"B2\"><x:v>4.5</x:v></x:c></x:row>")},
      {"xl/worksheets/sheet3.xml", sheet("<x:row r=\"2\"><x:c r=\"B2\"><x:v>2</x:v></x:c></x:row>")},
  };
  // The package is zipped in memory and then written out byte for byte, the same way the template
  // test writes its files.
  auto zip = lx::buildZip(entries);
  ASSERT_TRUE(zip.ok()) << zip.error().text();
  const std::string path = dir.file("saved.xlsx");
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(zip->data(), 1, zip->size(), f);
    std::fclose(f);
  }
  // With n = k = 1 and L = 1, U = 5, the shared-string cells give Ann, Trust and the focal label
  // Boss. The inline values give 4.5 for X and 2 for Y.
  auto r = parseTemplate(path);
  ASSERT_TRUE(r.ok()) << r.error().text();
  EXPECT_EQ(r->Members[0], "Ann");
  EXPECT_EQ(r->Indicators[0], "Trust");
  EXPECT_EQ(r->XLabel, "Boss");
  EXPECT_EQ(r->X[0][0], 4.5);
  EXPECT_EQ(r->Y[0][0], 2.0);
}

// Every refusal, each from the smallest change to a valid workbook. Where a case
// plants two faults, the message shows which one is reported first.
TEST(OwmReader, Messages) {
  // Appended only to the messages for the per-indicator bound columns F and G.
  const std::string oldVersion =
      "\n古い版の入力ファイルの可能性があります。アプリから新しい入力ファイルをダウンロードし直して"
      "ください";
  const std::string dup = "が重複しています。分析・匿名化・出力で区別できるよう、それぞれ異なる名前にしてください";
  struct Case {
    const char* what;
    std::function<void(Book&)> change;
    std::string message;
  };
  // Order of checks shown by the cases: sheets (focal before others), n, k, then L before U, then
  // each indicator's bounds row, then duplicate names, then ratings. A blank or fractional n or k
  // gets the "integer" wording, while a whole number out of range gets the plain range wording.
  const std::vector<Case> cases{
      {"no settings sheet", [](Book& b) { b.sheets.erase("Settings"); b["Setup"] = {}; },
       "必要なシート「基礎設定 / Settings」がありません"},
      {"no focal sheet", [](Book& b) { b.sheets.erase("Focal"); b.sheets.erase("Others"); },
       "必要なシート「リーダー用 / Focal」がありません"},
      {"no others sheet", [](Book& b) { b.sheets.erase("Others"); },
       "必要なシート「フォロワー用 / Others」がありません"},
      {"blank n", [](Book& b) { b["Settings"].erase("B4"); },
       "メンバー数 n は1〜80の整数で指定してください"},
      {"fractional n", [](Book& b) { b["Settings"]["B4"] = "2.5"; },
       "メンバー数 n は1〜80の整数で指定してください"},
      {"n = 0", [](Book& b) { b["Settings"]["B4"] = "0"; }, "メンバー数 n は1〜80で指定してください"},
      {"n = 81", [](Book& b) { b["Settings"]["B4"] = "81"; }, "メンバー数 n は1〜80で指定してください"},
      {"k = 0", [](Book& b) { b["Settings"]["B5"] = "0"; }, "指標数 k は1〜60で指定してください"},
      {"k = 61", [](Book& b) { b["Settings"]["B5"] = "61"; }, "指標数 k は1〜60で指定してください"},
      {"text k", [](Book& b) { b["Settings"]["B5"] = "two"; }, "指標数 k は1〜60の整数で指定してください"},
      {"text L", [](Book& b) { b["Settings"]["B6"] = "low"; b["Settings"]["E6"] = "x"; },
       "尺度の下限 L: 数値ではありません: \"low\""},
      {"text U", [](Book& b) { b["Settings"]["E6"] = "1,5"; },
       "尺度の上限 U: 数値ではありません: \"1,5\""},
      {"NaN U", [](Book& b) { b["Settings"]["E6"] = "NaN"; },
       "尺度の上限 U: 数値ではありません: \"NaN\""},
      {"blank U", [](Book& b) { b["Settings"]["E6"] = " "; },
       "尺度の下限 L と上限 U を入力してください（基礎設定シートの B6 と E6。9件法なら L=1・U=9、"
       "5件法なら L=1・U=5）"},
      {"text lower bound", [](Book& b) { b["Settings"]["F8"] = "lo"; },
       "基礎設定 F8（指標1 の下限 L）に数値でない値があります: \"lo\"" + oldVersion},
      {"text upper bound, quoted", [](Book& b) { b["Settings"]["G9"] = "a\"b\\c"; },
       "基礎設定 G9（指標2 の上限 U）に数値でない値があります: \"a\\\"b\\\\c\"" + oldVersion},
      {"L = U", [](Book& b) { b["Settings"]["E6"] = "1"; },
       "基礎設定 8行目: 上限 U (1) は下限 L (1) より大きい値にしてください"},
      {"override upper below override lower", [](Book& b) {
         // The override pair is checked on its own row (9), and the bounds are printed as typed
         // numbers ("2.5"), not to four decimals.
         b["Settings"]["F9"] = "2.5";
         b["Settings"]["G9"] = "2";
       },
       "基礎設定 9行目: 上限 U (2) は下限 L (2.5) より大きい値にしてください"},
      {"duplicate member", [](Book& b) { b["Settings"]["B9"] = "Ann"; },
       "メンバー名「Ann」" + dup},
      {"typed name equals a default one", [](Book& b) {
         // With B9 erased, member 2 takes the default name "Member 2", so typing that same name
         // for member 1 counts as a duplicate.
         b["Settings"]["B8"] = "Member 2";
         b["Settings"].erase("B9");
       },
       "メンバー名「Member 2」" + dup},
      {"duplicate indicator", [](Book& b) { b["Settings"]["E9"] = "Trust"; }, "指標名「Trust」" + dup},
      {"text rating", [](Book& b) { b["Focal"]["C2"] = "x"; },
       "Focal C2（Ann × Clarity）: 数値ではありません: \"x\""},
      {"rating above the scale", [](Book& b) { b["Others"]["B3"] = "5.5"; },
       "Others B3（Bob × Trust）: 値 5.5000 が指標「Trust」の尺度 1〜5 の範囲外です"},
      {"rating below an override", [](Book& b) {
         // The rating of 2 is valid on the default 1–5 scale but falls below Clarity's override
         // lower bound of 2.5.
         b["Settings"]["F9"] = "2.5";
         b["Focal"]["C3"] = "2";
       },
       "Focal C3（Bob × Clarity）: 値 2.0000 が指標「Clarity」の尺度 2.5〜5 の範囲外です"},
      {"member order before indicator order", [](Book& b) {
         // Together with the next case: Ann's out-of-range rating beats Bob's non-number, while
         // within Ann's row a non-number beats an out-of-range value. This fits checking members
         // in order and parsing both sheets' ratings for a member before range-checking them.
         b["Others"]["C2"] = "9";
         b["Focal"]["B3"] = "x";
       },
       "Others C2（Ann × Clarity）: 値 9.0000 が指標「Clarity」の尺度 1〜5 の範囲外です"},
      {"non-numeric others before out-of-range focal", [](Book& b) {
         // Same cell position on both sheets; the non-numeric Others cell is reported, not the
         // focal 9.
         b["Focal"]["B2"] = "9";
         b["Others"]["B2"] = "?";
       },
       "Others B2（Ann × Trust）: 数値ではありません: \"?\""},
      {"bounds checked before names", [](Book& b) {
         // Both faults are planted, and the bounds message on row 8 is the one reported.
         b["Settings"]["B9"] = "Ann";
         b["Settings"]["G8"] = "0";
       },
       "基礎設定 8行目: 上限 U (0) は下限 L (1) より大きい値にしてください"},
  };
  TempDir dir;
  // Each case starts from a fresh base book and writes its own file, so no change carries over to
  // the next case.
  for (size_t t = 0; t < cases.size(); ++t) {
    Book b = baseBook();
    cases[t].change(b);
    auto r = parseTemplate(writeBook(dir, b, "case" + std::to_string(t) + ".xlsx"));
    ASSERT_FALSE(r.ok()) << cases[t].what;
    EXPECT_EQ(r.error().text(), cases[t].message) << cases[t].what;
  }

  // A path that does not exist gives its own message instead of a parse error.
  auto missing = parseTemplate(dir.file("nothing-here.xlsx"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text(), "ファイルが見つかりません");
}

// The two labels are a space and an empty string, and both fall back to the Japanese defaults even
// though no LocaleScope is active. pairLabel joins the two labels with "―".
TEST(OwmData, LabelsAndScales) {
  Data d = owmtest::makeData({"A"}, {"I", "J"}, {{1, 1}}, {{1, 1}}, {1, 1}, {5, 5}, " ", "");
  EXPECT_EQ(d.xLabel(), "焦点人物側");
  EXPECT_EQ(d.yLabel(), "相手側");
  EXPECT_EQ(d.pairLabel(), "焦点人物側―相手側");
  d.XLabel = "Boss";
  d.YLabel = "Crew";
  EXPECT_EQ(d.pairLabel(), "Boss―Crew");

  EXPECT_TRUE(d.uniformScale());
  d.ScaleMax[1] = 9;
  EXPECT_FALSE(d.uniformScale());
  // 3 on 1–5 and 5 on 1–9 are both the middle of their scale.
  EXPECT_DOUBLE_EQ(d.norm(0, 3), 0.5);
  EXPECT_DOUBLE_EQ(d.norm(1, 5), 0.5);
  // The upper bounds match again, but a differing lower bound alone is enough to make the scale
  // non-uniform.
  d.ScaleMax[1] = 5;
  d.ScaleMin[1] = 0;
  EXPECT_FALSE(d.uniformScale());
}

}  // namespace
