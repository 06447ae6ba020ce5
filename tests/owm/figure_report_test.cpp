/*
 * Pins the SVG and HTML output of the One-With-Many figure report: the per-dyad profile panel, the
 * per-indicator scatter panel, the whole page built by figureReportHTML, and the file written by
 * writeHTMLReport. Panels are compared string for string at the fixed 260×178 geometry. There a
 * normalized value v maps to y = 148 − 122·v, and positions spread across x = 40…246. Page tests
 * build data with the owmtest fixtures and run analyzeWith with incomplete members kept. Each test
 * sets the locale it needs through LocaleScope, which puts "en" back when it ends.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "owm/reports.h"
#include "owm_fixtures.h"

namespace {

using namespace owmtest;
using lx::owm::profilePanel;
using lx::owm::scatterPanel;

// Counts non-overlapping occurrences, since each search resumes just past the previous match; for
// example "aa" in "aaaa" counts 2.
int count(const std::string& s, const std::string& what) {
  int n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size())) ++n;
  return n;
}

// Reads the whole file as raw bytes so the written page can be compared byte for byte with the
// generated string.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Two indicators with lead {1, 0} and follow {0.5, 0.25}. The values map as v=1 → y=26, v=0 →
// y=148, 0.5 → 87 and 0.25 → 117.5, and the two positions sit at the ends x=40 and x=246. DL is
// shown with three decimals (0.4375 → 0.438), while the caption gives LD, CD and PD with four.
TEST(ProfilePanel, DrawsTheWholePanelAtTheFixedGeometry) {
  LocaleScope en("en");
  const std::string got =
      profilePanel("A", {1, 0}, {0.5, 0.25}, 0.4375, 0.125, 0.375, 0.3953, "");
  // Elements come in this order: five grid lines with ticks 0.00…1.00 from bottom to top, each
  // tick at x=34 and 3 below its line. Next comes the gap polygon, which runs along the lead
  // points forward and then back along the follow points to close the band. Then each series as a
  // polyline followed by its dots, position numbers at y=162, title and stat at y=16, and the
  // caption div after the svg.
  const std::string want =
      "<svg class=\"panel\" viewBox=\"0 0 260 178\" role=\"img\" aria-label=\"A profile\">"
      "<line class=\"grid\" x1=\"40.0\" y1=\"148.0\" x2=\"246.0\" y2=\"148.0\"/>"
      "<text class=\"tick\" x=\"34.0\" y=\"151.0\">0.00</text>"
      "<line class=\"grid\" x1=\"40.0\" y1=\"117.5\" x2=\"246.0\" y2=\"117.5\"/>"
      "<text class=\"tick\" x=\"34.0\" y=\"120.5\">0.25</text>"
      "<line class=\"grid\" x1=\"40.0\" y1=\"87.0\" x2=\"246.0\" y2=\"87.0\"/>"
      "<text class=\"tick\" x=\"34.0\" y=\"90.0\">0.50</text>"
      "<line class=\"grid\" x1=\"40.0\" y1=\"56.5\" x2=\"246.0\" y2=\"56.5\"/>"
      "<text class=\"tick\" x=\"34.0\" y=\"59.5\">0.75</text>"
      "<line class=\"grid\" x1=\"40.0\" y1=\"26.0\" x2=\"246.0\" y2=\"26.0\"/>"
      "<text class=\"tick\" x=\"34.0\" y=\"29.0\">1.00</text>"
      "<polygon class=\"gap\" points=\"40.0,26.0 246.0,148.0 246.0,117.5 40.0,87.0\"/>"
      "<polyline class=\"lead\" points=\"40.0,26.0 246.0,148.0\"/>"
      "<circle class=\"lead dot\" cx=\"40.0\" cy=\"26.0\" r=\"3\"/>"
      "<circle class=\"lead dot\" cx=\"246.0\" cy=\"148.0\" r=\"3\"/>"
      "<polyline class=\"follow\" points=\"40.0,87.0 246.0,117.5\"/>"
      "<circle class=\"follow dot\" cx=\"40.0\" cy=\"87.0\" r=\"3\"/>"
      "<circle class=\"follow dot\" cx=\"246.0\" cy=\"117.5\" r=\"3\"/>"
      "<text class=\"num\" x=\"40.0\" y=\"162.0\">1</text>"
      "<text class=\"num\" x=\"246.0\" y=\"162.0\">2</text>"
      "<text class=\"title\" x=\"40.0\" y=\"16\">A</text>"
      "<text class=\"stat\" x=\"246.0\" y=\"16\">DL 0.438</text>"
      "</svg><div class=\"cap\">LD 0.1250 · CD 0.3750 · PD 0.3953</div>";
  EXPECT_EQ(got, want);
}

TEST(ProfilePanel, EdgeCases) {
  LocaleScope en("en");
  // One value: no polygon, no lines, one dot per series in the middle.
  const std::string one = profilePanel("Solo", {0.5}, {0.25}, 0.375, 0.25, 0, 0.25, "");
  EXPECT_EQ(count(one, "<polygon"), 0);
  EXPECT_EQ(count(one, "<polyline"), 0);
  // With one value the single position is the midpoint 40 + 206/2 = 143, and no connecting shapes
  // are drawn.
  EXPECT_NE(one.find("<circle class=\"lead dot\" cx=\"143.0\" cy=\"87.0\" r=\"3\"/>"),
            std::string::npos);
  EXPECT_NE(one.find("<circle class=\"follow dot\" cx=\"143.0\" cy=\"117.5\" r=\"3\"/>"),
            std::string::npos);
  EXPECT_NE(one.find("<text class=\"num\" x=\"143.0\" y=\"162.0\">1</text>"), std::string::npos);

  // Equal series: the zero-area polygon is still written.
  const std::string same = profilePanel("Same", {0.5, 0.5}, {0.5, 0.5}, 0.5, 0, 0, 0, "");
  // Identical series give a polygon whose four points lie on one line at y=87; it is written
  // anyway.
  EXPECT_NE(same.find("<polygon class=\"gap\" points=\"40.0,87.0 246.0,87.0 246.0,87.0 40.0,87.0\"/>"),
            std::string::npos);

  // Titles are escaped (never cut); the caption suffix goes in verbatim.
  const std::string name = "A very long member name <&\"> here";
  const std::string esc = profilePanel(name, {0, 1}, {1, 0}, 0.5, 0, 1, 1, " <b class=\"flag\">*</b>");
  // The title is escaped both in the visible text and in the aria-label, while the caption suffix
  // keeps its raw markup.
  EXPECT_NE(esc.find(">A very long member name &lt;&amp;&quot;&gt; here</text>"), std::string::npos);
  EXPECT_NE(esc.find("aria-label=\"A very long member name &lt;&amp;&quot;&gt; here profile\""),
            std::string::npos);
  EXPECT_TRUE(esc.ends_with("PD 1.0000 <b class=\"flag\">*</b></div>"));

  // Indicators spread evenly over 40…246: 40 + 206·j/3 for four values.
  const std::string four = profilePanel("Four", {0, 0, 0, 0}, {1, 1, 1, 1}, 0.5, -1, 0, 1, "");
  // The positions 40 + 206·j/3 for j = 0…3 are 40, 108.67, 177.33 and 246, each written with one
  // decimal.
  EXPECT_NE(four.find("<polyline class=\"lead\" points=\"40.0,148.0 108.7,148.0 177.3,148.0 "
                      "246.0,148.0\"/>"),
            std::string::npos);
  EXPECT_NE(four.find("<text class=\"num\" x=\"177.3\" y=\"162.0\">3</text>"), std::string::npos);

  // Values outside 0–1 are not clamped.
  const std::string out = profilePanel("X", {1.5}, {-0.5}, 0, 0, 0, 0, "");
  // 1.5 maps to 148 − 183 = −35 and −0.5 maps to 148 + 61 = 209, both outside the 0…178 viewBox.
  EXPECT_NE(out.find("cx=\"143.0\" cy=\"-35.0\""), std::string::npos);
  EXPECT_NE(out.find("cx=\"143.0\" cy=\"209.0\""), std::string::npos);

  // Only the aria-label wording follows the active locale here; the geometry stays the same.
  LocaleScope ja("ja");
  EXPECT_NE(profilePanel("山田", {0.5}, {0.5}, 0.5, 0, 0, 0, "").find("aria-label=\"山田 のプロフィール\""),
            std::string::npos);
}

TEST(ScatterPanel, DrawsGridIdentityDotsAndCaption) {
  LocaleScope en("en");
  // The third argument supplies x values and the fifth y values, so (0.5, 0.25) lands at (143,
  // 117.5). Grid lines come in pairs, horizontal then vertical, for 0, 0.5 and 1, and each pair is
  // followed by its one-decimal tick.
  const std::string s = scatterPanel("Trust", "Leader", {0.5, 1}, 0.25, {0.25, 1}, "");
  EXPECT_EQ(s.rfind("<svg class=\"panel\" viewBox=\"0 0 260 178\" role=\"img\" "
                    "aria-label=\"Trust scatter plot\">"
                    "<line class=\"grid\" x1=\"40.0\" y1=\"148.0\" x2=\"246.0\" y2=\"148.0\"/>"
                    "<line class=\"grid\" x1=\"40.0\" y1=\"26.0\" x2=\"40.0\" y2=\"148.0\"/>"
                    "<text class=\"tick\" x=\"34.0\" y=\"151.0\">0.0</text>"
                    "<line class=\"grid\" x1=\"40.0\" y1=\"87.0\" x2=\"246.0\" y2=\"87.0\"/>"
                    "<line class=\"grid\" x1=\"143.0\" y1=\"26.0\" x2=\"143.0\" y2=\"148.0\"/>"
                    "<text class=\"tick\" x=\"34.0\" y=\"90.0\">0.5</text>",
                    0),
            0u);
  // After the grid come the identity diagonal from (0,0) at (40,148) to (1,1) at (246,26), the
  // dots with r=3.5, the title, the x-axis label with an arrow at y=170, and RC with four
  // decimals.
  EXPECT_NE(s.find("<text class=\"tick\" x=\"34.0\" y=\"29.0\">1.0</text>"
                   "<line class=\"ident\" x1=\"40.0\" y1=\"148.0\" x2=\"246.0\" y2=\"26.0\"/>"
                   "<circle class=\"pt\" cx=\"143.0\" cy=\"117.5\" r=\"3.5\"/>"
                   "<circle class=\"pt\" cx=\"246.0\" cy=\"26.0\" r=\"3.5\"/>"
                   "<text class=\"title\" x=\"40.0\" y=\"16\">Trust</text>"
                   "<text class=\"axis\" x=\"40.0\" y=\"170.0\">Leader →</text>"
                   "</svg><div class=\"cap\">RC 0.2500</div>"),
            std::string::npos);
}

TEST(ScatterPanel, EdgeCases) {
  LocaleScope en("en");
  // No pairs and no RC: everything but the dots, and an em dash for RC.
  const std::string empty = scatterPanel("Empty", "X side", {}, std::nullopt, {}, "");
  EXPECT_EQ(count(empty, "<circle"), 0);
  // Six grid lines are three levels in two directions; they and the identity line are drawn even
  // when there are no points.
  EXPECT_EQ(count(empty, "<line class=\"grid\""), 6);
  EXPECT_EQ(count(empty, "<line class=\"ident\""), 1);
  EXPECT_NE(empty.find(">X side →</text>"), std::string::npos);
  EXPECT_TRUE(empty.ends_with("<div class=\"cap\">RC —</div>"));

  // A long title is cut to 14 code points in the drawing only; names are escaped.
  const std::string longName = "Ünïcode indicator 20";  // 20 code points
  // Fourteen code points are kept and an ellipsis is appended. The cut counts code points, not
  // bytes, so the two-byte Ü and ï stay whole. The aria-label still carries the full name.
  const std::string cut = scatterPanel(longName, "<F&\">", {0.5}, -0.5, {0.5}, "<i>s</i>");
  EXPECT_NE(cut.find(">Ünïcode indica…</text>"), std::string::npos);
  EXPECT_NE(cut.find("aria-label=\"Ünïcode indicator 20 scatter plot\""), std::string::npos);
  EXPECT_NE(cut.find(">&lt;F&amp;&quot;&gt; →</text>"), std::string::npos);
  EXPECT_TRUE(cut.ends_with("RC -0.5000<i>s</i></div>"));
  // A label of exactly 14 code points comes back unchanged. shortLabel itself does no escaping, so
  // the panel escapes the text after cutting it.
  EXPECT_EQ(lx::owm::shortLabel("exactly 14 cps"), "exactly 14 cps");
  EXPECT_EQ(lx::owm::shortLabel("a<b&c\"d"), "a<b&c\"d");
  const std::string esc = scatterPanel("a<b & \"c\"", "x", {}, std::nullopt, {}, "");
  EXPECT_NE(esc.find(">a&lt;b &amp; &quot;c&quot;</text>"), std::string::npos);

  LocaleScope ja("ja");
  EXPECT_NE(scatterPanel("信頼", "リーダー", {}, std::nullopt, {}, "").find("aria-label=\"信頼 の散布図\""),
            std::string::npos);
}

// sampleComplete with hand-set dyad statistics (PD 0.2, 0.3, 0.2).
lx::owm::Result resultWithPD() {
  // The second argument false keeps incomplete members. PD is then overwritten so the sort order
  // is known in advance: Bob (0.3) first, with Ann and Cy tied at 0.2.
  lx::owm::Result r = lx::owm::analyzeWith(sampleComplete(), false);
  r.Dyads[0].PD = 0.2;
  r.Dyads[1].PD = 0.3;
  r.Dyads[2].PD = 0.2;
  return r;
}

TEST(FigureReport, OrdersProfilesByPDAndDescribesTheAnalysis) {
  LocaleScope en("en");
  const lx::owm::Data d = sampleComplete();
  const std::string html = lx::owm::figureReportHTML("Lunavex Analyzer — One-With-Many", d, resultWithPD());
  EXPECT_EQ(html.rfind("<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
                       "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
                       "<title>Lunavex Analyzer — One-With-Many — LX-OWM Profile Report</title><style>:root{",
                       0),
            0u);
  // The cell width matches the 260-unit width of the panel viewBox.
  EXPECT_NE(html.find("\n.cell{width:260px}\n"), std::string::npos);
  EXPECT_NE(html.find("</style></head><body><h1>Lunavex Analyzer — One-With-Many</h1>"
                      "<div class=\"meta\">Lunavex Analyzer 1.0.0 · One-With-Many · n=3 · k=2 · "
                      "L=1 / U=5 · all scores normalized to 0–1</div><div class=\"idx\"><div>OL Overall Level<b>"),
            std::string::npos);
  const size_t ann = html.find("aria-label=\"Ann profile\"");
  const size_t bob = html.find("aria-label=\"Bob profile\"");
  const size_t cy = html.find("aria-label=\"Cy profile\"");
  ASSERT_NE(ann, std::string::npos);
  ASSERT_NE(cy, std::string::npos);
  // Bob leads on the larger PD, and in the tie Ann stays ahead of Cy, so equal PD keeps member
  // order here.
  EXPECT_LT(bob, ann);
  EXPECT_LT(ann, cy);
  // The key maps the position numbers under each profile to indicator names.
  EXPECT_NE(html.find("<div class=\"key\"><span><b>1</b> Trust</span><span><b>2</b> Clarity</span></div>"),
            std::string::npos);
  EXPECT_EQ(count(html, "<div class=\"cell\">"), 5);  // three profiles, two scatter plots
  EXPECT_TRUE(html.ends_with("configurational difference.</div></body></html>"));
}

TEST(FigureReport, IncompleteMembersSingleIndicatorAndNoData) {
  LocaleScope en("en");
  {
    const lx::owm::Data d = sampleMissing();  // Dan is incomplete
    const std::string html = lx::owm::figureReportHTML("T", d, lx::owm::analyzeWith(d, false));
    // n counts complete members only, so Dan is left out of n and gets no profile.
    EXPECT_NE(html.find("n=3 · k=2"), std::string::npos);
    EXPECT_EQ(count(html, " profile\""), 3);
    EXPECT_EQ(html.find("Dan profile"), std::string::npos);
    // Dan's paired Trust cell still appears in the Trust scatter plot (4 dots).
    const size_t trust = html.find("aria-label=\"Trust scatter plot\"");
    const size_t clarity = html.find("aria-label=\"Clarity scatter plot\"");
    // Slicing between the two aria-labels isolates the Trust panel. Clarity gets three dots
    // because Dan lacks the focal Clarity rating.
    EXPECT_EQ(count(html.substr(trust, clarity - trust), "class=\"pt\""), 4);
    EXPECT_EQ(count(html.substr(clarity), "class=\"pt\""), 3);
  }
  {
    // With one indicator the profile section, legend and key are dropped, but the scatter section
    // stays. The scale is taken from that single indicator (1 to 7).
    const lx::owm::Data d = makeData({"Ann", "Bob"}, {"Only"}, {{5}, {2}}, {{4}, {3}}, {1}, {7});
    const std::string html = lx::owm::figureReportHTML("T", d, lx::owm::analyzeWith(d, false));
    EXPECT_EQ(html.find("Dyad profiles"), std::string::npos);
    EXPECT_EQ(html.find("class=\"legend\""), std::string::npos);
    EXPECT_EQ(html.find("class=\"key\""), std::string::npos);
    EXPECT_NE(html.find("Reciprocal ratings by indicator"), std::string::npos);
    EXPECT_NE(html.find("L=1 / U=7"), std::string::npos);
  }
  {
    // Every member lacks one side of each indicator, so no cell is paired. The result is n=0, no
    // whole-matrix index block, no dots, and an em dash for RC in both panels. The unequal upper
    // bounds 5 and 9 switch the meta line to the per-indicator wording.
    const lx::owm::Data d = makeData({"Ann", "Bob"}, {"P", "Q"}, {{NA, 2}, {3, NA}},
                                     {{4, NA}, {NA, 3}}, {1, 1}, {5, 9});
    const std::string html = lx::owm::figureReportHTML("T", d, lx::owm::analyzeWith(d, false));
    EXPECT_EQ(html.find("class=\"idx\""), std::string::npos);
    EXPECT_EQ(count(html, "<circle"), 0);
    EXPECT_EQ(count(html, "<div class=\"cap\">RC —</div>"), 2);
    EXPECT_NE(html.find("n=0 · k=2 · Scale specified per indicator"), std::string::npos);
  }
}

TEST(FigureReport, EscapesLabelsAndFollowsTheLocale) {
  const lx::owm::Data d =
      makeData({"A&B", "C<D"}, {"x\"y", "z"}, {{5, 3}, {3, 1}}, {{4, 3}, {3, 2}}, {1, 1}, {5, 5},
               "<Boss & co>", "Team");
  const lx::owm::Result r = lx::owm::analyzeWith(d, false);
  {
    // Under "de" the page is still tagged lang="en", and every label from the data is escaped.
    LocaleScope de("de");
    const std::string html = lx::owm::figureReportHTML("T<1>", d, r);
    EXPECT_NE(html.find("<html lang=\"en\">"), std::string::npos);
    EXPECT_NE(html.find("<title>T&lt;1&gt; — LX-OWM Profile Report</title>"), std::string::npos);
    // The X label appears escaped in the legend and on both scatter axes; the checks below confirm
    // that no raw label text survives anywhere on the page.
    EXPECT_NE(html.find("</i>&lt;Boss &amp; co&gt; X</span>"), std::string::npos);
    EXPECT_EQ(count(html, ">&lt;Boss &amp; co&gt; →</text>"), 2);
    EXPECT_EQ(html.find("<Boss"), std::string::npos);
    EXPECT_EQ(html.find("A&B"), std::string::npos);
    EXPECT_EQ(html.find("C<D"), std::string::npos);
    EXPECT_NE(html.find("<b>1</b> x&quot;y</span>"), std::string::npos);
  }
  {
    LocaleScope ja("ja");
    const std::string html = lx::owm::figureReportHTML("T", d, r);
    EXPECT_NE(html.find("<html lang=\"ja\">"), std::string::npos);
    EXPECT_NE(html.find("<title>T — LX-OWM プロフィール図</title>"), std::string::npos);
    EXPECT_NE(html.find("<h2>対ごとのプロフィール（PD の大きい順）</h2>"), std::string::npos);
    EXPECT_NE(html.find("すべて0〜1に正規化</div>"), std::string::npos);
  }
}

// The fixed texts of the page in both languages, with sampleComplete's whole-matrix
// indices worked out by hand (OL = 3.5/6, OLD = 2·√(0.489583/6), OD = .25,
// GDI = √0.270833).
TEST(FigureReport, FixedTextsInBothLanguages) {
  // Each case lists page fragments that must appear in this order, plus the meta tail expected
  // once one indicator gets its own scale.
  struct Case {
    const char* locale;
    std::vector<std::string> parts;
    const char* perIndicatorScale;
  } cases[] = {
      {"ja",
       {"<div class=\"meta\">Lunavex Analyzer 1.0.0 · One-With-Many · n=3 · k=2 · L=1 / U=5 · "
        "すべて0〜1に正規化</div><div class=\"idx\"><div>OL 全体水準<b>0.5833</b></div>"
        "<div>OLD 全体水準散布<b>0.5713</b></div><div>OD 全体乖離<b>0.2500</b></div>"
        "<div>GDI 総合乖離指標<b>0.5204</b></div></div>"
        "<h2>対ごとのプロフィール（PD の大きい順）</h2><div class=\"legend\"><span><i class=\"sw\" "
        "style=\"border-color:#1f6feb\"></i>Leader X</span><span><i class=\"sw\" "
        "style=\"border-color:#d1611a\"></i>Team Y</span><span>塗りつぶし＝両者のズレ</span></div>",
        "</div></div><h2>指標ごとの相互評価（点線＝完全一致）</h2><div class=\"grid2\"><div "
        "class=\"cell\"><svg ",
        "</div></div><div class=\"note\">縦軸・横軸はいずれも正規化得点 (得点−L)/(U−L)。"
        "プロフィール図の塗りつぶしの面積が大きいほど両者のズレが大きく、2本の線が平行なら CD=0"
        "（高さだけの違い）、交差していれば構成の違いを表します。</div></body></html>"},
       " · k=2 · 尺度は指標ごとに指定 · すべて0〜1に正規化</div>"},
      {"en",
       {"<div class=\"meta\">Lunavex Analyzer 1.0.0 · One-With-Many · n=3 · k=2 · L=1 / U=5 · "
        "all scores normalized to 0–1</div><div class=\"idx\"><div>OL Overall Level<b>0.5833</b>"
        "</div><div>OLD Overall Level Dispersion<b>0.5713</b></div><div>OD Overall "
        "Discrepancy<b>0.2500</b></div><div>GDI Global Discrepancy Index<b>0.5204</b></div></div>"
        "<h2>Dyad profiles (largest PD first)</h2><div class=\"legend\"><span><i class=\"sw\" "
        "style=\"border-color:#1f6feb\"></i>Leader X</span><span><i class=\"sw\" "
        "style=\"border-color:#d1611a\"></i>Team Y</span><span>shading = discrepancy between "
        "the two sides</span></div>",
        "</div></div><h2>Reciprocal ratings by indicator (dashed line = perfect agreement)</h2>"
        "<div class=\"grid2\"><div class=\"cell\"><svg ",
        "</div></div><div class=\"note\">Both axes show normalized scores: (score−L)/(U−L)."
        "Larger shaded areas in profile plots indicate greater discrepancy between the two "
        "sides; parallel profiles imply CD=0 (level difference only), whereas crossing profiles "
        "indicate configurational difference.</div></body></html>"},
       " · k=2 · Scale specified per indicator · all scores normalized to 0–1</div>"},
  };
  for (const Case& c : cases) {
    LocaleScope scope(c.locale);
    lx::owm::Data d = sampleComplete();
    const std::string html = lx::owm::figureReportHTML("T", d, lx::owm::analyzeWith(d, false));
    size_t pos = 0;
    // Each fragment is searched from just past the previous match, which enforces the order. A
    // missing fragment leaves pos unchanged, so later fragments are still checked.
    for (const std::string& part : c.parts) {
      const size_t at = html.find(part, pos);
      EXPECT_NE(at, std::string::npos) << c.locale << ": " << part;
      if (at != std::string::npos) pos = at + part.size();
    }
    EXPECT_EQ(pos, html.size()) << c.locale;  // the note closes the page
    // Raising Clarity's upper bound to 9 makes the scales unequal, which replaces "L=1 / U=5" with
    // the per-indicator wording.
    d.ScaleMax[1] = 9;  // one indicator on its own scale
    EXPECT_NE(lx::owm::figureReportHTML("T", d, lx::owm::analyzeWith(d, false))
                  .find(c.perIndicatorScale),
              std::string::npos)
        << c.locale;
  }
}

TEST(FigureReport, WriterStoresThePageWithMode0644) {
  LocaleScope en("en");
  TempDir dir;
  const lx::owm::Data d = sampleComplete();
  const lx::owm::Result r = lx::owm::analyzeWith(d, false);
  const std::string path = dir.file("figure.html");
  // writeHTMLReport returns an empty optional on success and an error value otherwise. On success
  // the file holds exactly the generated page, with permissions 0644.
  ASSERT_FALSE(lx::owm::writeHTMLReport(path, "T", d, r));
  EXPECT_EQ(slurp(path), lx::owm::figureReportHTML("T", d, r));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // A parent folder that does not exist makes the writer return an error value.
  EXPECT_TRUE(lx::owm::writeHTMLReport(dir.file("missing/figure.html"), "T", d, r).has_value());
}

}  // namespace
