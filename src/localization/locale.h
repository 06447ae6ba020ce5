// Locales, translations, the remembered interface language and the help text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"

namespace lx {

// Analysis mode: 0 CLASSIC, 1 Round-Robin, 2 One-With-Many.
enum class Mode : int { Classic = 0, RoundRobin = 1, OneWithMany = 2 };

// Any integer maps onto a Mode the way the page does: 0 and 1 as they are,
// everything else One-With-Many.
Mode modeFromInt(int v);
// "CLASSIC", "Round-Robin", "One-With-Many".
std::string modeShort(Mode m);
std::string modeDescription(Mode m);   // tr("mode_..._desc")
std::string modeReadingGuide(Mode m);  // tr("guide_...")
// English template file name: "LX-CLASSIC_input.xlsx", "LX-RR_input.xlsx", "LX-OWM_input.xlsx".
std::string modeTemplateName(Mode m);

struct LocaleInfo {
  std::string ID;
  std::string EnglishName;
  std::string NativeName;
  bool RTL = false;
};

// The 23 locales, in the page's and the export's order.
const std::vector<LocaleInfo>& localeTable();
const LocaleInfo* findLocale(std::string_view id);

LocaleInfo currentLocale();
std::string localeID();
bool setLocaleID(std::string_view id);

// Translation of `key` in the current locale (layers, aliases, English, key).
std::string tr(std::string_view key);
// The same lookup for a named locale, without touching the current locale.
std::string trFor(std::string_view locale, std::string_view key);
// `japanese` when the current locale is "ja", else `other`.
std::string jpOr(std::string_view japanese, std::string_view other);

std::string helpText();
std::string localizedHelpText();
std::string legacyJapaneseHelpText();

// English rendering of Japanese technical messages (unchanged under "ja").
std::string localizedTechnicalError(std::string_view text);

// Settings file: "<config dir>/Lunavex Analyzer/settings.json", or empty.
std::string settingsPath();
std::string loadLocalePreference();
Status saveLocalePreference(std::string_view id);

// Translation data. Each locale has one JSON file with the layers "overrides",
// "base", "supplementA", "supplementB", "supplementC" (maps key -> text) and the
// workbook words "workbookTerms" and "workbookPhrases".
struct workbookTerms {
  std::string Settings, Value, How, Member, Indicator, Focal, Others, Important, Rater,
      Target, Input, Note, Unused;
};
struct workbookPhrases {
  std::string YellowCells, DiagonalBlank, Optional, FivePoint, OnlyNK;
};
// The locale's words; false when the locale has none (callers then use "en").
bool workbookTermsFor(std::string_view locale, workbookTerms& terms, workbookPhrases& phrases);

}  // namespace lx
