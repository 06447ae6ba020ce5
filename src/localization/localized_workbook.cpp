/*
 * Builds a locale's downloadable input workbook by unpacking the embedded English template,
 * rewriting each worksheet part and repacking it. localizedTemplateBytes drives the path:
 * readTemplateEntries reads every zip entry, localizeSheetXML rewrites each worksheet XML entry,
 * and all entries, changed or not, go to buildZip. localizeSheetXML first substitutes default
 * names across the whole part, then builds a map of cell references to new texts, which patchCells
 * applies one at a time through patchCellValue. The XML is edited as plain text with small
 * scanners (startTagAt, tagEnd, attribute, closingTag) rather than parsed, so everything outside
 * the replaced text keeps the template's bytes. Inserted text always passes through xmlEsc first.
 */
#include "localization/localized_workbook.h"

#include <zip.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "common/zip_util.h"

namespace lx::templates {
// Generated at build time from assets/*.xlsx (cmake/Embed.cmake).
std::optional<std::string_view> find(std::string_view name);
}  // namespace lx::templates

namespace lx {

namespace {

// Matches every worksheet part such as "sheet1.xml" or "sheet12.xml", but not the relationship
// files under "xl/worksheets/_rels/".
constexpr std::string_view kSheetPrefix = "xl/worksheets/sheet";
constexpr std::string_view kSheet1 = "xl/worksheets/sheet1.xml";
constexpr std::string_view kSheet2 = "xl/worksheets/sheet2.xml";
constexpr std::string_view kSheet3 = "xl/worksheets/sheet3.xml";
// Joins two terms with spaced arrows, for example the rater and target terms.
constexpr const char* kArrow = " \u2192 ";

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  std::string out;
  size_t at = 0;
  // The scan resumes after each match, so replacement text is never scanned again; replacing
  // "Member " with a text that itself contains "Member " cannot loop.
  for (size_t hit; (hit = s.find(from, at)) != std::string::npos; at = hit + from.size()) {
    out.append(s, at, hit - at);
    out.append(to);
  }
  // With no match `at` is still 0 and `s` stays untouched without a copy; a match at position 0
  // moves `at` past it, so it never reaches this early return.
  if (at == 0) return;
  out.append(s, at, std::string::npos);
  s = std::move(out);
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// True when an element named `local` (optionally prefixed "x:") starts at `at`
// (which points at '<'); `nameEnd` receives the position after the name.
bool startTagAt(std::string_view x, size_t at, std::string_view local, size_t& nameEnd) {
  size_t p = at + 1;
  // An "x:" prefix is skipped once, so prefixed spreadsheet tags match like plain ones.
  if (x.compare(p, 2, "x:") == 0) p += 2;
  if (x.compare(p, local.size(), local) != 0) return false;
  p += local.size();
  // A name that runs to the end of the text is not a complete tag.
  if (p >= x.size()) return false;
  const char c = x[p];
  // The name must be followed by a space, '>' or '/', so `local` "c" does not match "<col" or
  // "<cfRule".
  if (!(isSpace(c) || c == '>' || c == '/')) return false;
  nameEnd = p;
  return true;
}

// The position of the '>' ending the tag whose attributes start at `p` (quoted
// values may hold '>'), or npos.
size_t tagEnd(std::string_view x, size_t p) {
  // Holds the opening quote while inside a value; only that same character closes it, so in 'a"b'
  // the double quote is part of the value.
  char quote = 0;
  for (; p < x.size(); ++p) {
    const char c = x[p];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return p;
    }
  }
  return std::string_view::npos;
}

// The value of attribute `name` (exact, unprefixed) in the attribute text.
std::optional<std::string_view> attribute(std::string_view attrs, std::string_view name) {
  // Walks name="value" pairs left to right, skipping spaces and the '/' of a self-closing tag.
  // Example: for ` r="B3" s="2"/`, name "r" gives "B3", and name "s" gives "2" after stepping past
  // B3's closing quote.
  size_t p = 0;
  while (p < attrs.size()) {
    while (p < attrs.size() && (isSpace(attrs[p]) || attrs[p] == '/')) ++p;
    const size_t nameStart = p;
    while (p < attrs.size() && attrs[p] != '=' && !isSpace(attrs[p])) ++p;
    const std::string_view n = attrs.substr(nameStart, p - nameStart);
    while (p < attrs.size() && isSpace(attrs[p])) ++p;
    // An attribute without '=' or with an unquoted value ends the search with nullopt, even if the
    // wanted attribute comes later.
    if (p >= attrs.size() || attrs[p] != '=') return std::nullopt;
    ++p;
    while (p < attrs.size() && isSpace(attrs[p])) ++p;
    if (p >= attrs.size() || (attrs[p] != '"' && attrs[p] != '\'')) return std::nullopt;
    const char q = attrs[p++];
    const size_t valueEnd = attrs.find(q, p);
    if (valueEnd == std::string_view::npos) return std::nullopt;
    // The comparison is exact, so a prefixed name such as "xr:r" never counts as "r".
    if (n == name) return attrs.substr(p, valueEnd - p);
    p = valueEnd + 1;
  }
  return std::nullopt;
}

// The first closing tag of element `local` (plain or "x:") at or after `from`:
// its start and its end (after '>').
std::optional<std::pair<size_t, size_t>> closingTag(std::string_view x, size_t from,
                                                    std::string_view local) {
  // Each candidate starts with "</"; the next search starts two bytes on, past this one's "</".
  for (size_t at = x.find("</", from); at != std::string_view::npos; at = x.find("</", at + 2)) {
    size_t p = at + 2;
    if (x.compare(p, 2, "x:") == 0) p += 2;
    if (x.compare(p, local.size(), local) != 0) continue;
    p += local.size();
    while (p < x.size() && isSpace(x[p])) ++p;
    // Spaces before '>' are accepted; "</cx>" is rejected because 'x' follows the name where only
    // spaces or '>' may.
    if (p < x.size() && x[p] == '>') return std::make_pair(at, p + 1);
  }
  return std::nullopt;
}

// Replaces the text of the first `local` element inside content [from, to) of
// `s`; false when the content has no such element.
bool replaceElementText(std::string& s, size_t from, size_t to, std::string_view local,
                        const std::string& value) {
  // Only '<' positions before `to` are looked at, so an element belonging to a following cell is
  // never touched.
  for (size_t at = s.find('<', from); at != std::string::npos && at < to;
       at = s.find('<', at + 1)) {
    size_t nameEnd;
    if (!startTagAt(s, at, local, nameEnd)) continue;
    const size_t end = tagEnd(s, nameEnd);
    // A start tag that does not end inside the content makes the whole call fail instead of
    // searching further.
    if (end == std::string::npos || end >= to) return false;
    if (s[end - 1] == '/') {
      // <v/>: an empty element becomes one holding the value.
      const std::string name = s.substr(at + 1, nameEnd - at - 1);
      // The name keeps any prefix (for example "x:v"), so the written closing tag matches the
      // opening one.
      std::string open = s.substr(at, end - 1 - at);
      while (!open.empty() && isSpace(open.back())) open.pop_back();
      s.replace(at, end + 1 - at, open + ">" + value + "</" + name + ">");
      return true;
    }
    auto close = closingTag(s, end + 1, local);
    // The closing tag must start inside the content; one found beyond `to` lies outside the cell.
    if (!close || close->first > to) return false;
    s.replace(end + 1, close->first - end - 1, value);
    return true;
  }
  return false;
}

// Decodes one UTF-8 character at `p`; width 1 with nullopt for an invalid byte
// (overlong forms, surrogates, values above U+10FFFF and truncated sequences).
std::optional<uint32_t> decodeUtf8(std::string_view s, size_t p, size_t& width) {
  // Reads byte i of the sequence as unsigned so the range comparisons below work where char is
  // signed.
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[p + i]); };
  width = 1;
  const unsigned char c = b(0);
  if (c < 0x80) return c;
  size_t n;
  uint32_t cp, min;
  // The lead byte fixes the length, the payload bits and the smallest code point that length may
  // carry; 0x80–0xC1 and 0xF5–0xFF as lead bytes fall to the nullopt branch. Example: 0xE3 gives
  // n=3, cp=3, min=0x800.
  if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F, min = 0x80;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F, min = 0x800;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07, min = 0x10000;
  else return std::nullopt;
  // A sequence cut off by the end of the text counts as one invalid byte.
  if (p + n > s.size()) return std::nullopt;
  for (size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b(i) & 0x3F);
  }
  // Examples: E0 80 80 decodes to 0, below min 0x800, so it is overlong; ED A0 80 gives 0xD800, a
  // surrogate; F4 90 80 80 gives 0x110000, above the limit.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  width = n;
  return cp;
}

// The characters XML 1.0 allows: tab, LF and CR, but no other C0 control, no surrogate, and
// neither U+FFFE nor U+FFFF.
bool xmlAllowed(uint32_t cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
         (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

struct LocaleWords {
  workbookTerms terms;
  workbookPhrases phrases;
};

LocaleWords wordsFor(std::string_view locale) {
  LocaleWords w;
  // A locale with no workbook words takes the English terms and phrases, so the labels come from
  // one language rather than a mix.
  if (!workbookTermsFor(locale, w.terms, w.phrases)) workbookTermsFor("en", w.terms, w.phrases);
  return w;
}

using CellMap = std::map<std::string, std::string>;

// Cell texts for the settings sheet (sheet1) of each mode: the scale help in A2 through G2, the
// heading row A3/B3, then per mode a title in A1 ending in the locale's file code, parameter
// labels in column A and explanations in column E (Classic) or J. Every reference must exist as a
// cell with a v or t element in the template, or patchCells fails for the whole sheet.
CellMap settingsPatch(Mode mode, const workbookTerms& t, const workbookPhrases& p,
                      const std::string& code, const std::string& helpScale,
                      const std::string& helpMissing) {
  CellMap m;
  // Each of the seven cells A2–G2 receives the same scale help text.
  for (const char* c : {"A2", "B2", "C2", "D2", "E2", "F2", "G2"}) m[c] = helpScale;
  m["A3"] = t.Settings;
  m["B3"] = t.Value;
  const std::string rater = t.Rater + kArrow + t.Target;
  const std::string bounds = "L/U \u2194 " + t.Indicator + " (" + p.Optional + ")";
  switch (mode) {
    case Mode::Classic:
      m["A1"] = "Lunavex CLASSIC \u2014 " + code;
      m["D3"] = t.How;
      m["A4"] = "n (3\u201360)";
      m["A5"] = "L";
      m["A6"] = "U";
      m["A7"] = "#";
      m["E4"] = "n / L / U";
      m["E5"] = "# / " + t.Member;
      m["E6"] = "Reciprocal Ratings \u2192 " + p.YellowCells;
      m["B7"] = t.Member;
      m["E7"] = rater;
      m["E8"] = p.DiagonalBlank;
      m["D9"] = t.Important;
      m["E9"] = p.FivePoint + ": L=1 / U=5";
      m["E10"] = helpMissing;
      break;
    case Mode::RoundRobin:
      m["A1"] = "Lunavex Round-Robin \u2014 " + code;
      m["I3"] = t.How;
      m["A4"] = "n (3\u201360)";
      m["A5"] = "k (1\u201312)";
      m["A6"] = "L";
      m["A7"] = "U";
      m["A8"] = "#";
      m["B8"] = t.Member;
      m["D8"] = "#";
      m["E8"] = t.Indicator;
      m["F8"] = "L";
      m["G8"] = "U";
      m["I9"] = t.Important;
      m["J4"] = "n / k / L / U";
      m["J5"] = "# / " + t.Member + " / " + t.Indicator;
      m["J6"] = t.Indicator + " 1\u202612 \u2192 " + p.YellowCells;
      m["J7"] = rater;
      m["J8"] = p.DiagonalBlank;
      m["J9"] = bounds;
      m["J10"] = "k=1 \u2192 " + t.Indicator + " 1";
      m["J11"] = helpMissing;
      break;
    case Mode::OneWithMany:
      m["A1"] = "Lunavex LX-OWM \u2014 " + code;
      m["I3"] = t.How;
      m["A4"] = "n";
      m["A5"] = "k";
      m["A6"] = "L";
      m["A7"] = "#";
      m["D4"] = t.Focal;
      m["E4"] = t.Focal;
      m["D5"] = t.Others;
      m["E5"] = t.Others;
      m["D6"] = "U";
      m["B7"] = t.Member;
      m["D7"] = "#";
      m["E7"] = t.Indicator;
      m["F7"] = "L";
      m["G7"] = "U";
      m["I8"] = t.Important;
      m["J4"] = "n / k / L / U";
      m["J5"] = "# / " + t.Member + " / " + t.Indicator;
      m["J6"] = t.Focal + " / " + t.Others + kArrow + p.YellowCells;
      m["J7"] = helpMissing;
      m["J8"] = bounds;
      break;
  }
  return m;
}

// ---- zip plumbing

Error zipError(const std::string& what, zip_error_t* err) {
  // Appends libzip's message for the recorded error to the given context, such as the asset or
  // entry name.
  return Error(what + ": " + zip_error_strerror(err));
}

// Discarding closes a read-only archive without writing anything; the early error returns below
// rely on this to free the archive and its source.
struct ArchiveCloser {
  void operator()(zip_t* za) const { zip_discard(za); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveCloser>;


// The entries of an embedded template with their names, contents, compression and
// comments, in the template's order.
Result<std::vector<ZipEntry>> readTemplateEntries(std::string_view bytes,
                                                       const std::string& assetName) {
  zip_error_t err;
  zip_error_init(&err);
  // Freep 0: the source borrows `bytes` without copying or freeing them, so they must outlive the
  // archive, which is closed before this function returns.
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
  if (!src) {
    Error e = zipError(assetName, &err);
    zip_error_fini(&err);
    return e;
  }
  // On success the archive owns `src`; on failure ownership stays here, hence the explicit free
  // below.
  ArchivePtr za(zip_open_from_source(src, ZIP_RDONLY, &err));
  if (!za) {
    zip_source_free(src);
    Error e = zipError(assetName, &err);
    zip_error_fini(&err);
    return e;
  }
  // `err` is only needed for creating and opening; later failures are read from the archive's or
  // file's own error state.
  zip_error_fini(&err);

  std::vector<ZipEntry> entries;
  const zip_int64_t count = zip_get_num_entries(za.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto idx = static_cast<zip_uint64_t>(i);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za.get(), idx, ZIP_FL_ENC_RAW, &st) < 0)
      return zipError(assetName, zip_get_error(za.get()));
    ZipEntry e;
    e.name = st.name ? st.name : "";
    // True only when the method is known and is STORE, so an entry kept uncompressed in the
    // template can be written the same way again.
    e.stored = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_STORE;
    zip_uint32_t commentLen = 0;
    // The comment is copied with its reported length.
    if (const char* c = zip_file_get_comment(za.get(), idx, &commentLen, ZIP_FL_ENC_RAW))
      e.comment.assign(c, commentLen);

    // Flags 0 open the entry for reading its uncompressed contents.
    zip_file_t* f = zip_fopen_index(za.get(), idx, 0);
    if (!f) return zipError(e.name, zip_get_error(za.get()));
    char buf[4096];
    for (;;) {
      // Reads the whole entry in 4 KiB pieces until zip_fread returns 0; a negative count closes
      // the file and returns an error named after the entry.
      const zip_int64_t n = zip_fread(f, buf, sizeof buf);
      if (n < 0) {
        Error er = zipError(e.name, zip_file_get_error(f));
        zip_fclose(f);
        return er;
      }
      if (n == 0) break;
      e.data.append(buf, static_cast<size_t>(n));
    }
    zip_fclose(f);
    entries.push_back(std::move(e));
  }
  return entries;
}

}  // namespace

// Walks the text by UTF-8 characters. Examples: "a<b" gives "a&lt;b"; a lone byte 0xFF becomes
// U+FFFD and advances one byte; the valid character U+0001 also becomes U+FFFD because XML does
// not allow it.
std::string xmlEsc(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t p = 0; p < text.size();) {
    size_t width;
    const std::optional<uint32_t> cp = decodeUtf8(text, p, width);
    if (!cp || !xmlAllowed(*cp)) {
      out += "\xEF\xBF\xBD";
    } else {
      switch (*cp) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        // Numeric references for both quotes are valid in text and in attribute values alike.
        case '"': out += "&#34;"; break;
        case '\'': out += "&#39;"; break;
        // Tab, LF and CR go out as references so they survive as written where XML would normalize
        // literal whitespace.
        case '\t': out += "&#x9;"; break;
        case '\n': out += "&#xA;"; break;
        case '\r': out += "&#xD;"; break;
        default: out.append(text.substr(p, width));
      }
    }
    p += width;
  }
  return out;
}

// Built once; keys are exact and case-sensitive, so "ja" gives "JP" and "zh-Hans" gives "CN", but
// "ja-JP" gives "EN".
std::string localeFileCode(std::string_view localeID) {
  static const std::map<std::string_view, std::string_view> codes = {
      {"en", "EN"}, {"ja", "JP"}, {"zh-Hans", "CN"}, {"zh-Hant", "TW"}, {"es", "ES"},
      {"hi", "HI"}, {"ur", "UR"}, {"ar", "AR"},      {"pt", "PT"},      {"bn", "BN"},
      {"ru", "RU"}, {"pa-Guru", "PA"}, {"id", "ID"}, {"ms", "MS"},      {"fa", "FA"},
      {"tr", "TR"}, {"vi", "VI"}, {"mr", "MR"},      {"te", "TE"},      {"ko", "KO"},
      {"ta", "TA"}, {"de", "DE"}, {"fr", "FR"}};
  auto it = codes.find(localeID);
  return std::string(it == codes.end() ? "EN" : it->second);
}

std::string localizedTemplateName(std::string_view localeID, Mode mode) {
  // For example "ja" gives "JP_" followed by the mode's template name.
  return localeFileCode(localeID) + "_" + modeTemplateName(mode);
}

std::string englishTemplateAssetName(Mode mode) {
  std::string name = modeTemplateName(mode);
  constexpr std::string_view ext = ".xlsx";
  // One trailing ".xlsx" is removed before the suffix, e.g. "LX-OWM_input.xlsx" becomes
  // "assets/LX-OWM_input_en.xlsx"; a name without it only gains the suffix.
  if (name.size() >= ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
    name.resize(name.size() - ext.size());
  return "assets/" + name + "_en.xlsx";
}

Result<std::string> patchCellValue(std::string_view xml, std::string_view ref,
                                   std::string_view value) {
  const std::string r(ref);
  // Looks at every '<' for a c start tag and stops at the first whose r attribute equals `ref`;
  // cells with no r, an unreadable attribute list or another reference are skipped.
  for (size_t at = xml.find('<'); at != std::string_view::npos; at = xml.find('<', at + 1)) {
    size_t nameEnd;
    if (!startTagAt(xml, at, "c", nameEnd)) continue;
    const size_t end = tagEnd(xml, nameEnd);
    // An unterminated tag ends the search, which then reports the cell as not found.
    if (end == std::string_view::npos) break;
    const std::string_view attrs = xml.substr(nameEnd, end - nameEnd);
    const auto rAttr = attribute(attrs, "r");
    if (!rAttr || *rAttr != ref) continue;

    const Error noNode("cell " + r + " has no replaceable string/value node");
    // A self-closing cell holds nothing to replace (and must not be mistaken for
    // one that runs up to a later cell's closing tag).
    if (xml[end - 1] == '/') return noNode;
    auto close = closingTag(xml, end + 1, "c");
    if (!close) return noNode;

    // The copy is made only once the cell is found; `xml` itself is never changed.
    std::string out(xml);
    const std::string v = xmlEsc(value);
    // A v element anywhere in the cell's content wins over a t element, even when the t comes
    // first.
    if (replaceElementText(out, end + 1, close->first, "v", v)) return out;
    if (replaceElementText(out, end + 1, close->first, "t", v)) return out;
    return noNode;
  }
  return Error("cell " + r + " not found");
}

Result<std::string> patchCells(std::string_view xml, const std::map<std::string, std::string>& cells) {
  std::string cur(xml);
  // Map order is lexicographic, so "A10" is patched before "A2"; each patch works on the previous
  // result, and the first failure returns its error and drops the earlier patches.
  for (const auto& [ref, value] : cells) {
    Result<std::string> next = patchCellValue(cur, ref, value);
    if (!next) return next.error();
    cur = std::move(next).value();
  }
  return cur;
}

Result<std::string> localizeSheetXML(std::string_view part, std::string_view xml,
                                     std::string_view localeID, Mode mode) {
  const LocaleWords w = wordsFor(localeID);
  const workbookTerms& t = w.terms;
  const workbookPhrases& p = w.phrases;
  // Help texts are looked up with the given locale identifier.
  const std::string helpScale = trFor(localeID, "help_scale");
  const std::string helpMissing = trFor(localeID, "help_missing");

  std::string x(xml);
  const bool isSheet = part.substr(0, kSheetPrefix.size()) == kSheetPrefix;
  // The trailing space limits the replacement to numbered default names, e.g. "Member 12" becomes
  // the member term followed by " 12"; it covers the whole part, so any other text containing the
  // phrase changes too. The inserted term is escaped because it goes into raw XML.
  if (mode == Mode::OneWithMany && (part == kSheet2 || part == kSheet3)) {
    replaceAll(x, "Member ", xmlEsc(t.Member) + " ");
    replaceAll(x, "Indicator ", xmlEsc(t.Indicator) + " ");
  } else if (mode == Mode::RoundRobin && isSheet && part != kSheet1) {
    replaceAll(x, "Indicator ", xmlEsc(t.Indicator) + " ");
    replaceAll(x, "Unused", xmlEsc(t.Unused));
  }

  // A sheet matching none of the branches below gets no cell patches.
  CellMap cells;
  const std::string rater = t.Rater + kArrow + t.Target;
  if (part == kSheet1 && (mode == Mode::Classic || mode == Mode::RoundRobin ||
                          mode == Mode::OneWithMany)) {
    cells = settingsPatch(mode, t, p, localeFileCode(localeID), helpScale, helpMissing);
  } else if (mode == Mode::Classic && part == kSheet2) {
    cells["A1"] = rater;
  } else if (mode == Mode::OneWithMany && (part == kSheet2 || part == kSheet3)) {
    cells["A1"] = t.Member;
    cells["A83"] = t.Input;
    cells["B83"] = part == kSheet2 ? t.Focal + kArrow + t.Others + " (X)"
                                   : t.Others + kArrow + t.Focal + " (Y)";
    cells["A84"] = t.Note;
    cells["B84"] = p.OnlyNK;
  } else if (mode == Mode::RoundRobin && isSheet) {
    cells["A1"] = rater;
    cells["A2"] = rater;
  }
  // Without patches only the name replacements, if any, are returned.
  if (cells.empty()) return x;
  return patchCells(x, cells);
}

Result<std::string> localizedTemplateBytes(Mode mode, std::string_view localeID) {
  {
    workbookTerms t;
    workbookPhrases p;
    // A locale without workbook words is replaced by "en" before anything else, so the file code,
    // help texts and terms all come out English; the terms read here are only used for this test.
    if (!workbookTermsFor(localeID, t, p)) localeID = "en";
  }
  const std::string asset = englishTemplateAssetName(mode);
  // Looks up the English template of the mode by its asset name among the embedded files.
  const std::optional<std::string_view> bytes = templates::find(asset);
  if (!bytes) return Error("embedded template " + asset + " not found");

  Result<std::vector<ZipEntry>> entries = readTemplateEntries(*bytes, asset);
  if (!entries) return entries.error();
  for (ZipEntry& e : *entries) {
    constexpr std::string_view ext = ".xml";
    // Only worksheet parts (the sheet prefix plus ".xml") are rewritten; every other entry is kept
    // unchanged.
    const bool sheet = e.name.compare(0, kSheetPrefix.size(), kSheetPrefix) == 0 &&
                       e.name.size() >= ext.size() &&
                       e.name.compare(e.name.size() - ext.size(), ext.size(), ext) == 0;
    if (!sheet) continue;
    Result<std::string> x = localizeSheetXML(e.name, e.data, localeID, mode);
    // The error is prefixed with the entry name, for example "xl/worksheets/sheet1.xml: cell A1
    // not found".
    if (!x) return Error::wrap(e.name + ": ", x.error());
    e.data = std::move(x).value();
  }

  // The templates carry zero entry times, as every archive this system writes does;
  // the sheets are repetitive XML built afresh for every download, so the fastest
  // deflate level serves best.
  return buildZip(*entries, 1);
}

}  // namespace lx
