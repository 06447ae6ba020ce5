// LibreOffice Calc as a real client of the input workbooks. One headless soffice
// run opens the three English templates, the three Japanese downloads and three
// filled downloads (with stale cached formula results, so only a recomputation
// shows the right names) and saves each as xlsx. The workbook reader must read
// LibreOffice's files (shared strings, relative targets) to the same texts, and
// LibreOffice's formula results must show the names, numbers and "Unused" words
// that the templates promise.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "common/zip_util.h"
#include "localization/localized_workbook.h"
#include "owm/owm.h"
#include "workbook/reader.h"

namespace lx {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// Unlike openArchive in zip_util_test, this opens without a consistency check and records a test
// failure instead of returning null.
std::vector<ZipEntry> unzip(const std::string& bytes) {
  std::vector<ZipEntry> out;
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
  zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY, &err) : nullptr;
  if (!za) {
    if (src) zip_source_free(src);
    ADD_FAILURE() << "not a zip archive";
    return out;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(za, i, 0, &st);
    ZipEntry e{st.name, std::string(st.size, '\0')};
    zip_file_t* f = zip_fopen_index(za, i, 0);
    // Each entry is read whole into a buffer sized from its uncompressed size.
    zip_fread(f, e.data.data(), st.size);
    zip_fclose(f);
    out.push_back(std::move(e));
  }
  zip_discard(za);
  return out;
}

// Replaces cell `ref` of a sheet part with a number (text of digits) or an inline
// string, leaving its style and every cached formula result elsewhere untouched.
void setCell(std::string& xml, const std::string& ref, const std::string& value, bool number) {
  // The regex takes the optional "x:" element prefix and an optional s style attribute, drops
  // every other attribute such as t, and matches either a self-closing cell or one with content,
  // non-greedy, up to its closing tag. The quote after the reference keeps "B5" from matching
  // "B50".
  std::regex re("<(x:)?c r=\"" + ref + "\"( s=\"[0-9]+\")?[^>]*?(/>|>.*?</(x:)?c>)");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(xml, m, re)) << ref;
  const std::string x = m[1].str();  // the templates' element prefix
  const std::string head = "<" + x + "c r=\"" + ref + "\"" + m[2].str();
  // With number true, "<x:c r=\"B5\" s=\"3\" t=\"s\"><x:v>7</x:v></x:c>" and value "3" becomes
  // "<x:c r=\"B5\" s=\"3\"><x:v>3</x:v></x:c>". Otherwise the value goes into an inline string
  // with is and t children.
  xml.replace(m.position(0), m.length(0),
              number ? head + "><" + x + "v>" + value + "</" + x + "v></" + x + "c>"
                     : head + " t=\"inlineStr\"><" + x + "is><" + x + "t>" + value + "</" + x +
                           "t></" + x + "is></" + x + "c>");
}

struct Edit {
  std::string part, ref, value;
  bool number;
};

// Unzips the workbook, applies each edit to the part it names and zips the result again. A failed
// rebuild records a test failure and returns an empty string.
std::string filled(const std::string& bytes, const std::vector<Edit>& edits) {
  std::vector<ZipEntry> entries = unzip(bytes);
  for (const Edit& e : edits)
    for (ZipEntry& z : entries)
      if (z.name == e.part) setCell(z.data, e.ref, e.value, e.number);
  Result<std::string> out = buildZip(entries);
  EXPECT_TRUE(out.ok());
  return out.ok() ? *out : std::string();
}

class LibreOfficeRoundTrip : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id in the folder name keeps concurrent runs apart, and remove_all clears
    // leftovers from an earlier run with the same id.
    dir_ = fs::temp_directory_path() / ("lx-libreoffice-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "in");
    fs::create_directories(dir_ / "out");

    const fs::path assets = fs::path(LX_SOURCE_DIR) / "assets";
    for (const char* n : {"LX-CLASSIC_input_en.xlsx", "LX-RR_input_en.xlsx", "LX-OWM_input_en.xlsx"})
      fs::copy_file(assets / n, dir_ / "in" / n);
    // The Japanese downloads are written under the names localizedTemplateName gives, which the
    // tests below open as JP_LX-*_input.xlsx.
    for (Mode m : {Mode::Classic, Mode::RoundRobin, Mode::OneWithMany}) {
      Result<std::string> b = localizedTemplateBytes(m, "ja");
      ASSERT_TRUE(b.ok()) << b.error().text();
      writeFile(dir_ / "in" / localizedTemplateName("ja", m), *b);
    }
    const std::string s1 = "xl/worksheets/sheet1.xml";
    // The filled copies change only input cells, so their cached formula results stay stale and
    // the expected names appear only after LibreOffice recomputes.
    writeFile(dir_ / "in" / "filled_JP_LX-RR_input.xlsx",
              filled(*localizedTemplateBytes(Mode::RoundRobin, "ja"),
                     {{s1, "B5", "3", true},
                      {s1, "B9", "Aiko", false},
                      {s1, "E10", "Warmth", false},
                      {"xl/worksheets/sheet2.xml", "C3", "4", true}}));
    writeFile(dir_ / "in" / "filled_EN_LX-OWM_input.xlsx",
              filled(*localizedTemplateBytes(Mode::OneWithMany, "en"),
                     {{s1, "B4", "2", true},
                      {s1, "B9", "Ben", false},
                      {s1, "E8", "Trust", false},
                      {"xl/worksheets/sheet2.xml", "B3", "5", true}}));
    writeFile(dir_ / "in" / "filled_EN_LX-CLASSIC_input.xlsx",
              filled(*localizedTemplateBytes(Mode::Classic, "en"),
                     {{s1, "B4", "3", true}, {s1, "B8", "Ann", false}}));

    // The private profile makes LibreOffice recompute every formula on load; by
    // default it keeps cached numeric results of xlsx files.
    fs::create_directories(dir_ / "profile" / "user");
    writeFile(dir_ / "profile" / "user" / "registrymodifications.xcu",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
              "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
              "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
              "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\">"
              "<prop oor:name=\"OOXMLRecalcMode\" oor:op=\"fuse\"><value>0</value></prop>"
              "</item></oor:items>\n");
    // A single soffice run converts every file in "in", using the private profile through
    // UserInstallation, and writes xlsx files with the same names into "out".
    std::string cmd = "soffice --headless --norestore \"-env:UserInstallation=file://" +
                      (dir_ / "profile").string() + "\" --convert-to xlsx --outdir \"" +
                      (dir_ / "out").string() + "\"";
    for (const auto& e : fs::directory_iterator(dir_ / "in"))
      cmd += " \"" + e.path().string() + "\"";
    // soffice output goes to a log file so that a failed run or a missing output can show what it
    // said.
    cmd += " > \"" + (dir_ / "soffice.log").string() + "\" 2>&1";
    const int rc = std::system(cmd.c_str());
    ASSERT_EQ(rc, 0) << "soffice failed: " << readFile(dir_ / "soffice.log");
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // On failure the reader records an error and returns an empty Workbook, so later lookups report
  // a missing sheet instead of crashing.
  static Workbook read(const fs::path& p) {
    Result<Workbook> wb = readXLSX(p.string());
    EXPECT_TRUE(wb.ok()) << p << ": " << (wb.ok() ? "" : wb.error().text());
    return wb.ok() ? *wb : Workbook{};
  }
  static Workbook original(const std::string& name) { return read(dir_ / "in" / name); }
  static Workbook saved(const std::string& name) {
    const fs::path p = dir_ / "out" / name;
    EXPECT_TRUE(fs::exists(p)) << name << " was not written; soffice said: "
                               << readFile(dir_ / "soffice.log");
    return read(p);
  }
  // A missing sheet yields a marker text naming it, so the failing EXPECT_EQ shows which sheet was
  // absent.
  static std::string at(const Workbook& wb, const std::string& sheet, const std::string& ref) {
    auto it = wb.find(sheet);
    if (it == wb.end()) return "<no sheet " + sheet + ">";
    return cell(it->second.Cells, ref);
  }

  static fs::path dir_;
};
fs::path LibreOfficeRoundTrip::dir_;

// Every cell that either side holds reads to the same trimmed text: the labels,
// the example values, the inputs and the formula results.
void expectSameCells(const Workbook& mine, const Workbook& lo, const std::string& label) {
  // Equal sheet counts plus every one of our sheets being found on LibreOffice's side means both
  // hold the same sheet names.
  ASSERT_EQ(mine.size(), lo.size()) << label;
  for (const auto& [sheet, ws] : mine) {
    auto other = lo.find(sheet);
    ASSERT_NE(other, lo.end()) << label << ": sheet " << sheet;
    // The union of references means a cell held by only one side is compared too.
    std::set<std::string> refs;
    for (const auto& [r, text] : ws.Cells) refs.insert(r);
    for (const auto& [r, text] : other->second.Cells) refs.insert(r);
    int differences = 0;
    for (const std::string& r : refs) {
      const std::string a = cell(ws.Cells, r), b = cell(other->second.Cells, r);
      // Every difference is counted, but only the first five per sheet are reported, to keep the
      // output short.
      if (a != b && ++differences <= 5)
        ADD_FAILURE() << label << " " << sheet << "!" << r << ": ours \"" << a
                      << "\", LibreOffice \"" << b << "\"";
    }
    EXPECT_EQ(differences, 0) << label << " " << sheet;
  }
}

TEST_F(LibreOfficeRoundTrip, TemplatesAndDownloadsReadTheSame) {
  for (const char* n : {"LX-CLASSIC_input_en.xlsx", "LX-RR_input_en.xlsx", "LX-OWM_input_en.xlsx",
                        "JP_LX-CLASSIC_input.xlsx", "JP_LX-RR_input.xlsx", "JP_LX-OWM_input.xlsx"})
    expectSameCells(original(n), saved(n), n);
}

TEST_F(LibreOfficeRoundTrip, SavedWorkbooksAreRecognised) {
  // A filled download must still be recognised after LibreOffice has saved it, just as the
  // templates are.
  const std::pair<const char*, Mode> files[] = {
      {"LX-CLASSIC_input_en.xlsx", Mode::Classic},   {"JP_LX-RR_input.xlsx", Mode::RoundRobin},
      {"LX-OWM_input_en.xlsx", Mode::OneWithMany},   {"filled_EN_LX-OWM_input.xlsx", Mode::OneWithMany}};
  for (const auto& [name, mode] : files) {
    Result<DetectedMode> d = detectWorkbookMode((dir_ / "out" / name).string());
    ASSERT_TRUE(d.ok()) << name << ": " << d.error().text();
    EXPECT_TRUE(d->recognised) << name;
    EXPECT_EQ(d->mode, mode) << name;
  }
}

TEST_F(LibreOfficeRoundTrip, RoundRobinFormulasRecomputed) {
  const Workbook wb = saved("filled_JP_LX-RR_input.xlsx");
  EXPECT_EQ(at(wb, "Indicator 1", "B1"), "指標 1");
  EXPECT_EQ(at(wb, "Indicator 2", "B1"), "Warmth");
  EXPECT_EQ(at(wb, "Indicator 3", "B1"), "指標 3");
  // B5 was set to 3 in the filled download, and every indicator sheet after that, 4 through 12,
  // must show the unused word after recomputation.
  for (int j = 4; j <= 12; ++j)
    EXPECT_EQ(at(wb, "Indicator " + std::to_string(j), "B1"), "未使用") << j;
  EXPECT_EQ(at(wb, "Indicator 1", "B2"), "Aiko");
  EXPECT_EQ(at(wb, "Indicator 1", "C2"), "2");
  EXPECT_EQ(at(wb, "Indicator 1", "A3"), "Aiko");
  EXPECT_EQ(at(wb, "Indicator 1", "L2"), "");
  EXPECT_EQ(at(wb, "Indicator 1", "C3"), "4");
  EXPECT_EQ(at(wb, "Settings", "D11"), "3");
  EXPECT_EQ(at(wb, "Settings", "D12"), "");
  // Unfilled downloads show the cached example results after recomputation too.
  const Workbook en = saved("LX-RR_input_en.xlsx");
  EXPECT_EQ(at(en, "Indicator 1", "B1"), "Indicator 1");
  EXPECT_EQ(at(en, "Indicator 12", "B1"), "Unused");
}

TEST_F(LibreOfficeRoundTrip, OneWithManyFormulasRecomputedAndReadable) {
  const Workbook wb = saved("filled_EN_LX-OWM_input.xlsx");
  for (const char* s : {"Focal", "Others"}) {
    EXPECT_EQ(at(wb, s, "A2"), "Member 1") << s;
    EXPECT_EQ(at(wb, s, "A3"), "Ben") << s;
    EXPECT_EQ(at(wb, s, "A4"), "") << s;
    EXPECT_EQ(at(wb, s, "B1"), "Trust") << s;
    EXPECT_EQ(at(wb, s, "D1"), "Indicator 3") << s;
    EXPECT_EQ(at(wb, s, "E1"), "") << s;
  }
  const Workbook ja = saved("JP_LX-OWM_input.xlsx");
  EXPECT_EQ(at(ja, "Others", "A6"), "メンバー 5");
  EXPECT_EQ(at(ja, "Others", "C1"), "指標 2");

  // parseTemplate reads LibreOffice's saved file. N comes from the 2 set in B4, the members are
  // the default first name plus Ben, and X[1][0] is the 5 set in sheet2's B3.
  Result<owm::Data> d = owm::parseTemplate((dir_ / "out" / "filled_EN_LX-OWM_input.xlsx").string());
  ASSERT_TRUE(d.ok()) << d.error().text();
  EXPECT_EQ(d->N, 2);
  EXPECT_EQ(d->Members, (std::vector<std::string>{"Member 1", "Ben"}));
  EXPECT_EQ(d->Indicators[0], "Trust");
  EXPECT_EQ(d->X[1][0], 5.0);
}

TEST_F(LibreOfficeRoundTrip, ClassicFormulasRecomputed) {
  const Workbook wb = saved("filled_EN_LX-CLASSIC_input.xlsx");
  EXPECT_EQ(at(wb, "Reciprocal Ratings", "B1"), "Ann");
  EXPECT_EQ(at(wb, "Reciprocal Ratings", "A2"), "Ann");
  EXPECT_EQ(at(wb, "Reciprocal Ratings", "D1"), "3");
  EXPECT_EQ(at(wb, "Reciprocal Ratings", "E1"), "");
  // Settings A10 must hold the 3 entered in B4, with A11 left empty.
  EXPECT_EQ(at(wb, "Settings", "A10"), "3");
  EXPECT_EQ(at(wb, "Settings", "A11"), "");
}

}  // namespace
}  // namespace lx
