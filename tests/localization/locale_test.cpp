/*
 * Tests the localization layer: the fixed locale table, switching the process-wide current locale,
 * key lookup through per-locale tables with an English fallback, mode labels, the two help texts,
 * the English rendering of Japanese error messages, and the locale preference stored as a JSON
 * settings file. Many functions read the current locale. Tests that change it put "en" back
 * through LocaleScope or the fixture's TearDown, and several tests assert that "en" is current on
 * entry, so they depend on that restore. The settings tests point XDG_CONFIG_HOME, and sometimes
 * HOME, into a fresh temporary folder and restore both afterwards.
 */
#include "localization/locale.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Switches the current locale for one test and puts "en" back afterwards.
struct LocaleScope {
  // A failed switch only records a test failure. The destructor resets to "en" either way, so even
  // a scope whose switch failed leaves English behind.
  explicit LocaleScope(const char* id) { EXPECT_TRUE(lx::setLocaleID(id)) << id; }
  ~LocaleScope() { lx::setLocaleID("en"); }
};

// Cuts the text at each CR LF pair, and a bare LF stays inside its line. For example, "a\r\nb\r\n"
// gives {"a","b"}, while "a\r\nb" gives {"a"} and fails the check below, because start (3) stops
// short of the size (4).
std::vector<std::string> splitCRLF(const std::string& s) {
  std::vector<std::string> lines;
  std::size_t start = 0, pos;
  while ((pos = s.find("\r\n", start)) != std::string::npos) {
    lines.push_back(s.substr(start, pos - start));
    start = pos + 2;
  }
  // Text that does not end in CR LF loses its last piece, and the test is marked failed here.
  EXPECT_EQ(start, s.size()) << "text must end with CR LF";
  return lines;
}

// The table holds 23 locales, with "en" first, the entry whose native name is 日本語 second, and "fr"
// last. Exactly "ar", "fa" and "ur" are right-to-left.
TEST(LocaleTable, OrderIdsAndDirection) {
  const auto& t = lx::localeTable();
  ASSERT_EQ(t.size(), 23u);
  EXPECT_EQ(t.front().ID, "en");
  EXPECT_EQ(t[1].NativeName, "日本語");
  EXPECT_EQ(t.back().ID, "fr");
  std::set<std::string> ids, rtl;
  for (const auto& l : t) {
    ids.insert(l.ID);
    if (l.RTL) rtl.insert(l.ID);
  }
  // A set of 23 distinct IDs for a table of 23 rows proves that no ID appears twice.
  EXPECT_EQ(ids.size(), 23u);
  EXPECT_EQ(rtl, (std::set<std::string>{"ar", "fa", "ur"}));
}

TEST(Locale, SetLocaleIDAcceptsExactIdsOnly) {
  // Depends on every earlier test having put English back.
  ASSERT_EQ(lx::localeID(), "en");
  // Matching is exact, with no case folding, trimming or prefix match. "zh" and "pa" are refused,
  // although IDs starting with them ("zh-Hant", "pa-Guru") are used in these tests.
  for (const char* bad : {"EN", "zh", "", "ja ", "pa"}) {
    EXPECT_FALSE(lx::setLocaleID(bad)) << bad;
    // A refused ID leaves the current locale unchanged.
    EXPECT_EQ(lx::localeID(), "en");
  }
  {
    LocaleScope fa("fa");
    EXPECT_EQ(lx::currentLocale().ID, "fa");
    EXPECT_TRUE(lx::currentLocale().RTL);
    // A refused switch inside a scope keeps that scope's locale; it does not fall back to English.
    EXPECT_FALSE(lx::setLocaleID("zh"));
    EXPECT_EQ(lx::localeID(), "fa");
  }
  // The scope has ended, so the current locale is English again.
  EXPECT_EQ(lx::currentLocale().EnglishName, "English");
}

// Each case is checked twice: through trFor with an explicit locale, and through tr after
// switching to that locale. Both paths must agree. An unknown key comes back as the key itself in
// every locale.
TEST(Translate, LayersAliasesAndFallbacks) {
  struct Case {
    const char* locale;
    const char* key;
    const char* want;
  } cases[] = {
      {"en", "report", "Report"},  // override layer beats the base's "Detailed report"
      {"ja", "report", "レポート"},
      {"en", "figure_html", "Figure"},
      {"ja", "bundle", "分析一式を保存"},
      {"en", "tag_good", "○ Small"},
      {"ja", "tag_improve", "▲ 大"},
      {"en", "help_title", "Lunavex Analyzer — Quick guide"},
      {"ja", "template", "データ入力ファイルをダウンロード"},
      {"en", "no_such_key", "no_such_key"},
      {"de", "no_such_key", "no_such_key"},
      {"es", "font_default", "Noto Sans"},  // only the English table has it
      {"xx", "result", "Results"},          // a locale without tables falls back to English
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lx::trFor(c.locale, c.key), c.want) << c.locale << " " << c.key;
    // "xx" is not in the table, so switching to it would fail; only the trFor path is checked for
    // it.
    if (!lx::findLocale(c.locale)) continue;
    LocaleScope scope(c.locale);
    EXPECT_EQ(lx::tr(c.key), c.want) << c.locale << " " << c.key;
  }
}

// Alias keys resolve within the locale's own table. Each alias equals its target in each locale,
// yet German tag_small differs from English, so an alias is not a jump to the English text.
TEST(Translate, AliasesFollowTheLocalesOwnTags) {
  for (const char* loc : {"de", "en", "ja", "fr"}) {
    EXPECT_EQ(lx::trFor(loc, "tag_good"), lx::trFor(loc, "tag_small")) << loc;
    EXPECT_EQ(lx::trFor(loc, "tag_some"), lx::trFor(loc, "tag_medium")) << loc;
    EXPECT_EQ(lx::trFor(loc, "tag_improve"), lx::trFor(loc, "tag_large")) << loc;
  }
  EXPECT_NE(lx::trFor("de", "tag_small"), lx::trFor("en", "tag_small"));
}

// A locale that lacks one of these keys would return the key itself, or an empty string, and fail
// here. Falling back to English text would still pass.
TEST(Translate, EveryLocaleAnswersEveryEnglishKeyWithText) {
  // The keys of the English base table, reached through the helpers that use them.
  const char* keys[] = {"template", "drop_excel", "result", "report", "figure_html", "bundle",
                        "help", "mode_classic_desc", "guide_owm", "help_language",
                        "tag_strong_neg", "tag_good", "status_batch_mds", "font_default"};
  for (const auto& loc : lx::localeTable())
    for (const char* key : keys) {
      // Uses trFor, so the current locale stays English throughout the loop.
      std::string text = lx::trFor(loc.ID, key);
      EXPECT_FALSE(text.empty()) << loc.ID << " " << key;
      EXPECT_NE(text, key) << loc.ID << " " << key;
    }
}

// Out-of-range values 7 and -1, cast to Mode, are pinned as a split. The short name and
// description act as One-With-Many, while the reading guide and template name act as Classic.
// modeFromInt likewise maps 5 and -3 to One-With-Many.
TEST(Modes, LabelsGuidesAndTemplateNames) {
  struct Case {
    int v;
    const char* shortName;
    const char* guideKey;
    const char* descKey;
    const char* templ;
  } cases[] = {
      {0, "CLASSIC", "guide_classic", "mode_classic_desc", "LX-CLASSIC_input.xlsx"},
      {1, "Round-Robin", "guide_rr", "mode_rr_desc", "LX-RR_input.xlsx"},
      {2, "One-With-Many", "guide_owm", "mode_owm_desc", "LX-OWM_input.xlsx"},
      {7, "One-With-Many", "guide_classic", "mode_owm_desc", "LX-CLASSIC_input.xlsx"},
      {-1, "One-With-Many", "guide_classic", "mode_owm_desc", "LX-CLASSIC_input.xlsx"},
  };
  for (const auto& c : cases) {
    auto m = static_cast<lx::Mode>(c.v);
    EXPECT_EQ(lx::modeShort(m), c.shortName) << c.v;
    // Expected values come from tr in the current locale (English here), so the guide and
    // description are plain translation keys.
    EXPECT_EQ(lx::modeReadingGuide(m), lx::tr(c.guideKey)) << c.v;
    EXPECT_EQ(lx::modeDescription(m), lx::tr(c.descKey)) << c.v;
    EXPECT_EQ(lx::modeTemplateName(m), c.templ) << c.v;
  }
  // Pins the full English guide text for One-With-Many, symbols included.
  EXPECT_EQ(lx::modeReadingGuide(lx::Mode::OneWithMany),
            "Read first: ① Overall OL/OD/GDI → ② Indicators IL/MD/DH/RC → ③ Dyads LD/CD/PD");
  EXPECT_EQ(lx::modeFromInt(0), lx::Mode::Classic);
  EXPECT_EQ(lx::modeFromInt(1), lx::Mode::RoundRobin);
  EXPECT_EQ(lx::modeFromInt(5), lx::Mode::OneWithMany);
  EXPECT_EQ(lx::modeFromInt(-3), lx::Mode::OneWithMany);
}

TEST(Locale, JpOrAndWorkbookTerms) {
  // jpOr returns its first argument only while the current locale is "ja"; here English gets the
  // second.
  EXPECT_EQ(lx::jpOr("日本語", "English"), "English");
  {
    LocaleScope ja("ja");
    EXPECT_EQ(lx::jpOr("日本語", "English"), "日本語");
  }
  // The same two objects are filled by each call below, and every call overwrites the fields
  // checked after it.
  lx::workbookTerms terms;
  lx::workbookPhrases phrases;
  ASSERT_TRUE(lx::workbookTermsFor("ja", terms, phrases));
  EXPECT_EQ(terms.Settings, "設定");
  EXPECT_EQ(terms.Unused, "未使用");
  EXPECT_EQ(phrases.OnlyNK, "黄色の n×k セルだけ入力");
  ASSERT_TRUE(lx::workbookTermsFor("en", terms, phrases));
  EXPECT_EQ(terms.How, "How to enter data");
  EXPECT_EQ(phrases.FivePoint, "5-point scale");
  // A locale without workbook words makes the lookup report false.
  EXPECT_FALSE(lx::workbookTermsFor("xx", terms, phrases));
}

// The Japanese guide has 121 CR LF lines, with a fixed title and final line. Between them, each
// non-blank line is either a "■ " heading preceded by a blank line, or text indented by exactly 3
// or 5 spaces.
TEST(HelpText, JapaneseGuideHas121LinesInItsShape) {
  std::string text = lx::legacyJapaneseHelpText();
  auto lines = splitCRLF(text);
  ASSERT_EQ(lines.size(), 121u);
  EXPECT_EQ(lines.front(), "Lunavex Analyzer 操作説明");
  EXPECT_EQ(lines.back(), "詳しい仕様は同梱の README.txt をご覧ください。");

  std::vector<std::string> headings;
  // Starts at 1, so lines[i - 1] always exists, and stops before the last line, whose text is
  // pinned above.
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l.empty()) continue;
    if (l.starts_with("■ ")) {
      headings.push_back(l);
      EXPECT_TRUE(lines[i - 1].empty()) << "heading without blank line before: " << l;
      continue;
    }
    // A line of spaces only would give npos here and fail the indent check.
    std::size_t indent = l.find_first_not_of(' ');
    EXPECT_TRUE(indent == 3 || indent == 5) << "line " << i + 1 << ": " << l;
  }
  EXPECT_EQ(headings, (std::vector<std::string>{
                          "■ はじめにモードを選びます", "■ 使い方は3ステップ",
                          "■ ドロップできるもの", "■ ボタンとチェックボックス",
                          "■ 結果はまずこの順で見ます", "■ 結果の読み方",
                          "■ うまくいかないときは"}));
  // The fragments that carry CR LF must appear as whole lines with their indent. The formula
  // fragments need only appear somewhere.
  for (const char* must : {"   Lunavex CLASSIC\r\n", "   Lunavex Round-Robin\r\n",
                           "   Lunavex One-With-Many\r\n",
                           "   CLASSIC: 基礎設定 B4=n / B5・B6=L/U、相互評価シートへ n×n で入力します。\r\n",
                           "PD² = LD² + CD²", "GDI（", "OLD（", "DL（"})
    EXPECT_NE(text.find(must), std::string::npos) << must;
  // The first LF must directly follow the first CR LF's CR. If the text held no LF at all, npos
  // would compare with npos + 1 (0) and fail.
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
}

// The localized guide is the title, a blank line, three numbered steps, a blank line, then the
// help keys in pairs with blank lines between, each line ending in CR LF. helpText picks the
// legacy Japanese text for "ja" and the localized one for the other locales tried here.
TEST(HelpText, LocalizedGuideJoinsTheHelpKeys) {
  std::string want =
      "Lunavex Analyzer — Quick guide\r\n\r\n"
      "1. Choose CLASSIC, Round-Robin, or One-With-Many.\r\n"
      "2. Download the input workbook, enter data in Excel, and save it.\r\n"
      "3. Drop the saved workbook here, or click the drop area to select multiple Excel/ZIP "
      "files.\r\n\r\n" +
      lx::tr("help_scale") + "\r\n" + lx::tr("help_missing") + "\r\n\r\n" +
      lx::tr("help_outputs") + "\r\n" + lx::tr("help_read") + "\r\n\r\n" +
      lx::tr("help_language") + "\r\n";
  EXPECT_EQ(lx::localizedHelpText(), want);
  EXPECT_EQ(lx::helpText(), want);
  {
    LocaleScope ja("ja");
    EXPECT_EQ(lx::helpText(), lx::legacyJapaneseHelpText());
  }
  {
    LocaleScope de("de");
    EXPECT_EQ(lx::helpText(), lx::localizedHelpText());
    // German builds the same shape from its own help_title.
    EXPECT_TRUE(lx::helpText().starts_with(lx::trFor("de", "help_title") + "\r\n\r\n"));
  }
}

// Outside "ja", known Japanese fragments are replaced from a pair table. Text without fragments,
// including an empty string, is returned unchanged, and fragments not in the table stay Japanese.
// Under "ja", every input comes back as given.
TEST(TechnicalError, EnglishRenderingOfJapaneseMessages) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"", ""},
      {"メンバーが 2 人では分析できません（3人以上必要）", "there are 2 members; at least 3 are required"},
      {"双方向が揃った対がありません", "there are no complete bidirectional dyads"},
      {"必要なシート「基礎設定 / Settings」がありません",
       "required sheet「Basic settings / Settings」 is missing"},
      {"双方向が揃った対が 3／10 組しかありません。評定値の入力を確認してください",
       "complete bidirectional dyads: 3／10; check the entered ratings"},
      // The first pair in table order wins at a position, even against a longer one.
      {"尺度の下限 L と上限 U を入力してください",
       "scale lower bound L とupper bound U を入力してください"},
      {"ZIP内のExcelファイル x.xlsxが大きすぎます（上限64MB）",
       "Excel workbook in ZIP x.xlsx is too large (limit: 64 MB)"},
      {"analysis state is incomplete", "analysis state is incomplete"},
      {"指標指標", "indicatorindicator"},
  };
  for (const auto& c : cases) EXPECT_EQ(lx::localizedTechnicalError(c.in), c.want) << c.in;

  // The scope lasts to the end of the test, so English is restored on the way out.
  LocaleScope ja("ja");
  for (const auto& c : cases) EXPECT_EQ(lx::localizedTechnicalError(c.in), c.in);
}

// Settings live under $XDG_CONFIG_HOME, pointed into a fresh folder per test.
class SettingsTest : public ::testing::Test {
 protected:
  // mkdtemp rewrites the XXXXXX in tmpl's own buffer, so afterwards tmpl holds the folder's real
  // name. A null return stops SetUp before anything else is changed.
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "lx-settings-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    // Both variables are saved before any change, so TearDown can restore them. A variable that
    // was unset stays nullopt and is unset again.
    saveEnv("XDG_CONFIG_HOME", oldXdg);
    saveEnv("HOME", oldHome);
    ::setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  }
  // Resets the locale because saving a preference switches it. remove_all takes an error_code so
  // that a failed cleanup does not throw.
  void TearDown() override {
    restoreEnv("XDG_CONFIG_HOME", oldXdg);
    restoreEnv("HOME", oldHome);
    lx::setLocaleID("en");
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  static void saveEnv(const char* name, std::optional<std::string>& slot) {
    const char* v = std::getenv(name);
    // An unset variable leaves the slot empty; a set but empty one stores "".
    if (v) slot = v;
  }
  static void restoreEnv(const char* name, const std::optional<std::string>& slot) {
    if (slot)
      ::setenv(name, slot->c_str(), 1);
    else
      ::unsetenv(name);
  }
  // With XDG_CONFIG_HOME set by SetUp to dir/config, this is the path the settings file is
  // expected at.
  std::string file() const { return dir + "/config/Lunavex Analyzer/settings.json"; }
  void writeSettings(const std::string& content) {
    fs::create_directories(fs::path(file()).parent_path());
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before the next call reads it.
    std::ofstream(file(), std::ios::binary) << content;
  }
  static std::string read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string dir;
  std::optional<std::string> oldXdg, oldHome;
};

#ifndef __APPLE__
// Only an absolute XDG_CONFIG_HOME is honoured. A relative or empty one falls back to
// HOME/.config.
TEST_F(SettingsTest, PathFollowsXdgOrHome) {
  EXPECT_EQ(lx::settingsPath(), file());
  ::setenv("HOME", (dir + "/home").c_str(), 1);
  for (const char* xdg : {"relative/config", ""}) {
    ::setenv("XDG_CONFIG_HOME", xdg, 1);
    EXPECT_EQ(lx::settingsPath(), dir + "/home/.config/Lunavex Analyzer/settings.json") << xdg;
  }
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("HOME");
  // With neither variable set, there is no path. Loading then yields "en", and saving reports no
  // error but still switches the current locale.
  EXPECT_EQ(lx::settingsPath(), "");
  EXPECT_EQ(lx::loadLocalePreference(), "en");
  EXPECT_FALSE(lx::saveLocalePreference("ja"));  // nothing to write, not an error
  EXPECT_EQ(lx::localeID(), "ja");
}
#endif

TEST_F(SettingsTest, SaveWritesExactJsonAndLoadRestoresIt) {
  // A falsy result means success. The file is then exactly the two-space-indented object, with no
  // trailing newline.
  ASSERT_FALSE(lx::saveLocalePreference("ja"));
  EXPECT_EQ(lx::localeID(), "ja");
  EXPECT_EQ(read(file()), "{\n  \"locale\": \"ja\"\n}");
  struct stat st {};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  // The file gets 0644 regardless of umask, while the created folder gets 0755 reduced by the
  // umask.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  ASSERT_EQ(::stat(fs::path(file()).parent_path().c_str(), &st), 0);
  // The umask can only be read by setting it, so the lambda sets 0, puts the old value back and
  // returns it. With umask 022 the expected mode is 0755; with 077 it is 0700.
  EXPECT_EQ(st.st_mode & 0777, 0755u & ~[] { mode_t m = ::umask(0); ::umask(m); return m; }());

  // Switching away first shows that loading switches the locale back to "ja".
  lx::setLocaleID("en");
  EXPECT_EQ(lx::loadLocalePreference(), "ja");
  EXPECT_EQ(lx::localeID(), "ja");

  // An unknown ID is stored as English.
  ASSERT_FALSE(lx::saveLocalePreference("xx"));
  // The unknown ID also leaves the current locale as English.
  EXPECT_EQ(lx::localeID(), "en");
  EXPECT_EQ(read(file()), "{\n  \"locale\": \"en\"\n}");

  // A known ID with a script suffix is stored and loaded as written.
  ASSERT_FALSE(lx::saveLocalePreference("pa-Guru"));
  lx::setLocaleID("en");
  EXPECT_EQ(lx::loadLocalePreference(), "pa-Guru");
}

// A file that is missing or unreadable yields "en" and leaves the current locale alone. A file
// that is read but holds no valid ID yields "en" and also switches to English.
TEST_F(SettingsTest, BadOrMissingFilesStartInEnglish) {
  // Missing file: English, the current locale left as it is.
  lx::setLocaleID("de");
  EXPECT_EQ(lx::loadLocalePreference(), "en");
  EXPECT_EQ(lx::localeID(), "de");
  // A folder in the file's place cannot be read either.
  fs::create_directories(file());
  EXPECT_EQ(lx::loadLocalePreference(), "en");
  EXPECT_EQ(lx::localeID(), "de");
  // The folder is empty, so a plain remove succeeds and writeSettings can create the file.
  fs::remove(file());

  // The bad cases are an unknown ID, a case mismatch, broken JSON, a non-object, a non-string
  // value, a missing key and an empty file.
  for (const char* content : {"{\"locale\": \"xx\"}", "{\"locale\": \"EN\"}", "{not json",
                              "[\"ja\"]", "{\"locale\": 3}", "{}", ""}) {
    // Starts in German each round, so the switch to English is visible.
    lx::setLocaleID("de");
    writeSettings(content);
    EXPECT_EQ(lx::loadLocalePreference(), "en") << content;
    EXPECT_EQ(lx::localeID(), "en") << content;
  }
}

TEST_F(SettingsTest, UnwritableFolderReportsTheErrorAndKeepsTheLocale) {
  // A plain file at dir/config blocks creation of the settings folder.
  std::ofstream(dir + "/config") << "a file where the folder should be";
  auto err = lx::saveLocalePreference("fr");
  ASSERT_TRUE(err);
  // The error text names the path that could not be created.
  EXPECT_NE(err->text().find(dir + "/config"), std::string::npos) << err->text();
  // The locale is switched even though the save failed.
  EXPECT_EQ(lx::localeID(), "fr");
}

}  // namespace
