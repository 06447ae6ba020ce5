/*
 * Tests the output stage: save-bar insertion into HTML, the escaped result page and its in-place
 * rewrite, zip bundling, and the refresh that writes five files into an "outputs" folder. Small
 * helpers read and write files, count substrings, list folders and parse a zip's central directory
 * by hand, so entry order, method and timestamps can be checked next to the contents read through
 * libzip. owmAnalysis builds a One-With-Many analysis that the refresh tests pass to the writers.
 * Each refresh test then checks the paths recorded on the analysis and the bytes on disk, and the
 * failure tests check that earlier outputs and the folder listing are left as they were.
 */
#include "app/output_stage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "../owm/owm_fixtures.h"
#include "owm/owm.h"

namespace {

namespace fs = std::filesystem;
using owmtest::LocaleScope;

std::string slurp(const std::string& path) {
  // Binary mode keeps the bytes unchanged, so CRLF and NUL compare exactly.
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void spit(const std::string& path, const std::string& bytes) {
  // The temporary stream truncates any existing file before writing.
  std::ofstream(path, std::ios::binary) << bytes;
}

int count(const std::string& s, const std::string& what) {
  int n = 0;
  // Matches do not overlap because the search resumes after the end of each match, so "aaaa" with
  // "aa" counts 2, not 3.
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size())) ++n;
  return n;
}

std::set<std::string> namesIn(const std::string& dir) {
  std::set<std::string> out;
  // Only bare file names are kept, and the set makes the comparison independent of directory
  // order.
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

// One entry of a zip archive as its central directory and local header describe it.
struct ZipItem {
  std::string name;
  // Compression method as recorded in the central directory entry.
  uint16_t method = 0;
  // DOS time and date read together as one 32-bit little-endian value, with the time in the low
  // half and the date in the high half.
  uint32_t centralTimeDate = 0;
  // The same field taken from the entry's local header, which is found through the offset stored
  // in the central directory.
  uint32_t localTimeDate = 0;
  std::string data;
};

uint32_t le(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  // Builds a little-endian value from the highest byte down, so the bytes 0x34 0x12 with bytes=2
  // give 0x1234. The caller must keep at+bytes inside b.
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

// Entries in archive order, with their contents read back through libzip.
std::vector<ZipItem> readZip(const std::string& path) {
  const std::string raw = slurp(path);
  std::vector<ZipItem> items;
  // The end-of-central-directory record sits near the end of the archive, so the search runs
  // backwards.
  size_t eocd = raw.rfind(std::string("PK\x05\x06", 4));
  if (eocd == std::string::npos) return items;
  // In that record, offset 10 holds the total entry count and offset 16 holds the start of the
  // central directory.
  const uint32_t entries = le(raw, eocd + 10, 2);
  size_t at = le(raw, eocd + 16, 4);
  for (uint32_t i = 0; i < entries; ++i) {
    ZipItem it;
    // Central directory header offsets: 10 is the method, 12 the time and date, 28/30/32 the name,
    // extra and comment lengths, and 42 the local header offset. The fixed part is 46 bytes long.
    it.method = static_cast<uint16_t>(le(raw, at + 10, 2));
    it.centralTimeDate = le(raw, at + 12, 4);
    const uint32_t nameLen = le(raw, at + 28, 2), extra = le(raw, at + 30, 2),
                   comment = le(raw, at + 32, 2), local = le(raw, at + 42, 4);
    it.name = raw.substr(at + 46, nameLen);
    // Offset 10 of the local header holds its own time and date copy.
    it.localTimeDate = le(raw, local + 10, 4);
    items.push_back(it);
    // Skips the variable-length name, extra and comment fields to reach the next central header.
    at += 46 + nameLen + extra + comment;
  }
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &err);
  // If libzip cannot open the file, the headers already parsed are dropped and nothing is
  // returned.
  if (!za) return {};
  // Relies on libzip indexes following central directory order, so the contents line up with the
  // parsed items.
  for (size_t i = 0; i < items.size(); ++i) {
    zip_file_t* f = zip_fopen_index(za, i, 0);
    char buf[65536];
    // Reads in 64 KiB chunks. An entry that cannot be opened keeps empty data.
    for (zip_int64_t n; f && (n = zip_fread(f, buf, sizeof buf)) > 0;)
      items[i].data.append(buf, static_cast<size_t>(n));
    if (f) zip_fclose(f);
  }
  zip_close(za);
  return items;
}

mode_t currentUmask() {
  // The umask can only be read by setting it, so it is set to 0 and the old value is put back
  // straight away.
  mode_t m = ::umask(0);
  ::umask(m);
  return m;
}

// The analysis carries a copy of the data and its computed result, while its paths and result text
// stay empty for the refresh to fill in.
std::shared_ptr<lx::portableAnalysis> owmAnalysis(const lx::owm::Data& d) {
  auto a = std::make_shared<lx::portableAnalysis>();
  a->mode = lx::Mode::OneWithMany;
  a->owmData = std::make_shared<lx::owm::Data>(d);
  a->owmResult = std::make_shared<lx::owm::Result>(lx::owm::analyzeWith(d, false));
  return a;
}

TEST(SaveBar, InsertsStyleAndBarWhereTheDocumentAllows) {
  const std::string bar =
      "<div class=\"lunavex-preview-savebar\"><a href=\"/download?kind=report&amp;save=1\">"
      "HTML ↓</a></div>";
  // A document with neither head nor body gets the bar, then the style, at its start.
  const std::string bare = lx::withPortableHTMLSaveBar("", "report");
  // rfind(x, 0) == 0 is a starts-with test.
  ASSERT_EQ(bare.rfind(bar, 0), 0u);
  // Whatever follows the bar in the bare output is the style block, and the cases below reuse it
  // to build their expected strings.
  const std::string style = bare.substr(bar.size());
  ASSERT_EQ(style.rfind("<style id=\"lunavex-preview-savebar\">", 0), 0u);
  EXPECT_NE(style.find("body{padding-top:48px!important}"), std::string::npos);
  EXPECT_NE(style.find("z-index:2147483647"), std::string::npos);

  // The style goes just before the first </head> and the bar just after the first complete <body
  // ...> tag. With no head, the style goes before <body>. Without a complete body tag, the bar
  // goes at the very start. The trailing <head></head> in the first case shows that only the first
  // occurrence is used.
  struct Case {
    const char* name;
    std::string in, want;
  } cases[] = {
      {"head and body",
       "<html><head><title>t</title></head><body><p>x</p></body></html><head></head>",
       "<html><head><title>t</title>" + style + "</head><body>" + bar +
           "<p>x</p></body></html><head></head>"},
      {"no head", "<body><p>x</p></body>", style + "<body>" + bar + "<p>x</p></body>"},
      {"body with attributes", "<head></head><body class=\"a\" id=\"b\"><p>",
       "<head>" + style + "</head><body class=\"a\" id=\"b\">" + bar + "<p>"},
      {"body tag never closed", "<head></head><body data-x", bar + "<head>" + style + "</head><body data-x"},
      {"no body", "<p>x</p>", bar + style + "<p>x</p>"},
  };
  for (const Case& c : cases) EXPECT_EQ(lx::withPortableHTMLSaveBar(c.in, "report"), c.want) << c.name;
}

TEST(ResultPage, EscapesTitleAndTextAndIsWrittenInPlace) {
  // &, <, >, " and ' are all escaped, with " as &#34; and ' as &#39;, while the CRLF inside the
  // pre block is kept as it is.
  const std::string doc = lx::resultHTMLDocument("A<B> & 'C'", "x < y & \"z\" 'w'\r\nline2");
  EXPECT_NE(doc.find("<title>A&lt;B&gt; &amp; &#39;C&#39;</title>"), std::string::npos);
  EXPECT_NE(doc.find("<h1>A&lt;B&gt; &amp; &#39;C&#39;</h1>"), std::string::npos);
  EXPECT_NE(doc.find("<pre>x &lt; y &amp; &#34;z&#34; &#39;w&#39;\r\nline2</pre>"), std::string::npos);
  EXPECT_NE(doc.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(doc.find("name=\"viewport\""), std::string::npos);
  EXPECT_NE(doc.find("#101114"), std::string::npos);

  owmtest::TempDir dir;
  const std::string path = dir.file("r.html");
  // The 100000-byte file is longer than the new page, so equality below proves the write
  // truncates.
  spit(path, std::string(100000, 'x'));  // a longer old file is replaced whole
  // A falsy Status means success.
  ASSERT_FALSE(lx::writeResultHTML(path, "T", "text"));
  EXPECT_EQ(slurp(path), lx::resultHTMLDocument("T", "text"));
  // Injection rewrites the existing file in place with the same bytes that withPortableHTMLSaveBar
  // produces.
  ASSERT_FALSE(lx::injectPortableHTMLSaveBar(path, "result"));
  EXPECT_EQ(slurp(path), lx::withPortableHTMLSaveBar(lx::resultHTMLDocument("T", "text"), "result"));
  // A missing file yields an error value instead of creating the file.
  EXPECT_TRUE(lx::injectPortableHTMLSaveBar(dir.file("none.html"), "result").has_value());
}

TEST(ZipNamedFiles, SortedDeflatedEntriesWithZeroTimes) {
  owmtest::TempDir dir;
  spit(dir.file("b.txt"), std::string(5000, 'b'));
  spit(dir.file("a.txt"), "alpha");
  spit(dir.file("c.bin"), std::string("\0\x01\xff", 3));
  const std::string zip = dir.file("out.zip");
  ASSERT_FALSE(lx::zipNamedFiles(
      zip, {{"2_b.txt", dir.file("b.txt")}, {"10_c.bin", dir.file("c.bin")}, {"1_a.txt", dir.file("a.txt")}}));
  const auto items = readZip(zip);
  ASSERT_EQ(items.size(), 3u);
  // Sorting is by bytes: "10_c.bin" comes before "1_a.txt" because '0' (0x30) is lower than '_'
  // (0x5F), and both come before "2_b.txt".
  const char* names[] = {"10_c.bin", "1_a.txt", "2_b.txt"};  // byte order
  const std::string data[] = {std::string("\0\x01\xff", 3), "alpha", std::string(5000, 'b')};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(items[i].name, names[i]);
    EXPECT_EQ(items[i].data, data[i]);
    // Every entry is deflated, even the 3-byte binary one.
    EXPECT_EQ(items[i].method, ZIP_CM_DEFLATE);
    // Zero time and date in both headers keep the archive bytes independent of the clock.
    EXPECT_EQ(items[i].centralTimeDate, 0u);
    EXPECT_EQ(items[i].localTimeDate, 0u);
  }
  struct stat st {};
  ASSERT_EQ(::stat(zip.c_str(), &st), 0);
  // The archive gets exactly mode 0600, whatever the file's content.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ZipNamedFiles, FailuresLeaveNoTemporaryAndKeepTheOldArchive) {
  owmtest::TempDir dir;
  const std::string zip = dir.file("out.zip");
  spit(zip, "old archive");
  // An empty list is an error and does not touch the existing archive.
  auto empty = lx::zipNamedFiles(zip, {});
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->text(), "ZIPに保存するファイルがありません");
  auto missing = lx::zipNamedFiles(zip, {{"01.txt", dir.file("nope.txt")}});
  ASSERT_TRUE(missing.has_value());
  // A missing source file surfaces its errno (ENOENT) through the returned error.
  EXPECT_TRUE(missing->hasErrno(ENOENT)) << missing->text();
  EXPECT_EQ(slurp(zip), "old archive");
  // dir.file("") names the folder itself, and since only out.zip is listed, no temporary file
  // survives either failure.
  EXPECT_EQ(namesIn(dir.file("")), std::set<std::string>{"out.zip"});
}

// Every refresh is given work as its working folder and writes into work/outputs.
class OutputStage : public ::testing::Test {
 protected:
  owmtest::TempDir work;
  std::string outputs() const { return work.file("outputs"); }
  std::string out(const char* name) const { return outputs() + "/" + name; }
};

TEST_F(OutputStage, WritesTheFiveFilesAndTheBundle) {
  LocaleScope en("en");
  auto a = owmAnalysis(owmtest::sampleMissing());
  // The working folder is passed in, and the outputs subfolder is created inside it.
  ASSERT_FALSE(lx::refreshAnalysisOutputs(work.file(""), *a, lx::modeWritersFor(lx::Mode::OneWithMany)));

  EXPECT_EQ(namesIn(outputs()),
            (std::set<std::string>{"Lunavex_result.html", "Lunavex_report.html", "Lunavex_figure.html",
                                   "Lunavex_results.xlsx", "Lunavex_analysis_bundle.zip"}));
  struct stat st {};
  ASSERT_EQ(::stat(outputs().c_str(), &st), 0);
  // The outputs folder is created with 0755 reduced by the process umask.
  EXPECT_EQ(st.st_mode & 0777, 0755u & ~currentUmask());

  EXPECT_EQ(a->resultText, lx::owm::resultText(*a->owmData, *a->owmResult));
  EXPECT_EQ(a->resultHTMLPath, out(lx::kResultHTMLName));
  EXPECT_EQ(a->reportPath, out(lx::kReportName));
  EXPECT_EQ(a->figurePath, out(lx::kFigureName));
  EXPECT_EQ(a->xlsxPath, out(lx::kXLSXName));
  EXPECT_EQ(a->bundlePath, out(lx::kBundleName));

  const std::string result = slurp(a->resultHTMLPath);
  EXPECT_NE(result.find("<title>Lunavex Analyzer — One-With-Many — Results</title>"), std::string::npos);
  EXPECT_NE(result.find("Lunavex Analyzer — LX-OWM analysis results"), std::string::npos);

  const std::pair<std::string, const char*> html[] = {
      {a->resultHTMLPath, "result"}, {a->reportPath, "report"}, {a->figurePath, "figure"}};
  for (const auto& [path, kind] : html) {
    const std::string doc = slurp(path);
    // Each page has exactly one bar and one style block, so writing the pages and injecting the
    // bar never doubles them.
    EXPECT_EQ(count(doc, "<div class=\"lunavex-preview-savebar\">"), 1) << kind;
    EXPECT_EQ(count(doc, "<a href=\"/download?kind=" + std::string(kind) + "&amp;save=1\">HTML ↓</a>"), 1)
        << kind;
    EXPECT_EQ(count(doc, "<style id=\"lunavex-preview-savebar\">"), 1) << kind;
    // The style must appear before </head>.
    EXPECT_LT(doc.find("<style id=\"lunavex-preview-savebar\">"), doc.find("</head>")) << kind;
  }
  EXPECT_NE(slurp(a->reportPath).find("<h2>Indicator-level results</h2>"), std::string::npos);
  EXPECT_NE(slurp(a->figurePath).find("LX-OWM Profile Report"), std::string::npos);
  // The workbook is itself a zip, so it starts with "PK".
  EXPECT_EQ(slurp(a->xlsxPath).rfind("PK", 0), 0u);

  const auto items = readZip(a->bundlePath);
  // The bundle holds four entries and does not include itself.
  ASSERT_EQ(items.size(), 4u);
  const std::pair<const char*, std::string> want[] = {{"01_result.html", a->resultHTMLPath},
                                                      {"02_report.html", a->reportPath},
                                                      {"03_figure.html", a->figurePath},
                                                      {"04_analysis_data.xlsx", a->xlsxPath}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(items[i].name, want[i].first);
    // Bundle entries equal the final files on disk, save bar included, so the bundle is built
    // after the bar is injected.
    EXPECT_EQ(items[i].data, slurp(want[i].second)) << want[i].first;
    EXPECT_EQ(items[i].centralTimeDate, 0u);
    EXPECT_EQ(items[i].localTimeDate, 0u);
  }
  // Nothing temporary is left beside the outputs.
  EXPECT_EQ(namesIn(outputs()).size(), 5u);
}

TEST_F(OutputStage, LanguageChangeRewritesEveryOutput) {
  lx::portableApp app;
  app.tmpDir = work.file("");
  {
    LocaleScope en("en");
    // With no analysis, the refresh succeeds and creates no outputs folder.
    EXPECT_FALSE(app.refreshOutputsLocked());  // no analysis: nothing to do
    EXPECT_FALSE(fs::exists(outputs()));
    app.analysis = owmAnalysis(owmtest::sampleComplete());
    ASSERT_FALSE(app.refreshOutputsLocked());
  }
  std::map<std::string, std::string> before;
  for (const auto& name : namesIn(outputs())) before[name] = slurp(out(name.c_str()));

  // A download that has the old result page open while the outputs are rewritten
  // still reads the complete old page.
  const int reader = ::open(app.analysis->resultHTMLPath.c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);

  LocaleScope ja("ja");
  ASSERT_FALSE(app.refreshOutputsLocked());
  // Switching the locale changes the bytes of every one of the five outputs.
  for (const auto& [name, bytes] : before) EXPECT_NE(slurp(out(name.c_str())), bytes) << name;
  EXPECT_EQ(namesIn(outputs()).size(), 5u);
  // One byte more than the old size is requested, so any growth of the file seen through the old
  // descriptor would show up.
  std::string seen(before["Lunavex_result.html"].size() + 1, '\0');
  const ssize_t got = ::pread(reader, seen.data(), seen.size(), 0);
  ::close(reader);
  ASSERT_GE(got, 0);
  seen.resize(static_cast<size_t>(got));
  // The descriptor still reads the complete old page, so the rewrite puts a new file in place of
  // the name instead of overwriting the open file.
  EXPECT_EQ(seen, before["Lunavex_result.html"]);
  const std::string result = slurp(app.analysis->resultHTMLPath);
  EXPECT_NE(result.find("<title>Lunavex Analyzer — One-With-Many — 結果</title>"), std::string::npos);
  EXPECT_NE(result.find("LX-OWM 分析結果"), std::string::npos);
  EXPECT_EQ(app.analysis->resultText.rfind("Lunavex Analyzer — LX-OWM 分析結果\r\n", 0), 0u);
  EXPECT_NE(slurp(app.analysis->reportPath).find("<html lang=\"ja\">"), std::string::npos);
  EXPECT_NE(slurp(app.analysis->figurePath).find("<html lang=\"ja\">"), std::string::npos);
  const auto items = readZip(app.analysis->bundlePath);
  ASSERT_EQ(items.size(), 4u);
  // The bundle is rebuilt from the rewritten Japanese files.
  EXPECT_EQ(items[0].data, result);
  EXPECT_EQ(items[3].data, slurp(app.analysis->xlsxPath));
}

TEST_F(OutputStage, IncompleteStateIsRefused) {
  LocaleScope en("en");
  auto noResult = owmAnalysis(owmtest::sampleComplete());
  noResult->owmResult.reset();
  auto noData = owmAnalysis(owmtest::sampleComplete());
  noData->owmData.reset();
  auto classic = std::make_shared<lx::portableAnalysis>();
  classic->mode = lx::Mode::Classic;  // a mode without writers yet
  // Each incomplete analysis gets its own app: a missing result, missing data, or a mode with no
  // writers.
  for (const auto& a : {noResult, noData, classic}) {
    lx::portableApp app;
    app.tmpDir = work.file("");
    app.analysis = a;
    auto err = app.refreshOutputsLocked();
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->text(), "analysis state is incomplete");
    // A refused refresh records no paths and no result text.
    EXPECT_TRUE(a->resultHTMLPath.empty());
    EXPECT_TRUE(a->bundlePath.empty());
    EXPECT_TRUE(a->resultText.empty());
  }
  // No file appears in outputs for any of the three refused states.
  EXPECT_TRUE(namesIn(outputs()).empty());
}

TEST_F(OutputStage, FailingWriterLeavesEarlierOutputsUntouched) {
  LocaleScope en("en");
  auto first = owmAnalysis(owmtest::sampleComplete());
  const lx::ModeWriters* real = lx::modeWritersFor(lx::Mode::OneWithMany);
  ASSERT_FALSE(lx::refreshAnalysisOutputs(work.file(""), *first, real));
  std::map<std::string, std::string> before;
  for (const char* name : {lx::kResultHTMLName, lx::kFigureName, lx::kXLSXName, lx::kBundleName})
    before[name] = slurp(out(name));

  // Copies the real writer table and replaces only the figure writer with one that always fails.
  lx::ModeWriters broken = *real;
  broken.figureReport = [](const std::string&, const std::string&, const lx::portableAnalysis&) -> lx::Status {
    return lx::Error("figure writer failed");
  };
  // A new analysis with other members: its outputs would differ everywhere.
  auto second = owmAnalysis(owmtest::sampleMissing());
  auto err = lx::refreshAnalysisOutputs(work.file(""), *second, &broken);
  ASSERT_TRUE(err.has_value());
  EXPECT_EQ(err->text(), "figure writer failed");
  // Every earlier output keeps its old bytes, including the result page, which is written before
  // the figure. New files must therefore be staged and put in place only after all writers
  // succeed.
  for (const auto& [name, bytes] : before) EXPECT_EQ(slurp(out(name.c_str())), bytes) << name;
  // The result text is kept; no path is recorded for the failed refresh.
  EXPECT_EQ(second->resultText, lx::owm::resultText(*second->owmData, *second->owmResult));
  EXPECT_TRUE(second->resultHTMLPath.empty());
  EXPECT_TRUE(second->reportPath.empty());

  // A failing refresh of an analysis that had outputs keeps its recorded paths.
  auto again = lx::refreshAnalysisOutputs(work.file(""), *first, &broken);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(first->figurePath, out(lx::kFigureName));
  EXPECT_EQ(first->bundlePath, out(lx::kBundleName));
}

TEST_F(OutputStage, OutputFolderThatCannotBeCreated) {
  LocaleScope en("en");
  // A regular file stands where the working folder should be, so creating outputs inside it fails.
  spit(work.file("blocker"), "a file where the working folder should be");
  auto a = owmAnalysis(owmtest::sampleComplete());
  auto err = lx::refreshAnalysisOutputs(work.file("blocker"), *a, lx::modeWritersFor(lx::Mode::OneWithMany));
  ASSERT_TRUE(err.has_value());
  // The error text names the failing mkdir.
  EXPECT_NE(err->text().find("mkdir"), std::string::npos) << err->text();
  EXPECT_TRUE(a->resultHTMLPath.empty());
}

}  // namespace
