/*
 * Checks the workbook reader against packages built in memory: zip entries are assembled into a
 * file in a scratch folder, then read back through readXLSX, readXLSXSheetNames,
 * detectWorkbookMode or readZipFile, and the result or the exact error text is compared. The tests
 * cover two XML dialects of one workbook, missing, broken or oversized parts, and a read budget
 * shared across entries. They also cover the cell, number, count, label and column-name helpers,
 * and the shipped templates. Error texts are compared in full, so any change to a message must be
 * made here too.
 */
#include "workbook/reader.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cmath>
#include <limits>

#include "test_package.h"

namespace lx {
namespace {

using testing::ScratchDir;
using testing::TestSheet;
using testing::workbookParts;
using testing::writeWorkbook;
using testing::zipOf;

const char* const kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// One workbook in two dialects: as a spreadsheet program saves it (no prefixes,
// relative targets) and as the templates carry it (prefixed names, absolute targets).
std::vector<ZipEntry> dialectPackage(const std::string& p, bool absoluteTargets) {
  const std::string x = p;  // element prefix, "" or "x:"
  // With no prefix, the main namespace becomes the default. With "x:", the colon is cut so that
  // "x:" declares xmlns:x="…/main", matching the x: element names.
  const std::string xmlns = p.empty() ? " xmlns=\"" + std::string(kMain) + "\""
                                      : " xmlns:" + p.substr(0, p.size() - 1) + "=\"" + kMain + "\"";
  // Both target forms must resolve to the same entry: the relative one against the xl/ folder, the
  // absolute one from the package root.
  const std::string target = absoluteTargets ? "/xl/worksheets/sheet1.xml" : "worksheets/sheet1.xml";
  // "Orphan" points at rId9, which the relationships part never defines. readXLSX drops that
  // sheet, but readXLSXSheetNames still lists it. The &amp; in the first name must come back as a
  // plain "&".
  const std::string wb =
      "<" + x + "workbook" + xmlns +
      " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<" + x + "sheets><" + x + "sheet name=\"Settings &amp; more\" sheetId=\"1\" r:id=\"rId1\"/>"
      "<" + x + "sheet name=\"Orphan\" sheetId=\"2\" r:id=\"rId9\"/></" + x + "sheets></" + x + "workbook>";
  const std::string rels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Target=\"" + target + "\"/></Relationships>";
  // Four shared strings, indices 0 to 3. Index 1 is two runs, "Bo" and "b", which join to "Bob",
  // and the empty rPr adds no text. Index 2 is spaces only, and index 3 has spaces at both ends.
  const std::string sst =
      "<" + x + "sst" + xmlns + ">"
      "<" + x + "si><" + x + "t>Alice</" + x + "t></" + x + "si>"
      "<" + x + "si><" + x + "r><" + x + "t>Bo</" + x + "t></" + x + "r><" + x + "r><" + x + "rPr/><" +
      x + "t>b</" + x + "t></" + x + "r></" + x + "si>"
      "<" + x + "si><" + x + "t xml:space=\"preserve\">   </" + x + "t></" + x + "si>"
      "<" + x + "si><" + x + "t>  padded &amp; text </" + x + "t></" + x + "si></" + x + "sst>";
  // Builds one cell and leaves out the t attribute when type is empty, so F1 and I1 carry no type.
  auto c = [&](const std::string& ref, const std::string& type, const std::string& inner) {
    return "<" + x + "c r=\"" + ref + "\"" + (type.empty() ? "" : " t=\"" + type + "\"") + ">" + inner +
           "</" + x + "c>";
  };
  auto v = [&](const std::string& value) { return "<" + x + "v>" + value + "</" + x + "v>"; };
  // Each cell exercises one case in the test's expected map. E1 points past the four shared
  // strings, g1 is a lower-case reference, J1 and K1 hold a non-integer and a negative index, and
  // L1 appears twice.
  const std::string sheet =
      "<" + x + "worksheet" + xmlns + "><" + x + "sheetData><" + x + "row r=\"1\">" +
      c("A1", "s", v("0")) + c("B1", "s", v("1")) + c("C1", "s", v("2")) + c("D1", "s", v("3")) +
      c("E1", "s", v("7")) + c("F1", "", v("2.5")) + c("g1", "b", v("1")) +
      c("H1", "inlineStr", "<" + x + "is><" + x + "t>inline &lt;x&gt;</" + x + "t></" + x + "is>") +
      c("I1", "", "<" + x + "f>SUM(A1)</" + x + "f>") + c("J1", "s", v("x")) + c("K1", "s", v("-1")) +
      c("L1", "str", v("old")) + c("L1", "str", v("new")) + "</" + x + "row></" + x + "sheetData></" + x +
      "worksheet>";
  // The order of entries matters: SharedStringsAreOptional reaches the shared strings part as
  // parts[2].
  return {{"xl/workbook.xml", wb},
          {"xl/_rels/workbook.xml.rels", rels},
          {"xl/sharedStrings.xml", sst},
          {"xl/worksheets/sheet1.xml", sheet}};
}

TEST(ReadXLSX, BothDialectsReadToTheSameCells) {
  const std::map<std::string, std::string> want = {
      {"A1", "Alice"},
      {"B1", "Bob"},                 // rich text: runs joined
      {"C1", "   "},                 // a text of spaces survives decoding
      {"D1", "  padded & text "},    // surrounding white space kept
      {"E1", "7"},                   // index out of range keeps its digits
      {"F1", "2.5"},
      {"G1", "1"},                   // reference in upper case
      {"H1", "inline <x>"},
      {"I1", ""},                    // formula without cached value
      {"J1", "Alice"},               // non-integer index counts as 0
      {"K1", "-1"},
      {"L1", "new"},                 // a later cell replaces an earlier one
  };
  ScratchDir dir;
  // Runs all four pairings of prefix and target form, not only the two real dialects, so that
  // prefix handling and target resolution are shown to be independent.
  for (const auto& [prefix, absolute] : {std::pair{"", false}, {"x:", true}, {"x:", false}, {"", true}}) {
    SCOPED_TRACE(std::string(prefix) + (absolute ? " absolute" : " relative"));
    const std::string path = dir.write("book.xlsx", zipOf(dialectPackage(prefix, absolute)));
    auto book = readXLSX(path);
    ASSERT_TRUE(book.ok()) << book.error().text();
    // The book is keyed by sheet name, so begin() is the one sheet that survives.
    ASSERT_EQ(book->size(), 1u);  // the sheet without a relationship is left out
    EXPECT_EQ(book->begin()->first, "Settings & more");
    EXPECT_EQ(book->begin()->second.Cells, want);

    auto names = readXLSXSheetNames(path);
    ASSERT_TRUE(names.ok()) << names.error().text();
    // The names come back in workbook order, orphan included, because this call reads only the
    // workbook part.
    EXPECT_EQ(*names, (std::vector<std::string>{"Settings & more", "Orphan"}));
  }
}

TEST(ReadXLSX, SharedStringsAreOptional) {
  ScratchDir dir;
  // The empty string means the part is removed, and the other text is malformed XML. In both cases
  // the read must still succeed.
  for (const char* sst : {"", "<sst><si><t>broken</sst>"}) {
    auto parts = dialectPackage("", false);
    // parts[2] is the shared strings part, following the entry order of dialectPackage.
    if (*sst) parts[2].data = sst;
    else parts.erase(parts.begin() + 2);
    auto book = readXLSX(dir.write("book.xlsx", zipOf(parts)));
    ASSERT_TRUE(book.ok()) << book.error().text();
    const auto& cells = book->begin()->second.Cells;
    // With no usable table, a shared-string cell keeps its index digits, while the inline string
    // in H1 needs no table.
    EXPECT_EQ(cells.at("A1"), "0");
    EXPECT_EQ(cells.at("H1"), "inline <x>");
  }
}

// Offset of the first byte of an entry's data (after its local header).
size_t entryDataOffset(const std::string& zip, const std::string& name) {
  // The local header comes before the central directory, so the first match of the name sits
  // inside it, at offset 30 of the header.
  const size_t at = zip.find(name);  // first occurrence: the local header's name
  const size_t header = at - 30;
  const auto le16 = [&](size_t i) {
    return static_cast<size_t>(static_cast<unsigned char>(zip[i]) | (static_cast<unsigned char>(zip[i + 1]) << 8));
  };
  // The header has 30 fixed bytes, then the name, whose length is at offset 26, then the extra
  // field, whose length is at offset 28, both little-endian. The data starts after both.
  return header + 30 + le16(header + 26) + le16(header + 28);
}

TEST(ReadXLSX, Failures) {
  ScratchDir dir;
  // The two entry points report non-zip input with different texts: the names reader mentions
  // .xlsm and the cell reader mentions .xls.
  const std::string notZipNames =
      "Excelブック(.xlsx/.xlsm)として読み込めません。ファイルが壊れているか、別の形式の可能性があります";
  const std::string notZipCells =
      "Excelブック(.xlsx)として読み込めません。ファイルが壊れているか、.xls など別の形式の可能性があります";
  // An old binary workbook starts with the compound-document signature.
  const std::string oldXls = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(2000, '\0');

  auto partsWithout = [](const std::string& name) {
    auto parts = dialectPackage("", false);
    std::erase_if(parts, [&](const ZipEntry& e) { return e.name == name; });
    return parts;
  };
  auto partsWith = [](const std::string& name, const std::string& data) {
    auto parts = dialectPackage("", false);
    for (auto& p : parts)
      if (p.name == name) p.data = data;
    return parts;
  };

  // A sheet whose deflated data is damaged.
  auto damaged = *buildZip(workbookParts({{"S", {{"A1", std::string(5000, 'q') + "tail"}}}}));
  const size_t data = entryDataOffset(damaged, "xl/worksheets/sheet1.xml");
  // Flips bytes 2 through 11 of the compressed data of sheet1 with XOR 0x5A.
  for (size_t i = 2; i < 12; ++i) damaged[data + i] = static_cast<char>(damaged[data + i] ^ 0x5A);

  struct Case {
    const char* what;
    std::string path;
    std::string namesError;  // "" = success
    std::string cellsError;
  };
  // The names reader reads only the workbook part. So a missing relationships part, a missing
  // sheet part or a broken sheet fails readXLSX alone, while both calls fail when the workbook
  // part is missing or broken.
  const std::vector<Case> cases = {
      {"missing file", dir.file("absent.xlsx"), "ファイルが見つかりません", "ファイルが見つかりません"},
      {"old .xls named .xlsm", dir.write("old.xlsm", oldXls), notZipNames, notZipCells},
      {"plain text", dir.write("text.xlsx", "hello, not a zip"), notZipNames, notZipCells},
      {"empty file", dir.write("empty.xlsx", ""), notZipNames, notZipCells},
      {"a folder", dir.file(""), notZipNames, notZipCells},
      {"no workbook part", dir.write("nowb.xlsx", zipOf(partsWithout("xl/workbook.xml"))),
       "xlsx内に xl/workbook.xml がありません", "xlsx内に xl/workbook.xml がありません"},
      {"no relationships", dir.write("norels.xlsx", zipOf(partsWithout("xl/_rels/workbook.xml.rels"))), "",
       "xlsx内に xl/_rels/workbook.xml.rels がありません"},
      {"no sheet part", dir.write("nosheet.xlsx", zipOf(partsWithout("xl/worksheets/sheet1.xml"))), "",
       "xlsx内に xl/worksheets/sheet1.xml がありません"},
      {"workbook XML broken", dir.write("badwb.xlsx", zipOf(partsWith("xl/workbook.xml", "<workbook><sheets>"))),
       "Start-end tags mismatch", "Start-end tags mismatch"},
      {"sheet XML broken", dir.write("badsheet.xlsx", zipOf(partsWith("xl/worksheets/sheet1.xml", "<a></b>"))),
       "", "Start-end tags mismatch"},
      {"sheet XML empty", dir.write("emptysheet.xlsx", zipOf(partsWith("xl/worksheets/sheet1.xml", ""))), "",
       "No document element found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto names = readXLSXSheetNames(c.path);
    if (c.namesError.empty()) {
      EXPECT_TRUE(names.ok()) << names.error().text();
    } else {
      ASSERT_FALSE(names.ok());
      EXPECT_EQ(names.error().text(), c.namesError);
    }
    auto book = readXLSX(c.path);
    // Every case makes readXLSX fail, including those where the names reader succeeds.
    ASSERT_FALSE(book.ok());
    EXPECT_EQ(book.error().text(), c.cellsError);
  }

  // Damaged compressed data: the zip reader's own message.
  auto book = readXLSX(dir.write("damaged.xlsx", damaged));
  ASSERT_FALSE(book.ok());
  // Either prefix is accepted, because whether the damage surfaces as an inflate error or a
  // checksum error depends on how the flipped bytes decode.
  EXPECT_TRUE(book.error().text().find("Zlib error") == 0 || book.error().text().find("CRC error") == 0)
      << book.error().text();
}

// ---------------------------------------------------------------------------
// Bounded reading

TEST(ReadXLSX, OversizedEntryIsRefused) {
  ScratchDir dir;
  const std::string big = "<worksheet><sheetData/>" + std::string(65u << 20, ' ') + "</worksheet>";
  // workbookParts puts the workbook and the relationships first, so parts[2] is sheet1.
  auto parts = workbookParts({{"Settings", {}}});
  parts[2].data = big;
  std::string zip = zipOf(parts);
  ASSERT_LT(zip.size(), 1u << 20);
  const std::string tooLarge = "xlsx内の xl/worksheets/sheet1.xml が大きすぎます（上限64MB）";

  // Here both zip headers state the true size, so the entry can be refused before it is inflated.
  auto book = readXLSX(dir.write("big.xlsx", zip));
  ASSERT_FALSE(book.ok());
  EXPECT_EQ(book.error().text(), tooLarge);

  // The same entry declaring a small size in both headers is stopped while it inflates.
  const auto set32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>(v >> (8 * i));
  };
  const std::string name = "xl/worksheets/sheet1.xml";
  const size_t local = zip.find(name) - 30;
  // Offset 22 of the local header is the uncompressed size.
  set32(local + 22, 1000);
  // The second match of the name, searched after the local header's name, is in the central
  // directory header, whose name starts at offset 46. Offset 24 there is the uncompressed size.
  const size_t central = zip.find(name, local + 30 + name.size()) - 46;
  set32(central + 24, 1000);
  // Both headers now claim 1000 bytes, so only counting bytes while inflating can catch the entry,
  // and it must give the same message.
  book = readXLSX(dir.write("lying.xlsx", zip));
  ASSERT_FALSE(book.ok());
  EXPECT_EQ(book.error().text(), tooLarge);
}

TEST(ReadZipFile, PackageTotalIsBounded) {
  const std::string zip = zipOf({{"a.xml", std::string(1000, 'a')}});
  zip_error_t err;
  zip_error_init(&err);
  // freep is 0, so the library does not take ownership of the buffer, and `zip` must outlive za.
  zip_source_t* src = zip_source_buffer_create(zip.data(), zip.size(), 0, &err);
  zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &err);
  ASSERT_NE(za, nullptr);

  zipReadBudget budget;
  // Leaves exactly 1000 bytes of the total, the size of a.xml. The first read fills the budget
  // exactly, and the second read goes over it.
  budget.used = kMaxZipTotalBytes - 1000;
  auto fits = readZipFile(za, "a.xml", budget);
  ASSERT_TRUE(fits.ok()) << fits.error().text();
  EXPECT_EQ(budget.used, kMaxZipTotalBytes);
  auto over = readZipFile(za, "a.xml", budget);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().text(), "xlsx内のファイルの合計が大きすぎます（展開上限512MB）");

  // Called without a budget argument. Case differs from "a.xml", so the lookup fails.
  auto missing = readZipFile(za, "A.xml");  // names match case-sensitively
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text(), "xlsx内に A.xml がありません");
  // zip_discard closes the archive without writing anything.
  zip_discard(za);
  zip_error_fini(&err);
}

// ---------------------------------------------------------------------------
// Parsing helpers

TEST(Cell, LooksUpUpperCaseAndTrims) {
  // Trimming removes tabs and the ideographic space U+3000 as well as ASCII spaces.
  const std::map<std::string, std::string> cells = {{"B4", "  x y \t"}, {"C1", "   "}, {"D2", "\u3000全角\u3000"}};
  // The reference is upper-cased before lookup. A missing key, as with Z9, yields "".
  EXPECT_EQ(cell(cells, "b4"), "x y");
  EXPECT_EQ(cell(cells, "C1"), "");
  EXPECT_EQ(cell(cells, "D2"), "全角");
  EXPECT_EQ(cell(cells, "Z9"), "");
}

TEST(OptionalNumber, Table) {
  struct Case {
    const char* text;
    std::optional<double> value;  // when no error
    const char* error;            // "" = success
  };
  // Blank text is success with no value. Hexadecimal floats, a leading "+", and a leading or
  // trailing dot are accepted. Commas, non-finite spellings and overflow are rejected, while
  // underflow gives 0. The message quotes the trimmed text with C-style escapes: quote, backslash
  // and control bytes are escaped, an invalid UTF-8 byte becomes \xff, and valid UTF-8 such as 七
  // stays as it is.
  const std::vector<Case> cases = {
      {"", std::nullopt, ""},
      {"  ", std::nullopt, ""},
      {"5", 5, ""},
      {" -2.5 ", -2.5, ""},
      {"+3", 3, ""},
      {".5", 0.5, ""},
      {"5.", 5, ""},
      {"1e3", 1000, ""},
      {"1E-2", 0.01, ""},
      {"0x1p3", 8, ""},
      {"-0X1.8p1", -3, ""},
      {"1e-400", 0, ""},  // too small to represent: zero, not an error
      {"1,5", std::nullopt, "数値ではありません: \"1,5\""},
      {"NaN", std::nullopt, "数値ではありません: \"NaN\""},
      {"Inf", std::nullopt, "数値ではありません: \"Inf\""},
      {"-inf", std::nullopt, "数値ではありません: \"-inf\""},
      {"infinity", std::nullopt, "数値ではありません: \"infinity\""},
      {"1e400", std::nullopt, "数値ではありません: \"1e400\""},
      {"-0x1p2000", std::nullopt, "数値ではありません: \"-0x1p2000\""},
      {"--5", std::nullopt, "数値ではありません: \"--5\""},
      {"0x-1", std::nullopt, "数値ではありません: \"0x-1\""},
      {"1e", std::nullopt, "数値ではありません: \"1e\""},
      {".", std::nullopt, "数値ではありません: \".\""},
      {" a\"b\\c ", std::nullopt, "数値ではありません: \"a\\\"b\\\\c\""},
      {"1\n2\a", std::nullopt, "数値ではありません: \"1\\n2\\a\""},
      {"x\x01y\x7f", std::nullopt, "数値ではありません: \"x\\x01y\\x7f\""},
      {"七", std::nullopt, "数値ではありません: \"七\""},
      {"a\xff", std::nullopt, "数値ではありません: \"a\\xff\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = optionalNumber(c.text);
    if (*c.error) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().text(), c.error);
      // num is expected to give no value exactly when optionalNumber fails, and the same value
      // otherwise.
      EXPECT_FALSE(num(c.text).has_value());
    } else {
      ASSERT_TRUE(r.ok()) << r.error().text();
      EXPECT_EQ(*r, c.value);
      EXPECT_EQ(num(c.text), c.value);
    }
  }
  // The largest finite double must parse exactly and not be treated as overflow.
  EXPECT_EQ(*num("1.7976931348623157e308"), std::numeric_limits<double>::max());
}

TEST(ParseCount, Table) {
  // A text that does not parse, or is not whole, gets the "integer" message. A whole number
  // outside 3 to 60 gets the "range" message.
  const std::string integer = "人数 は3〜60の整数で指定してください";
  const std::string range = "人数 は3〜60で指定してください";
  struct Case {
    const char* text;
    int64_t value;
    std::string error;
  };
  // "-0" is whole but below 3. 9223372036854775808 is 2^63, one past the int64 maximum, and is
  // reported as out of range, not as non-integer. "1e400" overflows the parse, so it gets the
  // integer message.
  const std::vector<Case> cases = {
      {"10", 10, ""},     {"10.0", 10, ""},   {"1e1", 10, ""},    {" 3 ", 3, ""},
      {"60", 60, ""},     {"0x1p3", 8, ""},   {"3.5", 0, integer}, {"", 0, integer},
      {"abc", 0, integer}, {"NaN", 0, integer}, {"Inf", 0, integer}, {"1e400", 0, integer},
      {"61", 0, range},   {"2", 0, range},    {"-0", 0, range},   {"1e30", 0, range},
      {"-1e30", 0, range}, {"9223372036854775808", 0, range},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = parseCount(c.text, "人数", 3, 60);
    if (c.error.empty()) {
      ASSERT_TRUE(r.ok()) << r.error().text();
      EXPECT_EQ(*r, c.value);
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().text(), c.error);
    }
  }
}

TEST(ValidateUniqueLabels, Table) {
  const std::string tail = "」が重複しています。分析・匿名化・出力で区別できるよう、それぞれ異なる名前にしてください";
  struct Case {
    std::vector<std::string> labels;
    std::string error;
  };
  // Labels are compared after trimming but with case kept, so "A" and "a" differ while " A"
  // clashes with "A". The first later label that clashes is named untrimmed: "B " at position 2
  // comes before the second "A". Empty labels count too, so " " clashes with "".
  const std::vector<Case> cases = {
      {{}, ""},
      {{"A", "a", "B"}, ""},
      {{"A", " A"}, "メンバー「 A" + tail},
      {{"A", "B", "B ", "A"}, "メンバー「B " + tail},
      {{"", "x", " "}, "メンバー「 " + tail},
  };
  for (const Case& c : cases) {
    Status s = validateUniqueLabels(c.labels, "メンバー");
    if (c.error.empty()) {
      EXPECT_FALSE(s.has_value()) << s->text();
    } else {
      ASSERT_TRUE(s.has_value());
      EXPECT_EQ(s->text(), c.error);
    }
  }
}

TEST(ColName, Table) {
  // Columns are 1-based in bijective base 26. For example, 61 = 2×26 + 9 gives B then I, and 703
  // is the first with three letters.
  const std::vector<std::pair<int, std::string>> cases = {
      {1, "A"}, {26, "Z"}, {27, "AA"}, {28, "AB"}, {52, "AZ"}, {53, "BA"}, {61, "BI"}, {702, "ZZ"}, {703, "AAA"},
  };
  for (const auto& [n, letters] : cases) EXPECT_EQ(colName(n), letters) << n;
}

TEST(SheetByNames, FirstNameFoundInTheGivenOrder) {
  Workbook book;
  book["Settings"].Cells["A1"] = "en";
  book["基礎設定"].Cells["A1"] = "ja";
  // The first requested name present wins, in the order of the list, not the order of the book.
  // Matching is exact, so "settings" finds nothing.
  const worksheet* ws = sheetByNames(book, {"基礎設定", "Settings"});
  ASSERT_NE(ws, nullptr);
  EXPECT_EQ(ws->Cells.at("A1"), "ja");
  ws = sheetByNames(book, {"Missing", "Settings"});
  ASSERT_NE(ws, nullptr);
  EXPECT_EQ(ws->Cells.at("A1"), "en");
  EXPECT_EQ(sheetByNames(book, {"settings"}), nullptr);
}

// ---------------------------------------------------------------------------
// Mode detection

TEST(DetectWorkbookMode, Table) {
  const std::string undetermined = "入力形式を判定できません（必要なシート構成がありません: ";
  const std::string mixed = "複数モードのシート構成が同じブックに混在しています";
  // The round-robin layout with English names: Settings and Indicator 1 to 12.
  std::vector<std::string> rr = {"Settings"};
  for (int i = 1; i <= 12; ++i) rr.push_back("Indicator " + std::to_string(i));
  struct Case {
    std::vector<std::string> sheets;
    Mode mode;
    std::string error;
  };
  // English and Japanese sheet names can be mixed within one layout. The mode given in an error
  // case is not checked. The undetermined message lists the sheet names sorted by byte with
  // duplicates removed, so "B" comes before "a", "b" appears once, and an empty book leaves
  // nothing before "）". Markers of two layouts in one book give the mixed error.
  const std::vector<Case> cases = {
      {{"Settings", "Focal", "Others"}, Mode::OneWithMany, ""},
      {{"基礎設定", "リーダー用", "フォロワー用"}, Mode::OneWithMany, ""},
      {{"Settings", "Reciprocal Ratings"}, Mode::Classic, ""},
      {{"基礎設定", "相互評価"}, Mode::Classic, ""},
      {{"Settings", "相互評価"}, Mode::Classic, ""},
      {rr, Mode::RoundRobin, ""},
      {{"基礎設定", "指標1", "指標2"}, Mode::RoundRobin, ""},
      {{"Settings", "Focal"}, Mode::OneWithMany, undetermined + "Focal / Settings）"},
      {{"Reciprocal Ratings", "Focal", "Others"}, Mode::OneWithMany,
       undetermined + "Focal / Others / Reciprocal Ratings）"},
      {{"b", "B", "a", "b", "相互評価"}, Mode::OneWithMany, undetermined + "B / a / b / 相互評価）"},
      {{}, Mode::OneWithMany, undetermined + "）"},
      {{"Settings", "Reciprocal Ratings", "Indicator 1"}, Mode::OneWithMany, mixed},
      {{"Settings", "Focal", "Others", "指標1"}, Mode::OneWithMany, mixed},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    std::vector<TestSheet> sheets;
    std::string trace;
    for (const std::string& name : c.sheets) {
      sheets.push_back({name, {}});
      trace += name + ";";
    }
    SCOPED_TRACE(trace);
    // Every sheet is empty, so only the sheet names can decide the mode.
    auto d = detectWorkbookMode(writeWorkbook(dir, "detect.xlsx", sheets));
    if (c.error.empty()) {
      ASSERT_TRUE(d.ok()) << d.error().text();
      EXPECT_TRUE(d->recognised);
      EXPECT_EQ(d->mode, c.mode);
    } else {
      ASSERT_FALSE(d.ok());
      EXPECT_EQ(d.error().text(), c.error);
    }
  }
  auto missing = detectWorkbookMode(dir.file("none.xlsx"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text(), "ファイルが見つかりません");
}

}  // namespace
}  // namespace lx

namespace lx {
namespace {

// The shipped English templates are recognised as their modes and read completely.
TEST(DetectWorkbookMode, ShippedTemplates) {
  const std::vector<std::pair<std::string, Mode>> cases = {
      {"LX-CLASSIC_input_en.xlsx", Mode::Classic},
      {"LX-RR_input_en.xlsx", Mode::RoundRobin},
      {"LX-OWM_input_en.xlsx", Mode::OneWithMany},
  };
  for (const auto& [file, mode] : cases) {
    SCOPED_TRACE(file);
    // LX_SOURCE_DIR must be defined at build time as the path of the source tree.
    const std::string path = std::string(LX_SOURCE_DIR) + "/assets/" + file;
    auto d = detectWorkbookMode(path);
    ASSERT_TRUE(d.ok()) << d.error().text();
    EXPECT_TRUE(d->recognised);
    EXPECT_EQ(d->mode, mode);
    auto book = readXLSX(path);
    ASSERT_TRUE(book.ok()) << book.error().text();
    auto names = readXLSXSheetNames(path);
    ASSERT_TRUE(names.ok());
    // Every listed sheet has a relationship, so readXLSX drops none of them.
    EXPECT_EQ(book->size(), names->size());
    ASSERT_NE(sheetByNames(*book, {"基礎設定", "Settings"}), nullptr);
    EXPECT_FALSE(sheetByNames(*book, {"基礎設定", "Settings"})->Cells.empty());
  }
}

}  // namespace
}  // namespace lx
