/*
 * Checks the One-With-Many paper pages: the Japanese page from owmPaperReportHTML, the English
 * page from owmPaperReportEnglishHTML, and writeOWMPaperReport, which under "ko" writes the
 * English page. Expected fragments are built from the same localization helpers (paperHead, fmtN,
 * esc, the tag functions, citationHTML, paperFoot). This way the tests pin structure, order and
 * escaping rather than restating every number. Data comes from the owmtest fixtures, analyzed with
 * incomplete members kept.
 */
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

// Reads the written file as raw bytes so it can be compared exactly with the generated page.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The slice of `html` from the heading `from` up to the next "</table>".
std::string table(const std::string& html, const std::string& from) {
  // An absent heading yields an empty string. If no "</table>" follows, the count passed to substr
  // runs past the end and the rest of the page is returned.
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
  // The meta line follows the head directly. Here n is 3 because Dan is incomplete, while the
  // reproducibility box further down records all 4 members.
  EXPECT_EQ(html.substr(head.size()).rfind("<p class=\"meta\">n=3 ・ k=2 ・ 欠損処理=利用可能データ</p>", 0), 0u);
  const char* order[] = {"<h2>分析仕様（Methods記載用）</h2><div class=\"copy\">評定値は",
                         "Lunavex One-With-Many（Lunavex Analyzer 1.0.0）で分析した。",
                         "<h2>結果記述（Results記載用）</h2><div class=\"copy\">全体水準は OL=",
                         "<h2>指標別結果</h2><table><tr><th>指標</th><th>有効n</th>",
                         "</table><h2>対別結果</h2>",
                         "</table><h2>再現情報</h2><div class=\"box mono\">App=Lunavex Analyzer "
                         "1.0.0<br>n=4<br>k=2<br>exclude_incomplete=false<br></div>"};
  size_t pos = 0;
  // Each piece must be found at or after the start of the previous one, which checks the order of
  // the sections.
  for (const char* piece : order) {
    const size_t at = html.find(piece, pos);
    ASSERT_NE(at, std::string::npos) << piece;
    pos = at;
  }
  EXPECT_TRUE(html.ends_with(lx::citationHTML(lx::Mode::OneWithMany) + lx::paperFoot()));
  // The Results sentence ends with GDI formatted by fmtN and closes its copy div.
  EXPECT_NE(html.find("、総合乖離指標は GDI=" + lx::fmtN(r.Overall->GDI) + " であった。</div>"),
            std::string::npos);

  // Trust: all four members paired; the guide names every tag and ends with RC.
  const lx::owm::PerStat& t = r.Per[0];
  // The columns are name, valid n, IL, MD, DH, RC, the escaped guide text joining the four tags,
  // and an em dash in the last column.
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
  // Incomplete Dan has no row in the dyad table.
  EXPECT_EQ(dyads.find("Dan"), std::string::npos);
}

TEST(MethodsReport, NoPairedCellMissingRCAndEscaping) {
  LocaleScope ja("ja");
  {
    // No member has both sides of any indicator, so the Results section disappears. Each indicator
    // row shows zeros, an em dash for RC and a guide without the RC tag, and the dyad table keeps
    // only its header row.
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
    // Member and indicator names must come out escaped in both tables, with no raw form left.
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
  // Success is an empty result, and the written file must equal the English page exactly.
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
  // The English indicator table has no guide column, so no IL tag text appears.
  EXPECT_EQ(html.find("IL " + lx::levelTag(r.Per[0].IL)), std::string::npos);  // no guide column
  // The dyad table's header ends with a permutation percentile column, and Ann's row follows it
  // directly.
  EXPECT_NE(html.find("<th>Permutation percentile</th></tr><tr><td>Ann</td>"), std::string::npos);
  EXPECT_NE(html.find("<h2>Reproducibility</h2><div class=\"box mono\">App=Lunavex Analyzer 1.0.0"
                      "<br>n=4<br>k=2<br>exclude_incomplete=false<br></div><h2>Citation and reproducibility</h2>"),
            std::string::npos);
  EXPECT_TRUE(html.ends_with("drawn from this analysis alone.</div></body></html>"));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// The fixed paragraphs of each page, with the whole-matrix indices of sampleComplete
// worked out by hand: midpoints .875 .5 .5 .125 .5 1 give OL = 3.5/6 and
// OLD = 2·√(0.489583/6); differences .25 0 0 −.25 .5 0 give OD = √(.375/6) = .25;
// GDI = √((1 − OL)² + OLD²/4 + OD²/4) = √0.270833.
TEST(MethodsReport, FixedParagraphsOfBothPages) {
  // The analysis is computed once and then rendered as both the Japanese and the English page
  // under the same "ja" locale.
  const lx::owm::Data d = sampleComplete();
  const lx::owm::Result r = lx::owm::analyzeWith(d, false);
  LocaleScope ja("ja");
  const std::string jaPage = lx::owm::owmPaperReportHTML("T", d, r);
  EXPECT_NE(jaPage.find(
                "<h2>分析仕様（Methods記載用）</h2><div class=\"copy\">評定値は指標ごとの尺度下限 "
                "L<sub>k</sub> と上限 U<sub>k</sub> を用いて (score−L<sub>k</sub>)/(U<sub>k</sub>−"
                "L<sub>k</sub>) により0–1へ正規化し、Lunavex One-With-Many（Lunavex Analyzer "
                "1.0.0）で分析した。指標単位では IL（Indicator Level）、MD（Mean Difference）、DH"
                "（Dyadic Heterogeneity）、RC（Reciprocal Correspondence）、対単位では DL、LD、CD、"
                "PD、行列全体では OL、OLD、OD、GDI を算出した。</div>"
                "<h2>結果記述（Results記載用）</h2><div class=\"copy\">全体水準は OL=0.5833、水準散布は "
                "OLD=0.5713、X–Y間の全体乖離は OD=0.2500、総合乖離指標は GDI=0.5204 であった。</div>"
                "<h2>指標別結果</h2>"),
            std::string::npos);
  EXPECT_TRUE(jaPage.ends_with(
      "<h2>解釈上の注意</h2><div class=\"note\">画面の ○ / △ / ▲、↑ / ↓ は0–1正規化尺度上の記述的"
      "目安であり、外部規準値・臨床的カットオフ・統計的有意差を意味しません。有意性を示す * / ** "
      "は、並べ替え検定を実行した場合に限り表示されます。因果関係は本分析だけから推論できません。"
      "</div></body></html>"));

  // The English page keeps its English note even when called under "ja".
  const std::string enPage = lx::owm::owmPaperReportEnglishHTML("T", d, r);
  EXPECT_NE(enPage.find(
                "<h2>Analysis specification (Methods-ready)</h2><div class=\"copy\">Ratings were "
                "normalized to 0–1 within each indicator using (score−L<sub>k</sub>)/(U<sub>k</sub>−"
                "L<sub>k</sub>) and analyzed with Lunavex One-With-Many (Lunavex Analyzer 1.0.0). "
                "Indicator-level indices were IL (Indicator Level), MD (Mean Difference), DH (Dyadic "
                "Heterogeneity), and RC (Reciprocal Correspondence); dyad-level indices were DL, LD, "
                "CD, and PD; whole-matrix indices were OL, OLD, OD, and GDI.</div>"
                "<h2>Results-ready summary</h2><div class=\"copy\">Overall level was OL=0.5833, "
                "level dispersion OLD=0.5713, focal-partner discrepancy OD=0.2500, and global "
                "discrepancy GDI=0.5204.</div><h2>Indicator-level results</h2>"),
            std::string::npos);
  EXPECT_TRUE(enPage.ends_with(
      "<h2>Interpretation note</h2><div class=\"note\">The ○ / △ / ▲ and ↑ / ↓ symbols shown in "
      "the application are descriptive guides on the normalized 0–1 scale. They are not external "
      "norms, clinical cutoffs, or tests of statistical significance. * / ** indicate "
      "significance only when a permutation test has actually been run. Causal conclusions "
      "cannot be drawn from this analysis alone.</div></body></html>"));
}

}  // namespace
