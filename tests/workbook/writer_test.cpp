/*
 * Checks the result writer: cn rounding, the exact XML that renderSheet produces for rows of
 * cellVal, XML escaping of text, and whole files written by writeXLSX and read back with the
 * reader. renderSheet is compared with whole strings built from kHead, kTail and the cell helpers,
 * so any change in layout shows up here. The file tests also check entry order and compression,
 * the file mode, replacing an existing file, and that no ".lunavex-" temporary file is left after
 * success or failure.
 */
#include "workbook/writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "test_package.h"
#include "workbook/reader.h"

namespace lx {
namespace {

using testing::ScratchDir;

// The exact prefix renderSheet emits: no whitespace or line breaks are allowed between elements.
const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
const std::string kTail = "</sheetData></worksheet>";

// A numeric cell has no t attribute and only a v element.
std::string num(const std::string& ref, const std::string& v) {
  return "<c r=\"" + ref + "\"><v>" + v + "</v></c>";
}
std::string str(const std::string& ref, const std::string& t) {
  // Text is written as an inline string with xml:space="preserve", so leading and trailing spaces
  // survive.
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + t + "</t></is></c>";
}
// Skips cn, so the renderer sees the double exactly as given.
cellVal raw(double x) { return cellVal{true, x, ""}; }

TEST(Cn, RoundsToTenDecimals) {
  // cn keeps 10 decimals and rounds halves away from zero. A result of zero never carries a
  // negative sign, as with -1e-12 and -0.0. A value too large to scale is written unchanged.
  const std::vector<std::pair<double, std::string>> cases = {
      {0.1 + 0.2, "0.3"},
      {-1e-12, "0"},
      {2.5e-11, "0"},               // 0.25 at the tenth decimal rounds down
      {5e-11, "0.0000000001"},      // a half rounds away from zero
      {-5e-11, "-0.0000000001"},
      {1.23456789014, "1.2345678901"},
      {-0.0, "0"},
      {12, "12"},
      {1e300, "1" + std::string(300, '0')},  // too large to scale: kept as it is
  };
  for (const auto& [x, written] : cases) {
    const cellVal c = cn(x);
    EXPECT_TRUE(c.isNum);
    // Negative zero would be written as "-0", so it must not appear.
    EXPECT_FALSE(std::signbit(c.num) && c.num == 0) << x;
    EXPECT_EQ(renderSheet({{c}}), kHead + "<row r=\"1\">" + num("A1", written) + "</row>" + kTail) << x;
  }
}

TEST(RenderSheet, NumbersArePlainShortestDecimals) {
  // Numbers are written in positional notation with no exponent, using the shortest digits that
  // read back as the same double. 5e-324, the smallest subnormal, needs 323 zeros after the point.
  const std::vector<std::pair<double, std::string>> cases = {
      {0.3, "0.3"},
      {12, "12"},
      {-1.25, "-1.25"},
      {1000000, "1000000"},
      {1e21, "1000000000000000000000"},
      {1e23, "100000000000000000000000"},
      {1.5e-7, "0.00000015"},
      {123456.789, "123456.789"},
      {0.1 + 0.2, "0.30000000000000004"},  // without cn every digit that matters stays
      {5e-324, "0." + std::string(323, '0') + "5"},
  };
  for (const auto& [x, written] : cases) {
    const std::string xml = renderSheet({{raw(x)}});
    EXPECT_EQ(xml, kHead + "<row r=\"1\">" + num("A1", written) + "</row>" + kTail) << written;
    // Proves each expected text parses back to exactly x.
    EXPECT_EQ(std::strtod(written.c_str(), nullptr), x) << written;
  }
}

TEST(RenderSheet, CellsKeepTheirColumns) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Only the 27th cell, index 26, has text, so it must be written as column AA.
  std::vector<cellVal> wide(27, cs(""));
  wide[26] = cs("z");
  const std::vector<std::vector<cellVal>> rows = {
      {cs(""), cn(3)},
      {cs("a"), cs(""), cs("c")},
      {},
      {raw(nan), raw(inf), raw(-inf), cn(1)},  // not finite: left empty
      wide,
  };
  // Empty strings and non-finite numbers produce no cell, but the following cells keep their
  // columns. An empty row is still written with its number, and an empty sheet is kHead followed
  // directly by kTail.
  EXPECT_EQ(renderSheet(rows), kHead + "<row r=\"1\">" + num("B1", "3") + "</row>" + "<row r=\"2\">" +
                                   str("A2", "a") + str("C2", "c") + "</row>" + "<row r=\"3\"></row>" +
                                   "<row r=\"4\">" + num("D4", "1") + "</row>" + "<row r=\"5\">" +
                                   str("AA5", "z") + "</row>" + kTail);
  EXPECT_EQ(renderSheet({}), kHead + kTail);
  // colRef takes a 0-based column and a 1-based row.
  EXPECT_EQ(colRef(0, 1), "A1");
  EXPECT_EQ(colRef(26, 12), "AA12");
  EXPECT_EQ(colRef(60, 3), "BI3");
}

TEST(XmlEscape, Table) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a<b>&\"c'", "a&lt;b&gt;&amp;&quot;c&apos;"},
      {"bell\x07" "end\x1f", "bellend"},
      {"tab\tline\ncr\r", "tab\tline\ncr\r"},
      {"日本語 ü", "日本語 ü"},
      {"bad\xff\xfe" "x", "bad\uFFFD\uFFFDx"},
      {"cut\xe6\x97", "cut\uFFFD\uFFFD"},
      {"overlong\xc0\xaf", "overlong\uFFFD\uFFFD"},
      {"nonchar\xef\xbf\xbf", "nonchar\uFFFD"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(xmlEscape(in), out) << in;
}

std::vector<std::string> entryNames(const std::string& path) {
  int err = 0;
  // ZIP_CHECKCONS makes libzip check the archive's consistency on open. If the open fails, the
  // list comes back empty and the comparison fails.
  zip_t* za = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  std::vector<std::string> names;
  if (!za) return names;
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
    // Every entry must be deflated, not stored.
    EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);
    names.push_back(st.name);
  }
  zip_discard(za);
  return names;
}

TEST(WriteXLSX, RoundTrip) {
  ScratchDir dir;
  const std::string path = dir.file("Lunavex_results.xlsx");
  const std::vector<sheetData> sheets = {
      {"Summary & <Data>", {{cs("Name"), cs(""), cs("Value")},
                            {cs("a<b&\"c'd"), cs(""), cn(0.1 + 0.2)},
                            {cs("bell\x07" "end"), cs("tab\there\nline"), raw(std::nan(""))},
                            {cs("   "), cn(-2.5), cn(1e-12)}}},
      {"指標", {{}, {cn(1234567), cs("日本語")}}},
  };
  // An empty Status means the write succeeded.
  ASSERT_FALSE(writeXLSX(path, sheets).has_value());

  // Entries are written in this fixed order, with one worksheet part per sheet in sheet order.
  EXPECT_EQ(entryNames(path), (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
                                                        "xl/_rels/workbook.xml.rels", "xl/worksheets/sheet1.xml",
                                                        "xl/worksheets/sheet2.xml"}));
  auto names = readXLSXSheetNames(path);
  ASSERT_TRUE(names.ok()) << names.error().text();
  EXPECT_EQ(*names, (std::vector<std::string>{"Summary & <Data>", "指標"}));

  auto book = readXLSX(path);
  ASSERT_TRUE(book.ok()) << book.error().text();
  // Cells that hold empty text or NaN are absent (B1, B2, B3 is kept, C3). The bell byte is
  // dropped, a cell of spaces is kept, and cn(1e-12) reads back as "0".
  const std::map<std::string, std::string> first = {
      {"A1", "Name"}, {"C1", "Value"}, {"A2", "a<b&\"c'd"}, {"C2", "0.3"}, {"A3", "bellend"},
      {"B3", "tab\there\nline"}, {"A4", "   "}, {"B4", "-2.5"}, {"C4", "0"},
  };
  EXPECT_EQ(book->at("Summary & <Data>").Cells, first);
  const std::map<std::string, std::string> second = {{"A2", "1234567"}, {"B2", "日本語"}};
  EXPECT_EQ(book->at("指標").Cells, second);

  // The sheet name is escaped in the workbook part.
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &err);
  ASSERT_NE(za, nullptr);
  auto wb = readZipFile(za, "xl/workbook.xml");
  zip_discard(za);
  ASSERT_TRUE(wb.ok());
  EXPECT_NE(wb->find("<sheet name=\"Summary &amp; &lt;Data&gt;\" sheetId=\"1\" r:id=\"rId1\"/>"), std::string::npos);
  // The workbook part is written on one line.
  EXPECT_EQ(wb->find('\n'), std::string::npos);

  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The finished file is readable and writable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // After a successful write, no ".lunavex-" temporary file is left in the folder.
  for (const auto& entry : std::filesystem::directory_iterator(dir.file("")))
    EXPECT_EQ(entry.path().filename().string().rfind(".lunavex-", 0), std::string::npos) << entry.path();
}

TEST(WriteXLSX, ReplacesAnExistingFileAndFailsCleanly) {
  ScratchDir dir;
  const std::string path = dir.file("out.xlsx");
  ASSERT_FALSE(writeXLSX(path, {{"Old", {{cs("old")}}}}).has_value());
  // The second write must replace the first file completely, so only the "New" sheet remains.
  ASSERT_FALSE(writeXLSX(path, {{"New", {{cs("new")}}}}).has_value());
  auto book = readXLSX(path);
  ASSERT_TRUE(book.ok()) << book.error().text();
  ASSERT_EQ(book->count("New"), 1u);
  EXPECT_EQ(book->count("Old"), 0u);

  // A folder that does not exist: the error of the file system, nothing left behind.
  Status s = writeXLSX(dir.file("missing/out.xlsx"), {{"S", {}}});
  ASSERT_TRUE(s.has_value());
  // The error keeps the errno from the file system, so callers can tell the missing folder apart.
  EXPECT_TRUE(s->hasErrno(ENOENT)) << s->text();

  // The destination is a folder: committing fails, the temporary file is removed.
  std::filesystem::create_directories(dir.file("taken/inside"));
  // The target is a folder that is not empty, so moving the finished file into place fails.
  s = writeXLSX(dir.file("taken"), {{"S", {}}});
  ASSERT_TRUE(s.has_value());
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.file(""))) {
    ++entries;
    EXPECT_EQ(entry.path().filename().string().rfind(".lunavex-", 0), std::string::npos) << entry.path();
  }
  // Only out.xlsx and the folder remain: the temporary file was removed after the failure.
  EXPECT_EQ(entries, 2);  // out.xlsx and taken
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("taken/inside")));
}

}  // namespace
}  // namespace lx
