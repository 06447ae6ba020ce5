/*
 * Holds the current interface locale behind a reader-writer lock and resolves translation keys
 * against per-locale JSON tables. The tables are parsed once, on first lookup, for every locale in
 * localeTable. trFor searches the locale's layers in order, then a few alias keys, then English's
 * base layer, and finally returns the key itself. The workbook words come from the same tables,
 * with English filling empty fields. The mode helpers map the analysis mode to names, translated
 * texts and template file names.
 */
#include "localization/locale.h"

#include <array>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <shared_mutex>

namespace lx::translations {
// Supplies the bundled file bytes for a path; no value means no such file.
std::optional<std::string_view> find(std::string_view name);
}

namespace lx {
namespace {

// ---- Current locale -------------------------------------------------------

std::shared_mutex& localeMutex() {
  // Guards currentID: readers take it shared, and setLocaleID takes it exclusive.
  static std::shared_mutex m;
  return m;
}
// Always an ID of the table; "en" at start.
std::string& currentID() {
  static std::string id = "en";
  return id;
}

// ---- Translation tables ---------------------------------------------------

using TextMap = std::map<std::string, std::string, std::less<>>;

// The order here is the lookup order in trFor: overrides win over base, and base wins over the
// supplements.
constexpr std::array<const char*, 5> kLayerNames = {"overrides", "base", "supplementA",
                                                    "supplementB", "supplementC"};

struct LocaleTables {
  // One map per layer, in lookup order; absent when the locale's file lacks it.
  std::array<std::optional<TextMap>, 5> layers;
  std::optional<TextMap> terms;
  std::optional<TextMap> phrases;
};

std::optional<TextMap> readTextMap(const nlohmann::json& doc, const char* member) {
  auto it = doc.find(member);
  // A missing or non-object member yields no map, and non-string values are dropped.
  if (it == doc.end() || !it->is_object()) return std::nullopt;
  TextMap out;
  for (const auto& [key, value] : it->items())
    if (value.is_string()) out.emplace(key, value.get<std::string>());
  return out;
}

LocaleTables parseLocaleFile(const std::string& id) {
  LocaleTables t;
  // Example: locale ja reads translations/ja.json.
  auto bytes = translations::find("translations/" + id + ".json");
  if (!bytes) return t;
  // A file that does not parse counts as missing: tr then falls back to English.
  nlohmann::json doc = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return t;
  for (std::size_t i = 0; i < kLayerNames.size(); ++i) t.layers[i] = readTextMap(doc, kLayerNames[i]);
  t.terms = readTextMap(doc, "workbookTerms");
  t.phrases = readTextMap(doc, "workbookPhrases");
  return t;
}

// All locales' tables, parsed once on first use and read-only afterwards.
const std::map<std::string, LocaleTables, std::less<>>& allTables() {
  // Function-local static: built once, thread-safe under C++11 initialization, for all 23 locales.
  static const auto tables = [] {
    std::map<std::string, LocaleTables, std::less<>> m;
    for (const auto& loc : localeTable()) m.emplace(loc.ID, parseLocaleFile(loc.ID));
    return m;
  }();
  return tables;
}

const LocaleTables* tablesFor(std::string_view locale) {
  const auto& all = allTables();
  auto it = all.find(locale);
  return it == all.end() ? nullptr : &it->second;
}

const std::string* lookup(const std::optional<TextMap>& map, std::string_view key) {
  if (!map) return nullptr;
  auto it = map->find(key);
  return it == map->end() ? nullptr : &it->second;
}

}  // namespace

// ---- Modes ----------------------------------------------------------------

Mode modeFromInt(int v) {
  // Example: 2, -1 and 7 all map to OneWithMany.
  if (v == 0) return Mode::Classic;
  if (v == 1) return Mode::RoundRobin;
  return Mode::OneWithMany;
}

std::string modeShort(Mode m) {
  // Switching on the integer sends any value outside 0 and 1 to the default case.
  switch (static_cast<int>(m)) {
    case 0: return "CLASSIC";
    case 1: return "Round-Robin";
    default: return "One-With-Many";
  }
}

std::string modeDescription(Mode m) {
  switch (static_cast<int>(m)) {
    case 0: return tr("mode_classic_desc");
    case 1: return tr("mode_rr_desc");
    default: return tr("mode_owm_desc");
  }
}

std::string modeReadingGuide(Mode m) {
  // Here the default is CLASSIC, so only 1 and 2 select the other guides.
  switch (static_cast<int>(m)) {
    case 1: return tr("guide_rr");
    case 2: return tr("guide_owm");
    default: return tr("guide_classic");
  }
}

std::string modeTemplateName(Mode m) {
  switch (static_cast<int>(m)) {
    case 1: return "LX-RR_input.xlsx";
    case 2: return "LX-OWM_input.xlsx";
    default: return "LX-CLASSIC_input.xlsx";
  }
}

// ---- Locale table and current locale --------------------------------------

const std::vector<LocaleInfo>& localeTable() {
  // The first entry, en, is the fallback that currentLocale returns; ur, ar and fa are
  // right-to-left.
  static const std::vector<LocaleInfo> table = {
      {"en", "English", "English", false},
      {"ja", "Japanese", "日本語", false},
      {"zh-Hans", "Chinese (Simplified)", "简体中文", false},
      {"zh-Hant", "Chinese (Traditional)", "繁體中文", false},
      {"es", "Spanish", "Español", false},
      {"hi", "Hindi", "हिन्दी", false},
      {"ur", "Urdu", "اردو", true},
      {"ar", "Arabic", "العربية", true},
      {"pt", "Portuguese", "Português", false},
      {"bn", "Bengali", "বাংলা", false},
      {"ru", "Russian", "Русский", false},
      {"pa-Guru", "Punjabi", "ਪੰਜਾਬੀ", false},
      {"id", "Indonesian", "Bahasa Indonesia", false},
      {"ms", "Malay", "Bahasa Melayu", false},
      {"fa", "Persian", "فارسی", true},
      {"tr", "Turkish", "Türkçe", false},
      {"vi", "Vietnamese", "Tiếng Việt", false},
      {"mr", "Marathi", "मराठी", false},
      {"te", "Telugu", "తెలుగు", false},
      {"ko", "Korean", "한국어", false},
      {"ta", "Tamil", "தமிழ்", false},
      {"de", "German", "Deutsch", false},
      {"fr", "French", "Français", false},
  };
  return table;
}

const LocaleInfo* findLocale(std::string_view id) {
  for (const auto& loc : localeTable())
    if (loc.ID == id) return &loc;
  return nullptr;
}

std::string localeID() {
  // Returns a copy, so the string stays valid after the lock is released.
  std::shared_lock lock(localeMutex());
  return currentID();
}

LocaleInfo currentLocale() {
  const LocaleInfo* loc = findLocale(localeID());
  return loc ? *loc : localeTable().front();
}

bool setLocaleID(std::string_view id) {
  // Unknown IDs are rejected before locking and leave the current locale unchanged.
  if (!findLocale(id)) return false;
  std::unique_lock lock(localeMutex());
  currentID() = std::string(id);
  return true;
}

// ---- Translation lookup ---------------------------------------------------

std::string trFor(std::string_view locale, std::string_view key) {
  if (const LocaleTables* t = tablesFor(locale)) {
    // An empty string in a layer counts as absent, so the next layer is tried.
    for (const auto& layer : t->layers)
      if (const std::string* text = lookup(layer, key); text && !text->empty()) return *text;
  }
  // Aliases re-run the whole lookup under another key in the same locale; example: tag_good
  // without an entry resolves as tag_small.
  if (key == "tag_good") return trFor(locale, "tag_small");
  if (key == "tag_some") return trFor(locale, "tag_medium");
  if (key == "tag_improve") return trFor(locale, "tag_large");
  // English is consulted only in its base layer, and an empty English text is returned as is.
  if (const LocaleTables* en = tablesFor("en"))
    if (const std::string* text = lookup(en->layers[1], key)) return *text;
  // As a last resort the key itself is returned, so a missing translation still shows text.
  return std::string(key);
}

std::string tr(std::string_view key) { return trFor(localeID(), key); }

std::string jpOr(std::string_view japanese, std::string_view other) {
  // Reads the current locale once per call.
  return std::string(localeID() == "ja" ? japanese : other);
}

// ---- Workbook words -------------------------------------------------------

bool workbookTermsFor(std::string_view locale, workbookTerms& terms, workbookPhrases& phrases) {
  const LocaleTables* t = tablesFor(locale);
  // Needs both maps; on false, terms and phrases are left untouched.
  if (!t || !t->terms || !t->phrases) return false;
  const LocaleTables* en = tablesFor("en");
  // A field the locale leaves empty takes the English word, so no cell goes blank.
  auto pick = [&](const std::optional<TextMap>& own, const std::optional<TextMap> LocaleTables::*enMap,
                  const char* field) {
    if (const std::string* s = lookup(own, field); s && !s->empty()) return *s;
    // An English entry is taken even when empty; when English lacks it, the field becomes an empty
    // string.
    if (en)
      if (const std::string* s = lookup(en->*enMap, field)) return *s;
    return std::string();
  };
  // The pointer-to-member picks the English map of the same kind as the locale's own.
  auto term = [&](const char* f) { return pick(t->terms, &LocaleTables::terms, f); };
  auto phrase = [&](const char* f) { return pick(t->phrases, &LocaleTables::phrases, f); };
  // Aggregate initialization fills fields in declaration order, so this list must follow the
  // struct's member order.
  terms = workbookTerms{term("Settings"), term("Value"),     term("How"),   term("Member"),
                        term("Indicator"), term("Focal"),    term("Others"), term("Important"),
                        term("Rater"),    term("Target"),    term("Input"), term("Note"),
                        term("Unused")};
  phrases = workbookPhrases{phrase("YellowCells"), phrase("DiagonalBlank"), phrase("Optional"),
                            phrase("FivePoint"), phrase("OnlyNK")};
  return true;
}

}  // namespace lx
