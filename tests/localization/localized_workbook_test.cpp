// Localized input workbooks: cell patching, escaping, file names, the workbooks
// of every locale and mode as the readers see them, and the export.
#include "localization/localized_workbook.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "app/export.h"
#include "common/zip_util.h"
#include "localization/locale.h"
#include "owm/owm.h"
#include "workbook/reader.h"

namespace lx {
namespace {

namespace fs = std::filesystem;

// Gives each instance its own temporary folder, named by process ID and a process-wide atomic
// counter. Concurrent objects and parallel test processes therefore get distinct paths. A leftover
// folder of the same name is cleared first, and the folder is removed on destruction with errors
// ignored.
class Scratch {
 public:
  Scratch() {
    static std::atomic<int> counter{0};
    path_ = fs::temp_directory_path() /
            ("lx-locwb-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string path(const std::string& name) const { return (path_ / name).string(); }
  // Writes in binary so the bytes arrive unchanged. The stream closes at the end of the statement,
  // before the path is returned.
  std::string write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
    return path(name);
  }

 private:
  fs::path path_;
};

// On failure, records it and returns an empty string so the calling test can go on. error() is
// read only when the result is not ok.
std::string bytesOf(Mode mode, const std::string& locale) {
  Result<std::string> b = localizedTemplateBytes(mode, locale);
  EXPECT_TRUE(b.ok()) << locale << ": " << (b.ok() ? "" : b.error().text());
  return b.ok() ? *b : std::string();
}

// readXLSX takes a path, so the bytes go through a file. A failed read yields an empty Workbook.
Workbook readBytes(const Scratch& dir, const std::string& bytes, const std::string& name) {
  Result<Workbook> wb = readXLSX(dir.write(name, bytes));
  EXPECT_TRUE(wb.ok()) << name << ": " << (wb.ok() ? "" : wb.error().text());
  return wb.ok() ? *wb : Workbook{};
}

// A missing sheet or cell yields a marker text, so EXPECT_EQ fails with a message naming what is
// missing.
std::string at(const Workbook& wb, const std::string& sheet, const std::string& ref) {
  auto it = wb.find(sheet);
  if (it == wb.end()) return "<no sheet " + sheet + ">";
  auto c = it->second.Cells.find(ref);
  return c == it->second.Cells.end() ? "<no cell " + ref + ">" : c->second;
}

// The entries of an archive: name, compression method, raw content.
struct Entry {
  std::string name, data;
  int method;
};
// Opens the bytes in memory with libzip and returns the entries in index order, with uncompressed
// contents. The buffer source is created without ownership, so bytes must outlive the archive,
// which zip_discard closes before returning. zip_open_from_source takes src only on success, so
// src is freed here when the open fails.
std::vector<Entry> entriesOf(const std::string& bytes) {
  std::vector<Entry> out;
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
  zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY, &err) : nullptr;
  if (!za) {
    ADD_FAILURE() << "not a zip archive";
    if (src) zip_source_free(src);
    return out;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(za, i, 0, &st);
    // The buffer is sized from the uncompressed size that zip_stat_index reports; zip_fread fills
    // it with decompressed data.
    Entry e{st.name, std::string(st.size, '\0'), static_cast<int>(st.comp_method)};
    zip_file_t* f = zip_fopen_index(za, i, 0);
    zip_fread(f, e.data.data(), st.size);
    zip_fclose(f);
    out.push_back(std::move(e));
  }
  // zip_discard closes the archive without writing anything back.
  zip_discard(za);
  return out;
}

// DOS time and date of every central-directory entry, as one 32-bit value each.
std::vector<uint32_t> centralTimes(const std::string& z) {
  // Reads little-endian integers, as all ZIP header fields are stored.
  auto u16 = [&](size_t p) {
    return static_cast<unsigned>(static_cast<unsigned char>(z[p]) |
                                 (static_cast<unsigned char>(z[p + 1]) << 8));
  };
  auto u32 = [&](size_t p) { return u16(p) | (u16(p + 2) << 16); };
  std::vector<uint32_t> out;
  // Searches from the end for the end-of-central-directory signature, since it follows every
  // entry.
  size_t eocd = z.rfind(std::string("PK\x05\x06", 4));
  if (eocd == std::string::npos) return out;
  // In that record, offset 16 holds the start of the central directory and offset 10 the total
  // number of entries.
  size_t p = u32(eocd + 16);
  for (unsigned i = 0; i < u16(eocd + 10); ++i) {
    // Offset 12 of a central header holds the modification time, followed by the date, read here
    // as one value.
    out.push_back(u32(p + 12));
    // Each central header is 46 fixed bytes, followed by the name, extra field and comment, whose
    // lengths sit at offsets 28, 30 and 32.
    p += 46 + u16(p + 28) + u16(p + 30) + u16(p + 32);
  }
  return out;
}

// Puts a value into an empty (self-closing) cell of a sheet part.
void fillCell(std::string& xml, const std::string& ref, const std::string& value) {
  // Matches only a self-closing cell with an optional "x:" prefix and optional style, keeping
  // both. For example, <x:c r="B2" s="4"/> becomes <x:c r="B2" s="4"><x:v>4</x:v></x:c>. No t
  // attribute is added, so the value reads as a number.
  std::regex re("<(x:)?c r=\"" + ref + "\"( s=\"[0-9]+\")?/>");
  std::smatch m;
  // A failed ASSERT here returns from fillCell only; the caller keeps running on unchanged XML.
  ASSERT_TRUE(std::regex_search(xml, m, re)) << ref;
  const std::string x = m[1].str();
  xml.replace(m.position(0), m.length(0),
              "<" + x + "c r=\"" + ref + "\"" + m[2].str() + "><" + x + "v>" + value + "</" + x +
                  "v></" + x + "c>");
}

// Repacks the edited entries with buildZip, so compression and headers are those buildZip chooses.
std::string rebuild(const std::vector<Entry>& entries) {
  std::vector<ZipEntry> z;
  for (const Entry& e : entries) z.push_back({e.name, e.data});
  Result<std::string> out = buildZip(z);
  EXPECT_TRUE(out.ok());
  return out.ok() ? *out : std::string();
}

// The order in which the export test expects each locale's three names.
const Mode kModes[] = {Mode::Classic, Mode::RoundRobin, Mode::OneWithMany};

// The English Classic download has its two sheets in order and a title ending in the locale code.
// The same help_scale text appears in A2, D2 and G2.
TEST(LocalizedWorkbook, EnglishClassicSettingsAndSheetNames) {
  Scratch dir;
  const std::string path = dir.write("c.xlsx", bytesOf(Mode::Classic, "en"));
  Result<std::vector<std::string>> names = readXLSXSheetNames(path);
  ASSERT_TRUE(names.ok());
  EXPECT_EQ(*names, (std::vector<std::string>{"Settings", "Reciprocal Ratings"}));
  Result<Workbook> wb = readXLSX(path);
  ASSERT_TRUE(wb.ok()) << wb.error().text();
  EXPECT_EQ(at(*wb, "Settings", "A1"), "Lunavex CLASSIC — EN");
  EXPECT_EQ(at(*wb, "Settings", "A4"), "n (3–60)");
  const std::string help = trFor("en", "help_scale");
  EXPECT_FALSE(help.empty());
  for (const char* c : {"A2", "D2", "G2"}) EXPECT_EQ(at(*wb, "Settings", c), help) << c;
  EXPECT_EQ(at(*wb, "Settings", "E10"), trFor("en", "help_missing"));
  EXPECT_EQ(at(*wb, "Settings", "E6"), "Reciprocal Ratings → yellow cells");
  EXPECT_EQ(at(*wb, "Reciprocal Ratings", "A1"), "Rater → Target");
  // The example values stay, and the formulas' cached member numbers too.
  EXPECT_EQ(at(*wb, "Settings", "B4"), "10");
  // K1 heads member 10: since 10 <= B4 (10), its cached result is 10. L1 would be member 11, and
  // 11 > 10 gives "".
  EXPECT_EQ(at(*wb, "Reciprocal Ratings", "K1"), "10");
  EXPECT_EQ(at(*wb, "Reciprocal Ratings", "L1"), "");
}

// Sheet names stay English while cell text is Japanese. In the example, k is 1, so only indicator
// 1 shows its name and the other eleven sheets show the unused word.
TEST(LocalizedWorkbook, JapaneseRoundRobinIndicatorSheets) {
  Scratch dir;
  const Workbook wb = readBytes(dir, bytesOf(Mode::RoundRobin, "ja"), "rr.xlsx");
  EXPECT_EQ(at(wb, "Settings", "A1"), "Lunavex Round-Robin — JP");
  EXPECT_EQ(at(wb, "Settings", "I3"), "入力方法");  // inline string
  EXPECT_EQ(at(wb, "Settings", "J10"), "k=1 → 指標 1");
  for (int j = 1; j <= 12; ++j) {
    const std::string sheet = "Indicator " + std::to_string(j);  // names stay English
    EXPECT_EQ(at(wb, sheet, "A1"), "評定者 → 対象") << sheet;
    EXPECT_EQ(at(wb, sheet, "A2"), "評定者 → 対象") << sheet;
    EXPECT_EQ(at(wb, sheet, "B1"), j == 1 ? "指標 1" : "未使用") << sheet;
  }
  // The default name inside the formula is localized as well.
  const std::vector<Entry> entries = entriesOf(bytesOf(Mode::RoundRobin, "ja"));
  const auto sheet3 = std::find_if(entries.begin(), entries.end(), [](const Entry& e) {
    return e.name == "xl/worksheets/sheet3.xml";
  });
  ASSERT_NE(sheet3, entries.end());
  EXPECT_NE(sheet3->data.find("\"指標 2\"),\"未使用\")"), std::string::npos);
  EXPECT_EQ(sheet3->data.find("Indicator "), std::string::npos);
}

// Building a Japanese workbook takes the locale as an argument and leaves the current German
// locale untouched. English is restored right after the one check that needs German.
TEST(LocalizedWorkbook, JapaneseOneWithManyLeavesCurrentLocaleAlone) {
  ASSERT_TRUE(setLocaleID("de"));
  Scratch dir;
  const Workbook wb = readBytes(dir, bytesOf(Mode::OneWithMany, "ja"), "owm.xlsx");
  EXPECT_EQ(localeID(), "de");
  setLocaleID("en");
  EXPECT_EQ(at(wb, "Settings", "A1"), "Lunavex LX-OWM — JP");
  EXPECT_EQ(at(wb, "Settings", "E4"), "焦点人物");
  // Both rating sheets list the five example members (A2 to A6, with A7 empty) and the third
  // indicator, plus the same instruction block in rows 83 and 84.
  for (const char* sheet : {"Focal", "Others"}) {
    EXPECT_EQ(at(wb, sheet, "A1"), "メンバー") << sheet;
    EXPECT_EQ(at(wb, sheet, "A2"), "メンバー 1") << sheet;
    EXPECT_EQ(at(wb, sheet, "A6"), "メンバー 5") << sheet;
    EXPECT_EQ(at(wb, sheet, "A7"), "") << sheet;
    EXPECT_EQ(at(wb, sheet, "D1"), "指標 3") << sheet;
    EXPECT_EQ(at(wb, sheet, "A83"), "入力内容") << sheet;
    EXPECT_EQ(at(wb, sheet, "B84"), "黄色の n×k セルだけ入力") << sheet;
  }
  // Only the direction label differs between the two sheets.
  EXPECT_EQ(at(wb, "Focal", "B83"), "焦点人物 → 相手 (X)");
  EXPECT_EQ(at(wb, "Others", "B83"), "相手 → 焦点人物 (Y)");
}

// Every placeholder of the templates is replaced in a download: no English label,
// heading, banner or instruction text of the templates is left in a Japanese one.
TEST(LocalizedWorkbook, JapaneseDownloadsKeepNoPlaceholder) {
  // ">Setting<" keeps its brackets so that it matches only a whole text node, not the "Settings"
  // sheet name used in formulas. "Member " and "Indicator " keep their trailing space so that
  // default names inside formula literals are caught. Only worksheet parts are scanned, because
  // workbook.xml keeps the English sheet names.
  const char* const placeholders[] = {
      ">Setting<",           "How to enter data", "No.",             "Member name",
      "Indicator name",      "Lower L",           "Upper U",         "Rater \\ Target",
      "Keep scale direction", "Before entering data", "Missing cells", "Input Workbook",
      "Focal-side label",    "Other-side label",  "Focal side",      "Other side",
      "Number of",           "Default lower",     "Default upper",   "Important",
      "yellow",              "diagonal",          "5-point",         "optional",
      "Member ",             "Indicator ",        "Unused",          "Focal person",
      "Others →"};
  for (Mode mode : kModes) {
    for (const Entry& e : entriesOf(bytesOf(mode, "ja"))) {
      // rfind with a start position of 0 acts as a starts-with test.
      if (e.name.rfind("xl/worksheets/", 0) != 0) continue;
      for (const char* p : placeholders)
        EXPECT_EQ(e.data.find(p), std::string::npos) << modeShort(mode) << " " << e.name << ": " << p;
    }
  }
}

// The settings sheets' labels as every English download shows them (a label cell
// written in any form other than a string cell would read back unchanged).
TEST(LocalizedWorkbook, EnglishSettingsLabelsOfEveryMode) {
  struct Case {
    Mode mode;
    const char* ref;
    std::string want;
  };
  // Taken from the English table rather than spelled out, since the settings sheets show the
  // translated text.
  const std::string missing = trFor("en", "help_missing");
  const std::vector<Case> cases = {
      {Mode::Classic, "A3", "Settings"},
      {Mode::Classic, "B3", "Value"},
      {Mode::Classic, "D3", "How to enter data"},
      {Mode::Classic, "A6", "U"},
      {Mode::Classic, "A7", "#"},
      {Mode::Classic, "B7", "Member"},
      {Mode::Classic, "E5", "# / Member"},
      {Mode::Classic, "E7", "Rater → Target"},
      {Mode::Classic, "E8", "leave the diagonal blank"},
      {Mode::Classic, "D9", "Important"},
      {Mode::Classic, "E9", "5-point scale: L=1 / U=5"},
      {Mode::Classic, "B6", "5"},
      {Mode::RoundRobin, "A4", "n (3–60)"},
      {Mode::RoundRobin, "A5", "k (1–12)"},
      {Mode::RoundRobin, "A8", "#"},
      {Mode::RoundRobin, "B8", "Member"},
      {Mode::RoundRobin, "D8", "#"},
      {Mode::RoundRobin, "E8", "Indicator"},
      {Mode::RoundRobin, "G8", "U"},
      {Mode::RoundRobin, "I9", "Important"},
      {Mode::RoundRobin, "J5", "# / Member / Indicator"},
      {Mode::RoundRobin, "J6", "Indicator 1…12 → yellow cells"},
      {Mode::RoundRobin, "J9", "L/U ↔ Indicator (optional)"},
      {Mode::RoundRobin, "J11", missing},
      {Mode::RoundRobin, "B7", "5"},
      {Mode::OneWithMany, "A4", "n"},
      {Mode::OneWithMany, "A7", "#"},
      {Mode::OneWithMany, "D4", "Focal person"},
      {Mode::OneWithMany, "E5", "Others"},
      {Mode::OneWithMany, "D6", "U"},
      {Mode::OneWithMany, "D7", "#"},
      {Mode::OneWithMany, "F7", "L"},
      {Mode::OneWithMany, "I3", "How to enter data"},
      {Mode::OneWithMany, "I8", "Important"},
      {Mode::OneWithMany, "J6", "Focal person / Others → yellow cells"},
      {Mode::OneWithMany, "J7", missing},
      {Mode::OneWithMany, "J8", "L/U ↔ Indicator (optional)"},
      {Mode::OneWithMany, "E6", "5"},
  };
  Scratch dir;
  std::map<Mode, Workbook> books;
  // Each mode's English download is read once, under its template file name.
  for (Mode m : kModes) books[m] = readBytes(dir, bytesOf(m, "en"), modeTemplateName(m));
  for (const Case& c : cases)
    EXPECT_EQ(at(books[c.mode], "Settings", c.ref), c.want) << modeShort(c.mode) << " " << c.ref;
}

// The shipped English templates as stored: SpreadsheetML parts with the prefix
// "x:" and absolute relationship targets, the column widths and merged ranges,
// and the formulas with their cached results for the example values.
TEST(LocalizedWorkbook, ShippedTemplateLayout) {
  // Reads the shipped English assets straight from the source tree and checks raw substrings of
  // their parts. The cached formula results must agree with the examples: in Classic,
  // IF(10<=$B$4,10,"") caches 10 and IF(11<=$B$4,11,"") caches nothing, because B4 holds 10.
  struct Case {
    const char* file;
    std::string part, want;
  };
  const std::string s1 = "xl/worksheets/sheet1.xml";
  const std::vector<Case> cases = {
      {"CLASSIC", "xl/workbook.xml",
       "<x:sheets><x:sheet name=\"Settings\" sheetId=\"1\" r:id=\"rId1\"/>"
       "<x:sheet name=\"Reciprocal Ratings\" sheetId=\"2\" r:id=\"rId2\"/></x:sheets>"},
      {"CLASSIC", "xl/_rels/workbook.xml.rels", "Target=\"/xl/worksheets/sheet2.xml\""},
      {"CLASSIC", "xl/styles.xml", "<x:styleSheet xmlns:x="},
      {"CLASSIC", s1,
       "<x:cols><x:col min=\"1\" max=\"1\" width=\"22\" customWidth=\"1\"/>"
       "<x:col min=\"2\" max=\"2\" width=\"22\" customWidth=\"1\"/>"
       "<x:col min=\"3\" max=\"3\" width=\"3\" customWidth=\"1\"/>"
       "<x:col min=\"4\" max=\"4\" width=\"9\" customWidth=\"1\"/>"
       "<x:col min=\"5\" max=\"5\" width=\"52\" customWidth=\"1\"/></x:cols>"},
      {"CLASSIC", s1, "<x:mergeCell ref=\"A1:E1\"/><x:mergeCell ref=\"A2:G2\"/>"},
      {"CLASSIC", s1, "<x:f>IF(10&lt;=$B$4,10,\"\")</x:f><x:v>10</x:v>"},
      {"CLASSIC", s1, "<x:f>IF(11&lt;=$B$4,11,\"\")</x:f><x:v></x:v>"},
      {"CLASSIC", s1, "<x:c r=\"B4\" s=\"5\"><x:v>10</x:v></x:c>"},
      {"CLASSIC", "xl/worksheets/sheet2.xml",
       "<x:c r=\"BI1\" s=\"3\" t=\"str\"><x:f>IF(60&lt;=Settings!$B$4,IF(Settings!$B$67&lt;&gt;"
       "\"\",Settings!$B$67,60),\"\")</x:f><x:v></x:v></x:c>"},
      {"CLASSIC", "xl/worksheets/sheet2.xml",
       "<x:f>IF(3&lt;=Settings!$B$4,IF(Settings!$B$10&lt;&gt;\"\",Settings!$B$10,3),\"\")</x:f>"
       "<x:v>3</x:v>"},
      {"CLASSIC", "xl/worksheets/sheet2.xml", "<x:c r=\"D4\" s=\"6\"/>"},
      {"RR", s1,
       "<x:col min=\"8\" max=\"8\" width=\"56\" customWidth=\"1\"/>"
       "<x:col min=\"9\" max=\"9\" width=\"10\" customWidth=\"1\"/>"
       "<x:col min=\"10\" max=\"10\" width=\"52\" customWidth=\"1\"/></x:cols>"},
      {"RR", s1, "<x:mergeCell ref=\"A1:E1\"/><x:mergeCell ref=\"A2:G2\"/>"},
      {"RR", s1, "<x:c r=\"I3\" t=\"inlineStr\"><x:is><x:t>"},
      {"RR", s1, "<x:f>IF(1&lt;=$B$5,1,\"\")</x:f><x:v>1</x:v>"},
      {"RR", s1, "<x:f>IF(12&lt;=$B$5,12,\"\")</x:f><x:v></x:v>"},
      {"RR", "xl/worksheets/sheet2.xml",
       "<x:c r=\"B1\" t=\"str\"><x:f>IF(1&lt;=Settings!$B$5,IF(Settings!$E$9&lt;&gt;\"\","
       "Settings!$E$9,\"Indicator 1\"),\"Unused\")</x:f><x:v>Indicator 1</x:v></x:c>"},
      {"RR", "xl/worksheets/sheet13.xml",
       "<x:f>IF(12&lt;=Settings!$B$5,IF(Settings!$E$20&lt;&gt;\"\",Settings!$E$20,"
       "\"Indicator 12\"),\"Unused\")</x:f><x:v>Unused</x:v>"},
      {"RR", "xl/worksheets/sheet2.xml",
       "<x:f>IF(1&lt;=Settings!$B$4,IF(Settings!$B$9&lt;&gt;\"\",Settings!$B$9,1),\"\")</x:f>"
       "<x:v>1</x:v>"},
      {"RR", "xl/worksheets/sheet2.xml", "<x:c r=\"E6\" s=\"6\"/>"},  // diagonal of member 4
      {"OWM", s1, "<x:mergeCell ref=\"A1:F1\"/><x:mergeCell ref=\"A2:G2\"/>"},
      {"OWM", s1,
       "<x:conditionalFormatting sqref=\"B8:B87\"><x:cfRule type=\"expression\" dxfId=\"0\" "
       "priority=\"1\"><x:formula>ROW()-7&lt;=$B$4</x:formula>"},
      {"OWM", s1,
       "sqref=\"B5\"><x:formula1>1</x:formula1><x:formula2>60</x:formula2></x:dataValidation>"},
      {"OWM", "xl/worksheets/sheet3.xml",
       "<x:f>IF(5&lt;=Settings!$B$4,IF(Settings!$B$12&lt;&gt;\"\",Settings!$B$12,\"Member 5\"),"
       "\"\")</x:f><x:v>Member 5</x:v>"},
      {"OWM", "xl/worksheets/sheet3.xml",
       "<x:formula>AND(ROW()-1&lt;=Settings!$B$4,COLUMN()-1&lt;=Settings!$B$5)</x:formula>"},
  };
  // A missing asset gives an empty stream, and entriesOf then reports a failure rather than
  // crashing.
  std::map<std::string, std::vector<Entry>> files;
  for (const char* f : {"CLASSIC", "RR", "OWM"}) {
    std::ifstream in(std::string(LX_SOURCE_DIR) + "/assets/LX-" + f + "_input_en.xlsx",
                     std::ios::binary);
    files[f] = entriesOf(std::string(std::istreambuf_iterator<char>(in), {}));
  }
  for (const Case& c : cases) {
    const std::vector<Entry>& entries = files[c.file];
    auto e = std::find_if(entries.begin(), entries.end(),
                          [&](const Entry& x) { return x.name == c.part; });
    ASSERT_NE(e, entries.end()) << c.file << " " << c.part;
    EXPECT_NE(e->data.find(c.want), std::string::npos) << c.file << " " << c.part << ": " << c.want;
  }
  // No unprefixed SpreadsheetML element is left in any part of the main namespace.
  for (const auto& [file, entries] : files) {
    for (const Entry& e : entries) {
      // Skips parts outside xl/, relationship parts and theme parts, since they use other
      // vocabularies.
      if (e.name.rfind("xl/", 0) != 0 || e.name.find("_rels") != std::string::npos ||
          e.name.find("theme") != std::string::npos)
        continue;
      // Matches a tag whose name is letters only, followed by a space, slash or ">". A prefixed
      // name contains ':' and so never matches: "<x:c r=" passes, "<c r=" fails.
      EXPECT_FALSE(std::regex_search(e.data, std::regex("</?[a-zA-Z]+[ />]")))
          << file << " " << e.name;
    }
  }
}

// The tested rules are as follows. Only an element named c, optionally prefixed, whose r equals
// the reference exactly is patched, and only the first such element. The text of its v or inline t
// node is replaced, with the value escaped and formula text kept. A missing cell, or one with no
// such node, is an error, and a self-closing cell does not reach into the next cell's value.
TEST(LocalizedWorkbook, PatchCellValue) {
  struct Case {
    const char* name;
    std::string xml, ref, value, want;  // want empty: error expected (see err)
    std::string err;
  };
  const std::vector<Case> cases = {
      {"string cell", R"(<c r="A1" t="str"><v>old</v></c>)", "A1", "new",
       R"(<c r="A1" t="str"><v>new</v></c>)", ""},
      {"formula keeps its text", R"(<c r="B1" t="str"><f>IF(1,"x")</f><v>x</v></c>)", "B1",
       "y", R"(<c r="B1" t="str"><f>IF(1,"x")</f><v>y</v></c>)", ""},
      {"inline string with attributes",
       R"(<c r="I3" t="inlineStr"><is><t xml:space="preserve">a</t></is></c>)", "I3", "b",
       R"(<c r="I3" t="inlineStr"><is><t xml:space="preserve">b</t></is></c>)", ""},
      {"prefixed names", R"(<x:c r="A1" t="str"><x:v>a</x:v></x:c>)", "A1", "R&D <1>",
       R"(<x:c r="A1" t="str"><x:v>R&amp;D &lt;1&gt;</x:v></x:c>)", ""},
      {"reference matched exactly and only the first cell",
       R"(<c r="A10"><v>1</v></c><c s="1" r="A1"><v>2</v></c><c r="A1"><v>3</v></c>)", "A1",
       "z", R"(<c r="A10"><v>1</v></c><c s="1" r="A1"><v>z</v></c><c r="A1"><v>3</v></c>)",
       ""},
      {"other elements starting with c are not cells",
       R"(<cols><col r="A1"/></cols><c r="A1"><v>a</v></c>)", "A1", "b",
       R"(<cols><col r="A1"/></cols><c r="A1"><v>b</v></c>)", ""},
      {"missing cell", R"(<c r="A2"><v>a</v></c>)", "A1", "b", "", "cell A1 not found"},
      {"formula without value", R"(<c r="A1"><f>1+1</f></c>)", "A1", "b", "",
       "cell A1 has no replaceable string/value node"},
      {"self-closing cell does not reach into the next cell",
       R"(<c r="A1" s="2"/><c r="A2"><v>keep</v></c>)", "A1", "b", "",
       "cell A1 has no replaceable string/value node"},
  };
  for (const Case& c : cases) {
    Result<std::string> got = patchCellValue(c.xml, c.ref, c.value);
    if (c.err.empty()) {
      ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().text();
      EXPECT_EQ(*got, c.want) << c.name;
    } else {
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_EQ(got.error().text(), c.err) << c.name;
    }
  }
  // A self-closing <v/> counts as a value node and is expanded. Pairs are applied in order.
  Result<std::string> many = patchCells(R"(<c r="A1"><v/></c><c r="B1"><v>b</v></c>)",
                                        {{"A1", "1"}, {"B1", "2"}});
  ASSERT_TRUE(many.ok());
  EXPECT_EQ(*many, R"(<c r="A1"><v>1</v></c><c r="B1"><v>2</v></c>)");
  // The second reference is missing, so the whole call fails, naming that cell, even though A1 was
  // found.
  Result<std::string> bad = patchCells(R"(<c r="A1"><v>a</v></c>)", {{"A1", "1"}, {"C9", "2"}});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().text(), "cell C9 not found");
}

// The error from patching the Classic settings part reaches the caller unchanged and names the
// cell that could not be found.
TEST(LocalizedWorkbook, LocalizeSheetErrorsNameTheCell) {
  Result<std::string> r =
      localizeSheetXML("xl/worksheets/sheet2.xml", "<worksheet><sheetData/></worksheet>", "en",
                       Mode::Classic);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().text(), "cell A1 not found");
  // Parts outside the patch table are answered as they are.
  Result<std::string> same =
      localizeSheetXML("xl/worksheets/sheet3.xml", "<x>Indicator 1</x>", "ja", Mode::Classic);
  ASSERT_TRUE(same.ok());
  EXPECT_EQ(*same, "<x>Indicator 1</x>");
}

// Escapes &, < and >, writes both quote kinds as numeric references, and turns tab, LF and CR into
// hex references so they survive in attributes. Valid UTF-8 passes through. Control characters and
// the non-character U+FFFE become one U+FFFD each. Invalid, truncated, surrogate and overlong
// sequences give one U+FFFD per byte: three bytes give three.
TEST(LocalizedWorkbook, XmlEscTable) {
  const std::pair<std::string, std::string> cases[] = {
      {"A & B", "A &amp; B"},
      {"<a>", "&lt;a&gt;"},
      {"\"q\" 'a'", "&#34;q&#34; &#39;a&#39;"},
      {"a\tb\nc\rd", "a&#x9;b&#xA;c&#xD;d"},
      {"日本語 → 😀", "日本語 → 😀"},
      {std::string("a\x01" "b"), "a\uFFFDb"},         // control character
      {"\xEF\xBF\xBE", "\uFFFD"},                      // U+FFFE is not an XML character
      {"\xFF" "a", "\uFFFD" "a"},                       // invalid byte
      {"\xE3\x81" "a", "\uFFFD\uFFFD" "a"},             // truncated sequence
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},           // encoded surrogate
      {"\xC0\xAF", "\uFFFD\uFFFD"},                     // overlong form
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(xmlEsc(in), want) << in;
}

TEST(LocalizedWorkbook, FileNames) {
  // Each name starts with the locale's two-letter code and ends with the mode's template name. An
  // unknown locale takes the English code.
  EXPECT_EQ(localizedTemplateName("fa", Mode::RoundRobin), "FA_LX-RR_input.xlsx");
  EXPECT_EQ(localizedTemplateName("ja", Mode::RoundRobin), "JP_LX-RR_input.xlsx");
  EXPECT_EQ(localizedTemplateName("zh-Hant", Mode::Classic), "TW_LX-CLASSIC_input.xlsx");
  EXPECT_EQ(localizedTemplateName("pa-Guru", Mode::OneWithMany), "PA_LX-OWM_input.xlsx");
  EXPECT_EQ(localizedTemplateName("xx", Mode::OneWithMany), "EN_LX-OWM_input.xlsx");
  EXPECT_EQ(englishTemplateAssetName(Mode::OneWithMany), "assets/LX-OWM_input_en.xlsx");
  EXPECT_EQ(englishTemplateAssetName(Mode::Classic), "assets/LX-CLASSIC_input_en.xlsx");
  // An out-of-range mode takes the Classic asset.
  EXPECT_EQ(englishTemplateAssetName(static_cast<Mode>(7)), "assets/LX-CLASSIC_input_en.xlsx");
  std::set<std::string> codes;
  for (const LocaleInfo& l : localeTable()) codes.insert(localeFileCode(l.ID));
  // Distinct codes mean no two locales share a file name, so an export cannot overwrite one locale
  // with another.
  EXPECT_EQ(codes.size(), localeTable().size());  // every locale has its own code
}

// Every workbook of every locale and mode: recognised as its own mode, readable,
// the template's entries copied (names, order, compression, zero times), and the
// settings title carrying the locale's code.
TEST(LocalizedWorkbook, EveryLocaleAndModeIsRecognisedAndReadable) {
  // Checks all 69 workbooks: 3 modes × 23 locales.
  Scratch dir;
  for (Mode mode : kModes) {
    const std::vector<Entry> english = entriesOf(bytesOf(mode, "en"));
    for (const LocaleInfo& loc : localeTable()) {
      const std::string label = loc.ID + " " + modeShort(mode);
      const std::string bytes = bytesOf(mode, loc.ID);
      const std::string path = dir.write(localizedTemplateName(loc.ID, mode), bytes);
      Result<DetectedMode> det = detectWorkbookMode(path);
      ASSERT_TRUE(det.ok()) << label << ": " << det.error().text();
      EXPECT_TRUE(det->recognised) << label;
      EXPECT_EQ(det->mode, mode) << label;
      Result<Workbook> wb = readXLSX(path);
      ASSERT_TRUE(wb.ok()) << label << ": " << wb.error().text();
      const std::string title = at(*wb, "Settings", "A1");
      // The title's last two bytes are the locale's code, for example "EN" or "JP".
      EXPECT_EQ(title.substr(title.size() - 2), localeFileCode(loc.ID)) << label;
      EXPECT_EQ(at(*wb, "Settings", "A2"), trFor(loc.ID, "help_scale")) << label;

      const std::vector<Entry> got = entriesOf(bytes);
      // Against the English download: the same entries in the same order, every one deflated, and
      // every central directory time and date zero. The bytes therefore do not depend on the time
      // of the build.
      ASSERT_EQ(got.size(), english.size()) << label;
      for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].name, english[i].name) << label;
        EXPECT_EQ(got[i].method, ZIP_CM_DEFLATE) << label;
      }
      for (uint32_t t : centralTimes(bytes)) EXPECT_EQ(t, 0u) << label;
      if (mode == Mode::OneWithMany) {
        Result<owm::Data> d = owm::parseTemplate(path);
        ASSERT_TRUE(d.ok()) << label << ": " << d.error().text();
        // The One-With-Many example holds 5 members and 3 indicators in every locale.
        EXPECT_EQ(d->N, 5) << label;
        EXPECT_EQ(d->K, 3) << label;
      }
    }
  }
  // A locale without workbook words gets the English workbook.
  EXPECT_EQ(bytesOf(Mode::RoundRobin, "xx"), bytesOf(Mode::RoundRobin, "en"));
}

// Fills one empty cell in each rating sheet and reads the workbook back. B2 is member 1, indicator
// 1, which becomes X[0][0]. D6, in row 6 and column D, is member 5, indicator 3, which becomes
// Y[4][2]. The side labels come from the Japanese settings.
TEST(LocalizedWorkbook, FilledJapaneseOneWithManyReads) {
  Scratch dir;
  std::vector<Entry> entries = entriesOf(bytesOf(Mode::OneWithMany, "ja"));
  for (Entry& e : entries) {
    if (e.name == "xl/worksheets/sheet2.xml") fillCell(e.data, "B2", "4");
    if (e.name == "xl/worksheets/sheet3.xml") fillCell(e.data, "D6", "2.5");
  }
  Result<owm::Data> d = owm::parseTemplate(dir.write("filled.xlsx", rebuild(entries)));
  ASSERT_TRUE(d.ok()) << d.error().text();
  EXPECT_EQ(d->X[0][0], 4.0);
  EXPECT_EQ(d->Y[4][2], 2.5);
  EXPECT_EQ(d->XLabel, "焦点人物");
  EXPECT_EQ(d->YLabel, "相手");
}

TEST(LocalizedWorkbook, ExportWritesEveryWorkbook) {
  Scratch dir;
  const std::string folder = dir.path("a/b/out");
  // A falsy status means success; the nested folder a/b/out does not exist beforehand.
  ASSERT_FALSE(exportAllLocalizedWorkbooks(folder).has_value());
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  // 23 locales × 3 modes give 69 files.
  EXPECT_EQ(names.size(), 69u);
  std::vector<std::string> want;
  for (const LocaleInfo& l : localeTable())
    for (Mode m : kModes) want.push_back(localizedTemplateName(l.ID, m));
  // Table order runs from "en" to "fr", so the expected list begins and ends as shown.
  EXPECT_EQ(want.front(), "EN_LX-CLASSIC_input.xlsx");
  EXPECT_EQ(want.back(), "FR_LX-OWM_input.xlsx");
  // Sorted on both sides, since directory iteration order is unspecified.
  std::sort(names.begin(), names.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(names, want);

  struct stat st;
  ASSERT_EQ(::stat((folder + "/JP_LX-RR_input.xlsx").c_str(), &st), 0);
  // Exported files get 0644, like the settings file.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  std::ifstream in(folder + "/JP_LX-RR_input.xlsx", std::ios::binary);
  const std::string onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file on disk holds exactly the bytes that localizedTemplateBytes returns.
  EXPECT_EQ(onDisk, bytesOf(Mode::RoundRobin, "ja"));

  // A second export replaces the files; a folder below a plain file fails.
  ASSERT_FALSE(exportAllLocalizedWorkbooks(folder).has_value());
  dir.write("plain", "x");
  // A plain file in the path makes the export fail, and the message names the offending path part.
  Status s = exportAllLocalizedWorkbooks(dir.path("plain/out"));
  ASSERT_TRUE(s.has_value());
  EXPECT_NE(s->text().find("plain"), std::string::npos) << s->text();
}

}  // namespace
}  // namespace lx
