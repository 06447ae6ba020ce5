#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "localization/format.h"
#include "localization/report_head.h"
#include "owm/reports.h"
#include "owm_fixtures.h"

namespace {

using namespace owmtest;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The slice of `html` from the heading `from` up to the next "</table>".
std::string table(const std::string& html, const std::string& from) {
  const size_t at = html.find(from);
  if (at == std::string::npos) return "";
  return html.substr(at, html.find("</table>", at) - at);
}

TEST(MethodsReport, JapanesePageCarriesEverySectionInOrder) {
  LocaleScope ja("ja");
  const lx::owm::Data d = sampleMissing();  // 4 members, Dan incomplete
  const lx::owm::Result r = lx::owm::analyzeWith(d, false);
  const std::string title = "Lunavex Analyzer — One-With-Many";
  const std::string html = lx::owm::owmPaperReportHTML(title, d, r);

  const std::string head = lx::paperHead(title, "Lunavex One-With-Many");
  ASSERT_EQ(html.rfind(head, 0), 0u);
  EXPECT_EQ(html.substr(head.size()).rfind("<p class=\"meta\">n=3 ・ k=2 ・ 欠損処理=利用可能データ</p>", 0), 0u);
  const char* order[] = {"<h2>分析仕様（Methods記載用）</h2><div class=\"copy\">評定値は",
                         "Lunavex One-With-Many（Lunavex Analyzer 1.0.0）で分析した。",
                         "<h2>結果記述（Results記載用）</h2><div class=\"copy\">全体水準は OL=",
                         "<h2>指標別結果</h2><table><tr><th>指標</th><th>有効n</th>",
                         "</table><h2>対別結果</h2>",
                         "</table><h2>再現情報</h2><div class=\"box mono\">App=Lunavex Analyzer "
                         "1.0.0<br>n=4<br>k=2<br>exclude_incomplete=false<br></div>"};
  size_t pos = 0;
  for (const char* piece : order) {
    const size_t at = html.find(piece, pos);
    ASSERT_NE(at, std::string::npos) << piece;
    pos = at;
  }
  EXPECT_TRUE(html.ends_with(lx::citationHTML(lx::Mode::OneWithMany) + lx::paperFoot()));
  EXPECT_NE(html.find("、総合乖離指標は GDI=" + lx::fmtN(r.Overall->GDI) + " であった。</div>"),
            std::string::npos);

  // Trust: all four members paired; the guide names every tag and ends with RC.
  const lx::owm::PerStat& t = r.Per[0];
  const std::string trustRow = "<tr><td>Trust</td><td>4</td><td>" + lx::fmtN(t.IL) + "</td><td>" +
                               lx::fmtN(t.MD) + "</td><td>" + lx::fmtN(t.DH) + "</td><td>" +
                               lx::fmtN(*t.RC) + "</td><td>" +
                               lx::esc("IL " + lx::levelTag(t.IL) + " / MD " + lx::diffTag(t.MD) +
                                       " / DH " + lx::discrepancyTag(t.DH) + " / RC " +
                                       lx::corrTag(*t.RC)) +
                               "</td><td>—</td></tr>";
  EXPECT_NE(trustRow.find("X&gt;Y"), std::string::npos);  // the guide's direction is escaped
  EXPECT_NE(html.find(trustRow), std::string::npos) << html;
  const std::string dyads = table(html, "<h2>対別結果</h2>");
  EXPECT_NE(dyads.find("<tr><td>Ann</td><td>" + lx::fmtN(r.Dyads[0].DL) + "</td>"),
            std::string::npos);
  EXPECT_EQ(dyads.find("Dan"), std::string::npos);
}

TEST(MethodsReport, NoPairedCellMissingRCAndEscaping) {
  LocaleScope ja("ja");
  {
    const lx::owm::Data d = makeData({"A", "B"}, {"P", "Q"}, {{NA, 2}, {3, NA}}, {{4, NA}, {NA, 3}},
                                     {1, 1}, {5, 5});
    const std::string html = lx::owm::owmPaperReportHTML("T", d, lx::owm::analyzeWith(d, false));
    EXPECT_EQ(html.find("結果記述"), std::string::npos);
    EXPECT_NE(html.find("<tr><td>P</td><td>0</td><td>0.0000</td><td>0.0000</td><td>0.0000</td>"
                        "<td>—</td><td>" +
                        lx::esc("IL " + lx::levelTag(0) + " / MD " + lx::diffTag(0) + " / DH " +
                                lx::discrepancyTag(0)) +
                        "</td><td>—</td></tr>"),
              std::string::npos);
    EXPECT_EQ(table(html, "<h2>対別結果</h2>"),
              "<h2>対別結果</h2><table><tr><th>対</th><th>DL</th><th>LD</th><th>CD</th><th>PD</th>"
              "<th>位置づけ</th></tr>");
    EXPECT_NE(html.find("<p class=\"meta\">n=0 ・ k=2"), std::string::npos);
  }
  {
    const lx::owm::Data d = makeData({"A&B", "C<D"}, {"x<y", "R&D"}, {{5, 3}, {3, 1}},
                                     {{4, 3}, {3, 2}}, {1, 1}, {5, 5});
    const std::string html = lx::owm::owmPaperReportHTML("T", d, lx::owm::analyzeWith(d, false));
    EXPECT_NE(html.find("<tr><td>x&lt;y</td>"), std::string::npos);
    EXPECT_NE(html.find("<tr><td>R&amp;D</td>"), std::string::npos);
    EXPECT_NE(html.find("<tr><td>A&amp;B</td>"), std::string::npos);
    EXPECT_NE(html.find("<tr><td>C&lt;D</td>"), std::string::npos);
    EXPECT_EQ(html.find("C<D"), std::string::npos);
    EXPECT_EQ(html.find("x<y"), std::string::npos);
  }
}

TEST(MethodsReport, OtherLocalesGetTheEnglishPage) {
  LocaleScope ko("ko");
  TempDir dir;
  const lx::owm::Data d = sampleMissing();
  const lx::owm::Result r = lx::owm::analyzeWith(d, false);
  const std::string path = dir.file("report.html");
  ASSERT_FALSE(lx::owm::writeOWMPaperReport(path, "T", d, r));
  const std::string html = slurp(path);
  EXPECT_EQ(html, lx::owm::owmPaperReportEnglishHTML("T", d, r));
  EXPECT_EQ(html.rfind(lx::paperHeadEnglish("T", "Lunavex One-With-Many"), 0), 0u);
  EXPECT_NE(html.find("<p class=\"meta\">n=3 · k=2 · missing-data rule=available-data analysis</p>"),
            std::string::npos);
  EXPECT_NE(html.find("<h2>Indicator-level results</h2><table><tr><th>Indicator</th><th>Valid n</th>"
                      "<th>IL</th><th>MD</th><th>DH</th><th>RC</th><th>Permutation</th></tr>"
                      "<tr><td>Trust</td><td>4</td>"),
            std::string::npos);
  EXPECT_EQ(html.find("IL " + lx::levelTag(r.Per[0].IL)), std::string::npos);  // no guide column
  EXPECT_NE(html.find("<th>Permutation percentile</th></tr><tr><td>Ann</td>"), std::string::npos);
  EXPECT_NE(html.find("<h2>Reproducibility</h2><div class=\"box mono\">App=Lunavex Analyzer 1.0.0"
                      "<br>n=4<br>k=2<br>exclude_incomplete=false<br></div><h2>Citation and reproducibility</h2>"),
            std::string::npos);
  EXPECT_TRUE(html.ends_with("drawn from this analysis alone.</div></body></html>"));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

}  // namespace
