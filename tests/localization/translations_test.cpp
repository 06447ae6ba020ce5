// The embedded translation files: one per locale, with exactly the keys each
// layer assigns to it, the workbook words, placeholders as
// in English and real translations rather than English left in place.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lx::translations {
// Looks up an embedded file by path; an empty optional means there is no such file.
std::optional<std::string_view> find(std::string_view name);
}

namespace {

using Keys = std::vector<std::string>;
using nlohmann::json;

// Keys of the "overrides" layer; every locale kind has it, and its texts are compared with the
// English overrides rather than with the base layer.
const Keys kOverrides = {"report", "figure_html", "bundle", "owm_analyse"};
// Base layer of the Full locales; among others it lists tag_good, tag_some and tag_improve, which
// no split layer lists and which must equal tag_small, tag_medium and tag_large.
const Keys kFull = {
    "language", "choose_language", "language_changed", "template", "saving", "bundle", "copy",
    "report", "export_xlsx", "help", "back_result", "figure_html", "references", "formula", "notes",
    "owm_analyse", "permute", "anonymise", "exclude_dyad", "exclude_member",
    "classic_missing_safe", "classic_missing_advanced", "drop_excel", "drop_excel_prompt",
    "drop_hint", "copied", "sample", "rr_back", "retarget", "prev_indicator", "next_indicator",
    "cancel", "result", "back", "proceed", "target_title", "target_message", "mode_detect_title",
    "busy_title", "mode_classic_desc", "mode_rr_desc", "mode_owm_desc", "guide_classic",
    "guide_rr", "guide_owm", "missing", "valid_n", "input_n", "excluded", "pairs", "indicator",
    "page", "max_pd", "cannot_compute", "overall_level", "level_spread", "overall_discrepancy",
    "global_discrepancy", "group_dispersion", "relationship_differentiation",
    "optimal_dimension", "clusters", "isolated_members", "max_perception_gap", "higher_level",
    "all_cell_spread", "bidirectional_gap", "closer_zero_ideal", "rms_xy", "normalized_guide",
    "peripherality_variation", "mds_dimensions", "clusters_2plus", "single_clusters",
    "legend_descriptive", "legend_rr", "legend_classic", "tag_low", "tag_mid", "tag_high",
    "tag_small", "tag_medium", "tag_large", "tag_good", "tag_some", "tag_improve", "tag_simple",
    "tag_complex", "tag_few", "tag_many", "tag_none", "tag_present", "tag_diff_small",
    "tag_slight", "tag_strong_pos", "tag_pos", "tag_weak", "tag_neg", "tag_strong_neg",
    "help_title", "help_modes", "help_download", "help_drop", "help_scale", "help_missing",
    "help_outputs", "help_read", "help_language", "status_canceling", "status_canceled",
    "status_batch_canceled", "status_clipboard_error", "status_saved", "status_save_failed",
    "status_analyzing_classic", "status_batch", "status_batch_mds", "close_busy", "operation",
    "export_operation", "classic_analysis", "template_save", "font_default"};
// Base layer of the split locales, 44 keys; Base45 locales add "font_default" to it in
// expectedLayers.
const Keys kBase44 = {
    "language", "choose_language", "template", "bundle", "copy", "report", "export_xlsx", "help",
    "figure_html", "references", "formula", "notes", "permute", "anonymise", "drop_excel",
    "drop_excel_prompt", "sample", "rr_back", "retarget", "prev_indicator", "next_indicator",
    "cancel", "result", "back", "proceed", "target_title", "target_message", "mode_detect_title",
    "busy_title", "mode_classic_desc", "mode_rr_desc", "mode_owm_desc", "guide_classic",
    "guide_rr", "guide_owm", "help_title", "help_modes", "help_download", "help_drop",
    "help_scale", "help_missing", "help_outputs", "help_read", "help_language"};
// The split locales carry these keys in three supplement layers, A, B and C, rather than in their
// base layer.
const Keys kSupplementA = {"saving",         "back_result",          "owm_analyse",
                           "exclude_dyad",   "exclude_member",       "classic_missing_safe",
                           "classic_missing_advanced", "copied",     "cannot_compute"};
const Keys kSupplementB = {
    "overall_level", "level_spread", "overall_discrepancy", "global_discrepancy",
    "group_dispersion", "relationship_differentiation", "optimal_dimension", "clusters",
    "isolated_members", "max_perception_gap", "tag_low", "tag_mid", "tag_high", "tag_small",
    "tag_medium", "tag_large", "tag_simple", "tag_complex", "tag_few", "tag_many", "tag_none",
    "tag_present", "tag_diff_small", "tag_slight", "tag_strong_pos", "tag_pos", "tag_weak",
    "tag_neg", "tag_strong_neg"};
const Keys kSupplementC = {
    "language_changed", "drop_hint", "missing", "valid_n", "input_n", "excluded", "pairs",
    "indicator", "page", "max_pd", "higher_level", "all_cell_spread", "bidirectional_gap",
    "closer_zero_ideal", "rms_xy", "normalized_guide", "peripherality_variation",
    "mds_dimensions", "clusters_2plus", "single_clusters", "legend_descriptive", "legend_rr",
    "legend_classic", "status_canceling", "status_canceled", "status_batch_canceled",
    "status_clipboard_error", "status_saved", "status_save_failed", "status_analyzing_classic",
    "status_batch", "status_batch_mds", "close_busy", "operation", "export_operation",
    "classic_analysis", "template_save"};
// Keys of the "workbookTerms" layer; these texts may contain no double quote.
const Keys kTerms = {"Settings", "Value",  "How",    "Member", "Indicator", "Focal", "Others",
                     "Important", "Rater", "Target", "Input",  "Note",      "Unused"};
// Keys of the "workbookPhrases" layer, under the same no-quote rule as the terms.
const Keys kPhrases = {"YellowCells", "DiagonalBlank", "Optional", "FivePoint", "OnlyNK"};

// Which base layer a locale has.
enum class Kind { Full, Base45, Base44 };

// Test parameter: a locale id and the layer shape its file must have.
struct LocaleCase {
  const char* id;
  Kind kind;
};

// Lets gtest print a parameter as its locale id in failure messages instead of as raw bytes.
void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.id; }

// 23 locales; each one instantiates both parameterised tests.
const LocaleCase kLocales[] = {
    {"en", Kind::Full},        {"ja", Kind::Full},      {"zh-Hans", Kind::Base45},
    {"zh-Hant", Kind::Base45}, {"es", Kind::Base44},    {"hi", Kind::Base45},
    {"ur", Kind::Base45},      {"ar", Kind::Base45},    {"pt", Kind::Base44},
    {"bn", Kind::Base45},      {"ru", Kind::Base44},    {"pa-Guru", Kind::Base45},
    {"id", Kind::Base44},      {"ms", Kind::Base44},    {"fa", Kind::Base45},
    {"tr", Kind::Base44},      {"vi", Kind::Base44},    {"mr", Kind::Base45},
    {"te", Kind::Base45},      {"ko", Kind::Base45},    {"ta", Kind::Base45},
    {"de", Kind::Base44},      {"fr", Kind::Base44}};

// Texts that may equal English because the word is the same in that language
// (font family names are names, not translations).
const std::set<std::pair<std::string, std::string>> kSameAsEnglish = {
    {"fr", "Important"},  // workbook term: "Important" is the French word
    {"de", "Optional"},   // workbook phrase: "optional" is the German word
};

// Builds the ordered list of layer names and their exact key sets. A Full locale gets overrides,
// base, workbookTerms and workbookPhrases. Any other locale gets overrides, a 44- or 45-key base,
// supplementA/B/C, and then the two workbook layers.
std::vector<std::pair<std::string, Keys>> expectedLayers(Kind kind) {
  std::vector<std::pair<std::string, Keys>> layers = {{"overrides", kOverrides}};
  if (kind == Kind::Full) {
    layers.emplace_back("base", kFull);
  } else {
    Keys base = kBase44;
    if (kind == Kind::Base45) base.push_back("font_default");
    layers.emplace_back("base", base);
    layers.emplace_back("supplementA", kSupplementA);
    layers.emplace_back("supplementB", kSupplementB);
    layers.emplace_back("supplementC", kSupplementC);
  }
  layers.emplace_back("workbookTerms", kTerms);
  layers.emplace_back("workbookPhrases", kPhrases);
  return layers;
}

// Returns a null document when the file is absent. Because exceptions are off, malformed JSON
// yields a discarded value. Neither result is an object, so the is_object assertions catch both
// cases.
json loadLocale(const std::string& id) {
  auto bytes = lx::translations::find("translations/" + id + ".json");
  if (!bytes) return json();
  return json::parse(bytes->begin(), bytes->end(), nullptr, false);
}

// Function-local static: the English file is parsed once and shared by every parameter instance.
const json& english() {
  static const json en = loadLocale("en");
  return en;
}

// Every "%" with the character after it, in order ("%s", "%d", ...).
std::vector<std::string> placeholders(const std::string& s) {
  // Taking two characters and then skipping the second makes "%%" one token rather than two. A
  // trailing "%" yields just "%" because substr clamps. "%s of %d" gives {"%s", "%d"}, and the
  // comparison is order-sensitive.
  std::vector<std::string> out;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i] == '%') out.push_back(s.substr(i, 2)), ++i;
  return out;
}

// Collects every non-overlapping match of re, left to right.
std::vector<std::string> allMatches(const std::string& s, const std::regex& re) {
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(s.begin(), s.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back(it->str());
  return out;
}

// Text up to the first space; with no space, find returns npos and the whole string is returned.
std::string firstWord(const std::string& s) { return s.substr(0, s.find(' ')); }

class TranslationFileTest : public ::testing::TestWithParam<LocaleCase> {};

// Structure check: each expected layer is an object; each expected key is a non-empty string with
// no leading whitespace; no layer holds extra keys; the document has no extra top-level members.
TEST_P(TranslationFileTest, HasExactlyTheLayersAndKeysOfItsLocale) {
  const std::string id = GetParam().id;
  const json doc = loadLocale(id);
  ASSERT_TRUE(doc.is_object()) << "translations/" << id << ".json missing or not a JSON object";

  const auto layers = expectedLayers(GetParam().kind);
  std::set<std::string> expectedMembers;
  for (const auto& [layer, keys] : layers) {
    expectedMembers.insert(layer);
    // An assertion rather than an expectation, because the key loop below indexes into the layer.
    ASSERT_TRUE(doc.contains(layer) && doc[layer].is_object()) << id << ": no object " << layer;
    const json& map = doc[layer];
    for (const auto& key : keys) {
      auto it = map.find(key);
      if (it == map.end()) {
        // Records the failure and continues, so every missing key of a layer is reported in one
        // run.
        ADD_FAILURE() << id << "." << layer << ": missing " << key;
        continue;
      }
      // Must stop here: get<std::string> on a non-string value would throw.
      ASSERT_TRUE(it->is_string()) << id << "." << layer << "." << key;
      const std::string text = it->get<std::string>();
      EXPECT_FALSE(text.empty()) << id << "." << layer << "." << key;
      // find_first_not_of returns 0 only when the first character is not whitespace; an empty text
      // gives npos and fails here too.
      EXPECT_EQ(text.find_first_not_of(" \t\r\n"), 0u) << id << "." << layer << "." << key;
    }
    const std::set<std::string> allowed(keys.begin(), keys.end());
    for (const auto& [key, value] : map.items())
      EXPECT_TRUE(allowed.count(key)) << id << "." << layer << ": unexpected key " << key;
    // With all keys present and none unexpected, the sizes can still differ only if the Keys list
    // itself repeats a name.
    EXPECT_EQ(map.size(), keys.size()) << id << "." << layer;
  }
  for (const auto& [member, value] : doc.items())
    EXPECT_TRUE(expectedMembers.count(member)) << id << ": unexpected member " << member;
}

// Content check of every text against its English counterpart: placeholders, leftover English, tag
// symbols, required markers in help and guide texts, and pinned English and Japanese strings.
TEST_P(TranslationFileTest, TextsAreTranslationsConsistentWithEnglish) {
  const std::string id = GetParam().id;
  const json doc = loadLocale(id);
  const json& en = english();
  ASSERT_TRUE(doc.is_object() && en.is_object());
  // Runs of two or more capitals or '|'; guide texts must contain the same runs, in the same
  // order, as English.
  const std::regex indexNames("[A-Z|]{2,}");

  for (const auto& [layer, keys] : expectedLayers(GetParam().kind)) {
    // Overrides compare with English overrides, everything else with the English base
    // layer, the workbook words with the English workbook words.
    const bool workbook = layer.rfind("workbook", 0) == 0;
    // Supplement layers have no English counterpart layer, because English is a Full locale, so
    // they and base are compared with the English base layer.
    const json& ref = (layer == "overrides" || workbook) ? en[layer] : en["base"];
    for (const auto& key : keys) {
      // Keys missing on either side are skipped here; the structure test already reports them.
      if (!doc[layer].contains(key) || !ref.contains(key)) continue;  // reported above
      const std::string text = doc[layer][key].get<std::string>();
      const std::string english = ref[key].get<std::string>();
      const std::string where = id + "." + layer + "." + key + " = \"" + text + "\"";

      if (workbook) {
        // The words go into cells and formula literals of the input workbook.
        EXPECT_EQ(text.find('"'), std::string::npos) << where;
      } else {
        EXPECT_EQ(placeholders(text), placeholders(english)) << where;
      }
      // A text identical to English fails, except for English itself, font_default and the pairs
      // listed in kSameAsEnglish.
      if (id != "en" && key != "font_default" && !kSameAsEnglish.count({id, key})) {
        EXPECT_NE(text, english) << where << " is still English";
      }
      if (key.rfind("tag_", 0) == 0) {
        // The leading symbol before the first space, e.g. "↓" in "↓ Strong −", must be kept
        // unchanged.
        EXPECT_EQ(firstWord(text), firstWord(english)) << where;
      }
      if (key == "help_title") {
        EXPECT_NE(text.find("Lunavex Analyzer"), std::string::npos) << where;
      }
      if (key.rfind("guide_", 0) == 0) {
        for (const char* n : {"①", "②", "③", "→"})
          EXPECT_NE(text.find(n), std::string::npos) << where << " lacks " << n;
        EXPECT_EQ(allMatches(text, indexNames), allMatches(english, indexNames)) << where;
      }
      if (key == "help_modes") {
        for (const char* m : {"CLASSIC", "Round-Robin", "One-With-Many"})
          EXPECT_NE(text.find(m), std::string::npos) << where << " lacks " << m;
      }
      if (key == "help_drop") {
        for (const char* m : {"Excel", "ZIP"})
          EXPECT_NE(text.find(m), std::string::npos) << where << " lacks " << m;
      }
    }
  }

  // The English and Japanese texts the page and the workbooks show verbatim.
  if (id == "en" || id == "ja") {
    // Pins exact texts for the two Full locales.
    const bool ja = id == "ja";
    EXPECT_EQ(doc["overrides"]["report"], ja ? "レポート" : "Report");
    EXPECT_EQ(doc["overrides"]["figure_html"], ja ? "図" : "Figure");
    EXPECT_EQ(doc["overrides"]["bundle"], ja ? "分析一式を保存" : "Save analysis bundle");
    EXPECT_EQ(doc["base"]["template"],
              ja ? "データ入力ファイルをダウンロード" : "Download input workbook");
    EXPECT_EQ(doc["base"]["help_title"], ja ? "Lunavex Analyzer 操作説明" : "Lunavex Analyzer — Quick guide");
    EXPECT_EQ(doc["base"]["tag_strong_neg"], ja ? "↓ 強い負" : "↓ Strong −");
    EXPECT_EQ(doc["workbookTerms"]["Rater"], ja ? "評定者" : "Rater");
    EXPECT_EQ(doc["workbookPhrases"]["OnlyNK"],
              ja ? "黄色の n×k セルだけ入力" : "enter only the yellow n×k cells");
    if (!ja) {
      EXPECT_EQ(doc["base"]["report"], "Detailed report");
    }
    // Each alias must equal its tag exactly, e.g. tag_good equals tag_small.
    for (auto [alias, tag] : {std::pair{"tag_good", "tag_small"}, std::pair{"tag_some", "tag_medium"},
                              std::pair{"tag_improve", "tag_large"}})
      EXPECT_EQ(doc["base"][alias], doc["base"][tag]) << id << "." << alias;
  }
}

// gtest parameter names may hold only letters, digits and underscores, so "zh-Hans" becomes
// "zh_Hans".
std::string paramName(const ::testing::TestParamInfo<LocaleCase>& info) {
  std::string name = info.param.id;
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(AllLocales, TranslationFileTest, ::testing::ValuesIn(kLocales), paramName);

}  // namespace
