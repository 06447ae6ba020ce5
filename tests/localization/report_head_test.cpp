/*
 * Checks the HTML report head, citation block and foot that lx builds, in English and Japanese. A
 * scoped guard switches the global locale id for each block. Two small helpers split generated
 * text into lines and count reference items. Each test asserts prefixes, suffixes and substrings
 * of the markup: entity escaping of user-supplied text, per-language labels and fonts, and that
 * the English-only variants ignore the active locale.
 */
#include "localization/report_head.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "localization/locale.h"

namespace {

// Sets the global locale on construction and always resets it to "en" on destruction, not to the
// previous id, so a failed assertion inside a block cannot leave a later test running under
// another language.
class LocaleGuard {
 public:
  explicit LocaleGuard(const char* id) { lx::setLocaleID(id); }
  ~LocaleGuard() { lx::setLocaleID("en"); }
};

// Splits on '\n' and drops the separators; a final newline adds no empty element, but a blank
// interior line does, e.g. "a\n\nb\n" gives {"a", "", "b"}.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    out.push_back(text.substr(start, nl - start));
  // Keeps a last line that has no terminating newline.
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

// Counts lines that begin with "- "; rfind with position 0 can only match at the start, so it
// works as a prefix test.
int referenceLines(const std::string& citation) {
  int n = 0;
  for (const auto& l : lines(citation))
    if (l.rfind("- ", 0) == 0) ++n;
  return n;
}

TEST(ReportHead, EscapesTitleAndLabelsTheMetaLinePerLanguage) {
  const std::string title = "A<b> & \"c\"";
  // The title with <, >, & and the double quote replaced by their entities; the head must contain
  // only this form.
  const std::string escaped = "A&lt;b&gt; &amp; &quot;c&quot;";
  {
    LocaleGuard en("en");
    const std::string h = lx::paperHead(title, "Lab & <X>");
    EXPECT_EQ(h, lx::paperHeadEnglish(title, "Lab & <X>"));
    EXPECT_EQ(h.rfind("<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">", 0), 0u);
    EXPECT_NE(h.find("<title>" + escaped + " — Detailed report</title><style>"),
              std::string::npos);
    EXPECT_NE(h.find("</style></head><body><h1>" + escaped + "</h1>"), std::string::npos);
    EXPECT_TRUE(h.ends_with(
        "<div class=\"meta\">Lunavex Analyzer 1.0.0 · Lab &amp; &lt;X&gt;</div>"));
    // The unescaped title must not appear at all, so both the <title> and the <h1> copies have to
    // be escaped.
    EXPECT_EQ(h.find(title), std::string::npos);
    EXPECT_NE(h.find("\"Segoe UI\""), std::string::npos);
  }
  {
    LocaleGuard ja("ja");
    const std::string h = lx::paperHead(title, "Lunavex One-With-Many");
    EXPECT_EQ(h.rfind("<!doctype html><html lang=\"ja\">", 0), 0u);
    EXPECT_NE(h.find("<title>" + escaped + " — 詳細レポート</title>"), std::string::npos);
    EXPECT_TRUE(h.ends_with(
        "<div class=\"meta\">Lunavex Analyzer 1.0.0 ・ Lunavex One-With-Many</div>"));
    EXPECT_NE(h.find("\"Yu Gothic\""), std::string::npos);
    // The English form stays English under every locale.
    EXPECT_EQ(lx::paperHeadEnglish("T", "M").rfind("<!doctype html><html lang=\"en\">", 0), 0u);
  }
}

TEST(ReportHead, CitationTextListsTheReferencesOfEachMode) {
  LocaleGuard en("en");
  struct Case {
    lx::Mode mode;
    int refs;
    const char* first;
  } cases[] = {
      {lx::Mode::Classic, 4, "- [Journal article introducing the mutual-rating method"},
      {lx::Mode::RoundRobin, 3, "- Warner, R. M., Kenny, D. A., & Stoto, M. (1979)."},
      {lx::Mode::OneWithMany, 4, "- Cronbach, L. J., & Gleser, G. C. (1953)."},
  };
  for (const Case& c : cases) {
    const std::string text = lx::citationText(c.mode);
    const auto ls = lines(text);
    // At least five lines are needed before ls[4] is read below.
    ASSERT_GE(ls.size(), 5u);
    EXPECT_EQ(ls[0],
              "Methods example: Analyses were performed with Lunavex Analyzer version 1.0.0 "
              "(Windows multilingual edition).");
    EXPECT_EQ(ls[2], "");
    EXPECT_EQ(ls[3], "Key references");
    EXPECT_EQ(ls[4].rfind(c.first, 0), 0u) << ls[4];
    EXPECT_EQ(referenceLines(text), c.refs);
    EXPECT_EQ(static_cast<int>(ls.size()), 4 + c.refs);
    EXPECT_TRUE(text.ends_with("\n"));
  }
  // A second guard in the same scope switches to Japanese; both destructors later reset to "en".
  LocaleGuard ja("ja");
  const auto ls = lines(lx::citationText(lx::Mode::OneWithMany));
  EXPECT_EQ(ls[0], "ソフトウェア記載例: Lunavex Analyzer version 1.0.0（Windows 日本語版）を用いて分析した。");
  EXPECT_EQ(ls[3], "主要参考文献");
  // References do not depend on the language.
  EXPECT_EQ(ls[4], "- Cronbach, L. J., & Gleser, G. C. (1953). Assessing similarity between "
                   "profiles. Psychological Bulletin, 50, 456–473.");
}

TEST(ReportHead, CitationHTMLEscapesLinesAndKeepsTheEmptyLine) {
  LocaleGuard en("en");
  const std::string h = lx::citationHTML(lx::Mode::OneWithMany);
  EXPECT_EQ(h.rfind("<h2>Citation and reproducibility</h2><div class=\"box\">Methods example:", 0),
            0u);
  EXPECT_NE(h.find("as well.<br><br>Key references<br>- Cronbach"), std::string::npos);
  EXPECT_NE(h.find("Chapman &amp; Hall/CRC.<br></div>"), std::string::npos);
  EXPECT_TRUE(h.ends_with("<br></div>"));
  // The blank line between paragraphs must become exactly one extra <br>, never two.
  EXPECT_EQ(h.find("<br><br><br>"), std::string::npos);
  EXPECT_EQ(h.find("& "), std::string::npos);  // every ampersand is an entity

  LocaleGuard ja("ja");
  EXPECT_EQ(lx::citationHTML(lx::Mode::RoundRobin).rfind("<h2>引用・再現情報</h2>", 0), 0u);
}

TEST(ReportHead, FootClosesTheDocumentInTheLocaleLanguage) {
  LocaleGuard en("en");
  const std::string en_ = lx::paperFoot();
  EXPECT_EQ(en_.rfind("<h2>Interpretation note</h2><div class=\"note\">The ○ / △ / ▲", 0), 0u);
  EXPECT_TRUE(en_.ends_with("drawn from this analysis alone.</div></body></html>"));
  LocaleGuard ja("ja");
  const std::string ja_ = lx::paperFoot();
  EXPECT_EQ(ja_.rfind("<h2>解釈上の注意</h2><div class=\"note\">画面の ○ / △ / ▲、↑ / ↓ は0–1", 0), 0u);
  EXPECT_TRUE(ja_.ends_with("因果関係は本分析だけから推論できません。</div></body></html>"));
  // The English form stays English under every locale.
  EXPECT_EQ(lx::paperFootEnglish(), en_);
}

}  // namespace
