// One One-With-Many analysis through the real binary: upload, page, every
// download, and a language change that rewrites the outputs.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "server_fixture.h"
#include "workbook/writer.h"

namespace {

using namespace lxtest;
using lx::cn;
using lx::cs;

std::string slurpFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A filled One-With-Many workbook: three members rate and are rated on two 1–5 indicators.
std::string owmWorkbook(const fs::path& dir) {
  using Row = std::vector<lx::cellVal>;
  // Settings holds two side-by-side tables: counts and bounds (n=3, k=2, L=1, U=5) with the side
  // labels beside them, then member numbers and names beside indicator numbers and names.
  lx::sheetData settings{"Settings", {}};
  settings.rows = {
      Row{cs("LX-OWM Input Workbook")},
      Row{},
      Row{cs("Setting"), cs("Value")},
      Row{cs("Number of counterparts n"), cn(3), cs(""), cs("Focal-side label"), cs("Leader")},
      Row{cs("Number of indicators k"), cn(2), cs(""), cs("Other-side label"), cs("Team")},
      Row{cs("Default lower bound L"), cn(1), cs(""), cs("Default upper bound U"), cn(5)},
      Row{cs("No."), cs("Member name"), cs(""), cs("No."), cs("Indicator name")},
      Row{cn(1), cs("Ann"), cs(""), cn(1), cs("Trust")},
      Row{cn(2), cs("Bob"), cs(""), cn(2), cs("Clarity")},
      Row{cn(3), cs("Cy")},
  };
  // Each ratings sheet has a header row, then one row per member with its Trust and Clarity
  // values.
  auto ratings = [](const char* name, double a[3][2]) {
    lx::sheetData s{name, {Row{cs("Member name"), cs("Trust"), cs("Clarity")}}};
    const char* members[] = {"Ann", "Bob", "Cy"};
    for (int i = 0; i < 3; ++i) s.rows.push_back(Row{cs(members[i]), cn(a[i][0]), cn(a[i][1])});
    return s;
  };
  // Rows follow members Ann, Bob and Cy, and columns follow Trust and Clarity.
  double focal[3][2] = {{5, 3}, {3, 1}, {4, 5}};
  double others[3][2] = {{4, 3}, {3, 2}, {2, 5}};
  const std::string path = (dir / "filled.xlsx").string();
  // writeXLSX returns an error value on failure, and the empty string returned then is what the
  // test asserts against.
  if (lx::writeXLSX(path, {settings, ratings("Focal", focal), ratings("Others", others)})) return "";
  return slurpFile(path);
}

TEST(OneWithManyEndToEnd, UploadPageDownloadsAndLanguageChange) {
  auto srv = ServerProcess::start();
  ASSERT_TRUE(srv) << "server did not start";
  TempDir scratch;
  const std::string workbook = owmWorkbook(scratch.path);
  ASSERT_FALSE(workbook.empty());

  auto c = srv->client();
  auto up = uploadWorkbook(c, "filled.xlsx", workbook);
  ASSERT_TRUE(up);
  // A successful upload answers with a 303 redirect to the home page.
  EXPECT_EQ(up->status, 303);
  EXPECT_EQ(up->get_header_value("Location"), "/");

  const std::string home = page(c);
  EXPECT_EQ(home.find("id=\"errorText\""), std::string::npos) << home;
  EXPECT_NE(home.find("id=\"resultText\""), std::string::npos);
  EXPECT_NE(home.find("Lunavex Analyzer — LX-OWM analysis results"), std::string::npos);
  EXPECT_NE(home.find("Trust\t3\t"), std::string::npos);
  EXPECT_NE(home.find("/download?kind=report"), std::string::npos);
  EXPECT_NE(home.find("/download?kind=figure"), std::string::npos);

  const fs::path outputs = srv->workingFolder() / "outputs";
  struct Download {
    const char* kind;
    const char* file;
    const char* marker;
  };
  const Download downloads[] = {
      {"result", "Lunavex_result.html", "<title>Lunavex Analyzer — One-With-Many — Results</title>"},
      {"report", "Lunavex_report.html", "<h2>Indicator-level results</h2>"},
      {"figure", "Lunavex_figure.html", "LX-OWM Profile Report"},
      {"xlsx", "Lunavex_results.xlsx", "PK"},
      {"bundle", "Lunavex_analysis_bundle.zip", "PK"},
  };
  for (const Download& d : downloads) {
    // Each kind is fetched twice: once plain, compared byte for byte with the file in outputs, and
    // once with save=1, which must carry an attachment Content-Disposition naming that file.
    auto r = c.Get(std::string("/download?kind=") + d.kind);
    ASSERT_TRUE(r) << d.kind;
    EXPECT_EQ(r->status, 200) << d.kind;
    EXPECT_EQ(r->body, slurpFile(outputs / d.file)) << d.kind;
    EXPECT_NE(r->body.find(d.marker), std::string::npos) << d.kind;
    auto saved = c.Get(std::string("/download?kind=") + d.kind + "&save=1");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->get_header_value("Content-Disposition"),
              std::string("attachment; filename=\"") + d.file + "\"");
  }
  auto resultPage = c.Get("/download?kind=result");
  // The served result page contains its own save link, so the save bar is in the file being
  // served.
  EXPECT_NE(resultPage->body.find("/download?kind=result&amp;save=1"), std::string::npos);

  // Partial and conditional requests.
  auto part = c.Get("/download?kind=xlsx", httplib::Headers{{"Range", "bytes=0-1"}});
  ASSERT_TRUE(part);
  EXPECT_EQ(part->status, 206);
  EXPECT_EQ(part->body, "PK");
  const std::string lastModified = resultPage->get_header_value("Last-Modified");
  ASSERT_FALSE(lastModified.empty());
  // Sending back the server's own Last-Modified value yields 304 with an empty body, while an
  // older date yields the full page.
  auto unchanged =
      c.Get("/download?kind=result", httplib::Headers{{"If-Modified-Since", lastModified}});
  ASSERT_TRUE(unchanged);
  EXPECT_EQ(unchanged->status, 304);
  EXPECT_TRUE(unchanged->body.empty());
  auto older = c.Get("/download?kind=result",
                     httplib::Headers{{"If-Modified-Since", "Mon, 01 Jan 2001 00:00:00 GMT"}});
  ASSERT_TRUE(older);
  EXPECT_EQ(older->status, 200);

  // A failing upload keeps the previous result on the page, with the error above it;
  // so does a workbook of another mode.
  uploadWorkbook(c, "broken.xlsx", "not a workbook");
  std::string after = page(c);
  EXPECT_NE(after.find("id=\"errorText\""), std::string::npos);
  EXPECT_NE(after.find("Trust\t3\t"), std::string::npos);
  // With mode 0 selected, the One-With-Many workbook is refused with a hint, and the old result
  // still shows.
  c.Post("/mode", "mode=0", "application/x-www-form-urlencoded");
  uploadWorkbook(c, "filled.xlsx", workbook);
  after = page(c);
  EXPECT_NE(after.find("One-With-Many workbook detected; select One-With-Many before analysis"),
            std::string::npos);
  EXPECT_NE(after.find("id=\"resultText\""), std::string::npos);
  // Switches back to mode 2 so that the locale change below rewrites the One-With-Many outputs.
  c.Post("/mode", "mode=2", "application/x-www-form-urlencoded");

  // Changing the locale redirects with 303 and makes the page and every HTML download Japanese.
  auto loc = c.Post("/locale", "locale=ja", "application/x-www-form-urlencoded");
  ASSERT_TRUE(loc);
  EXPECT_EQ(loc->status, 303);
  EXPECT_NE(page(c).find("Lunavex Analyzer — LX-OWM 分析結果"), std::string::npos);
  const std::pair<const char*, const char*> japanese[] = {
      {"result", "<title>Lunavex Analyzer — One-With-Many — 結果</title>"},
      {"report", "<h2>指標別結果</h2>"},
      {"figure", "LX-OWM プロフィール図"},
  };
  for (const auto& [kind, marker] : japanese) {
    auto r = c.Get(std::string("/download?kind=") + kind);
    ASSERT_TRUE(r);
    EXPECT_NE(r->body.find(marker), std::string::npos) << kind;
  }
  auto bundle = c.Get("/download?kind=bundle");
  ASSERT_TRUE(bundle);
  // The downloaded bundle matches the rewritten archive on disk and still lists the workbook
  // entry.
  EXPECT_EQ(bundle->body, slurpFile(outputs / "Lunavex_analysis_bundle.zip"));
  EXPECT_NE(bundle->body.find("04_analysis_data.xlsx"), std::string::npos);
}

}  // namespace
