// Writes the three English input workbook templates (CLASSIC, Round-Robin,
// One-With-Many) into the folder given as the only argument:
//   make_templates <folder>
// The output is deterministic: the same bytes on every run (entries in a fixed
// order, deflated, with zero DOS times). The program's localized downloads are
// built from these files, so every cell that localization rewrites is written as
// a string cell with a separate closing tag (t="str" with <v>, or an inline
// string), and the default names inside formulas are written as "Indicator <j>",
// "Member <i>" and "Unused".

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/atomic_file.h"
#include "common/zip_util.h"

namespace {

// ---------------------------------------------------------------- styles

// Cell format indices into cellXfs; each is also a named cell style.
enum Style : int {
  // Enumerator order is load-bearing: each value is used as the s attribute of cells, as the index
  // into kStyleNames and into the xfs table in stylesXml, and as the xfId of the matching cell
  // style. A new style must therefore be added at the same position in all three and before
  // kStyleCount.
  kNormal = 0,
  kTitle,        // bold 14 pt
  kBanner,       // 9 pt, wrapped
  kHeader,       // bold, fill #DCE6F1, thin border
  kLabel,        // thin border
  kInput,        // fill #FFF8DC, thin border
  kDiagonal,     // fill #D9D9D9, thin border
  kBold,         // bold
  kText,         // wrapped instruction text
  kBoundHeader,  // bold, fill #D9E5F0, centred
  kBoundInput,   // fill #FFF4CF, centred
  kOwmTitle,     // white bold 16 pt on #173A5E
  kOwmInput,     // fill #FFF4CC, thin border
  kStyleCount
};

// Indexed by Style. Index 0 is emitted with builtinId 0 in stylesXml, and the rest are written as
// custom named styles.
const char* const kStyleNames[kStyleCount] = {
    "Normal",          "LX title",       "LX banner",       "LX header",    "LX label",
    "LX input",        "LX diagonal",    "LX bold",         "LX text",      "LX bound header",
    "LX bound input",  "LX OWM title",   "LX OWM input"};

// Builds one font entry. A null rgb falls back to theme colour 1, so only the white OWM title font
// carries an explicit colour. Example: fontXml(true, 14, nullptr) gives a bold 14 pt Calibri with
// the theme colour.
std::string fontXml(bool bold, int size, const char* rgb) {
  std::string s = "<font>";
  if (bold) s += "<b/>";
  s += "<sz val=\"" + std::to_string(size) + "\"/>";
  s += rgb ? std::string("<color rgb=\"") + rgb + "\"/>" : std::string("<color theme=\"1\"/>");
  s += "<name val=\"Calibri\"/><family val=\"2\"/><scheme val=\"minor\"/></font>";
  return s;
}

// The fgColor holds the visible colour of the solid pattern, and bgColor indexed 64 is written
// alongside it for every fill.
std::string solidFill(const char* rgb) {
  return std::string("<fill><patternFill patternType=\"solid\"><fgColor rgb=\"") + rgb +
         "\"/><bgColor indexed=\"64\"/></patternFill></fill>";
}

// Fonts, fills and borders are built as ordered lists whose positions are the fontId, fillId and
// borderId used by the xfs table below. Reordering a list, or adding to it without changing the
// hard-coded count attributes in the returned XML, makes styles point at the wrong entries.
// Example: kHeader is {3, 2, 1}, meaning the bold font, the first solid fill (DCE6F1) and the thin
// border.
std::string stylesXml() {
  // fonts: 0 default, 1 title, 2 small, 3 bold, 4 white bold 16
  std::string fonts = fontXml(false, 11, nullptr) + fontXml(true, 14, nullptr) +
                      fontXml(false, 9, nullptr) + fontXml(true, 11, nullptr) +
                      fontXml(true, 16, "FFFFFFFF");
  // fills: 0 none, 1 gray125 (both required), then the solid fills
  std::string fills = "<fill><patternFill patternType=\"none\"/></fill>"
                      "<fill><patternFill patternType=\"gray125\"/></fill>" +
                      solidFill("FFDCE6F1") + solidFill("FFFFF8DC") + solidFill("FFD9D9D9") +
                      solidFill("FFD9E5F0") + solidFill("FFFFF4CF") + solidFill("FF173A5E") +
                      solidFill("FFFFF4CC");
  // Shared attribute tail for each edge of border 1. Each side is opened with "<left " and the
  // like and closed with its own end tag, so this string ends after the color element and the
  // caller appends the closing tag.
  const std::string side = "style=\"thin\"><color rgb=\"FFB7C4D0\"/>";
  std::string borders = "<border><left/><right/><top/><bottom/><diagonal/></border>"
                        "<border><left " + side + "</left><right " + side + "</right><top " +
                        side + "</top><bottom " + side + "</bottom><diagonal/></border>";

  // One row of the style table: font, fill and border indices into the lists above, plus an
  // optional alignment element.
  struct Xf {
    int font, fill, border;
    const char* align;  // alignment element or nullptr
  };
  // Row i describes Style i. The array size kStyleCount makes the compiler reject a table with too
  // many rows, while missing trailing rows would be zero-filled and look like Normal.
  const Xf xfs[kStyleCount] = {
      {0, 0, 0, nullptr},
      {1, 0, 0, nullptr},
      {2, 0, 0, "<alignment vertical=\"top\" wrapText=\"1\"/>"},
      {3, 2, 1, "<alignment vertical=\"center\"/>"},
      {0, 0, 1, nullptr},
      {0, 3, 1, nullptr},
      {0, 4, 1, nullptr},
      {3, 0, 0, nullptr},
      {0, 0, 0, "<alignment vertical=\"top\" wrapText=\"1\"/>"},
      {3, 5, 0, "<alignment horizontal=\"center\"/>"},
      {0, 6, 0, "<alignment horizontal=\"center\"/>"},
      {4, 7, 0, "<alignment vertical=\"center\"/>"},
      {0, 8, 1, nullptr},
  };
  // Produces the same xf for both lists. With cell true it adds xfId, so the cell format inherits
  // from the named style at the same index. Apply flags are only set for non-zero indices, because
  // index 0 of each list is the default.
  auto xf = [](const Xf& x, int xfId, bool cell) {
    std::string s = "<xf numFmtId=\"0\" fontId=\"" + std::to_string(x.font) + "\" fillId=\"" +
                    std::to_string(x.fill) + "\" borderId=\"" + std::to_string(x.border) + "\"";
    if (cell) s += " xfId=\"" + std::to_string(xfId) + "\"";
    if (x.font) s += " applyFont=\"1\"";
    if (x.fill) s += " applyFill=\"1\"";
    if (x.border) s += " applyBorder=\"1\"";
    // An alignment needs the element to have a body, so the self-closing form is only used when
    // align is null.
    if (x.align) s += std::string(" applyAlignment=\"1\">") + x.align + "</xf>";
    else s += "/>";
    return s;
  };
  std::string styleXfs, cellXfs, cellStyles;
  // One pass keeps the three lists in lockstep: entry i of cellStyleXfs, cellXfs and cellStyles
  // all describe Style i.
  for (int i = 0; i < kStyleCount; ++i) {
    styleXfs += xf(xfs[i], i, false);
    cellXfs += xf(xfs[i], i, true);
    cellStyles += std::string("<cellStyle name=\"") + kStyleNames[i] + "\" xfId=\"" +
                  std::to_string(i) + "\"" + (i == 0 ? " builtinId=\"0\"" : "") + "/>";
  }
  // The three style counts equal kStyleCount. The font, fill and border counts are literals that
  // must track the lists built above (5 fonts, 9 fills, 2 borders). The single dxf is the fill
  // referred to by dxfId 0 in the One-With-Many conditional formatting.
  const std::string n = std::to_string(kStyleCount);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<fonts count=\"5\">" + fonts + "</fonts>"
         "<fills count=\"9\">" + fills + "</fills>"
         "<borders count=\"2\">" + borders + "</borders>"
         "<cellStyleXfs count=\"" + n + "\">" + styleXfs + "</cellStyleXfs>"
         "<cellXfs count=\"" + n + "\">" + cellXfs + "</cellXfs>"
         "<cellStyles count=\"" + n + "\">" + cellStyles + "</cellStyles>"
         "<dxfs count=\"1\"><dxf><fill><patternFill patternType=\"solid\">"
         "<bgColor rgb=\"FFFFF4CC\"/></patternFill></fill></dxf></dxfs>"
         "<tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium2\" "
         "defaultPivotStyle=\"PivotStyleLight16\"/></styleSheet>";
}

// Writes a fixed theme in the drawingml a: namespace. It is kept out of prefixed because it is not
// a SpreadsheetML part.
std::string themeXml() {
  const char* colors[][2] = {{"dk1", "<a:sysClr val=\"windowText\" lastClr=\"000000\"/>"},
                             {"lt1", "<a:sysClr val=\"window\" lastClr=\"FFFFFF\"/>"},
                             {"dk2", "<a:srgbClr val=\"44546A\"/>"},
                             {"lt2", "<a:srgbClr val=\"E7E6E6\"/>"},
                             {"accent1", "<a:srgbClr val=\"4472C4\"/>"},
                             {"accent2", "<a:srgbClr val=\"ED7D31\"/>"},
                             {"accent3", "<a:srgbClr val=\"A5A5A5\"/>"},
                             {"accent4", "<a:srgbClr val=\"FFC000\"/>"},
                             {"accent5", "<a:srgbClr val=\"5B9BD5\"/>"},
                             {"accent6", "<a:srgbClr val=\"70AD47\"/>"},
                             {"hlink", "<a:srgbClr val=\"0563C1\"/>"},
                             {"folHlink", "<a:srgbClr val=\"954F72\"/>"}};
  std::string clr;
  // Each entry becomes an element named after its slot. For example, {"dk2", ...} gives
  // <a:dk2><a:srgbClr val="44546A"/></a:dk2>, and the twelve slots are written in table order.
  for (auto& c : colors) clr += std::string("<a:") + c[0] + ">" + c[1] + "</a:" + c[0] + ">";
  const std::string fill = "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>";
  // The same placeholder-colour solid fill is repeated three times and fills both the fill style
  // list and the background fill style list.
  std::string fills = fill + fill + fill;
  std::string lines;
  // Three line styles that differ only in width, each using the placeholder fill.
  for (const char* w : {"6350", "12700", "19050"})
    lines += std::string("<a:ln w=\"") + w +
             "\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\">" + fill +
             "<a:prstDash val=\"solid\"/><a:miter lim=\"800000\"/></a:ln>";
  std::string effects = "<a:effectStyle><a:effectLst/></a:effectStyle>"
                        "<a:effectStyle><a:effectLst/></a:effectStyle>"
                        "<a:effectStyle><a:effectLst/></a:effectStyle>";
  // Returns the latin, east-Asian and complex-script entries for one font slot; the last two have
  // empty typefaces.
  auto fontSet = [](const char* latin) {
    return std::string("<a:latin typeface=\"") + latin +
           "\" panose=\"020F0302020204030204\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/>";
  };
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
         "name=\"Office Theme\"><a:themeElements>"
         "<a:clrScheme name=\"Office\">" + clr + "</a:clrScheme>"
         "<a:fontScheme name=\"Office\"><a:majorFont>" + fontSet("Calibri Light") +
         "</a:majorFont><a:minorFont>" + fontSet("Calibri") + "</a:minorFont></a:fontScheme>"
         "<a:fmtScheme name=\"Office\"><a:fillStyleLst>" + fills + "</a:fillStyleLst>"
         "<a:lnStyleLst>" + lines + "</a:lnStyleLst>"
         "<a:effectStyleLst>" + effects + "</a:effectStyleLst>"
         "<a:bgFillStyleLst>" + fills + "</a:bgFillStyleLst></a:fmtScheme>"
         "</a:themeElements><a:objectDefaults/><a:extraClrSchemeLst/></a:theme>";
}

// ---------------------------------------------------------------- cells

std::string colName(int n) {
  // Produces bijective base-26 column letters: decrementing n before each digit makes 26 map to
  // "Z" rather than "A0". Example: 61 becomes 60, giving digit 'I' and n = 2; then 1 gives 'B', so
  // 61 is "BI". n <= 0 yields an empty string.
  std::string s;
  while (n > 0) {
    --n;
    s.insert(s.begin(), static_cast<char>('A' + n % 26));
    n /= 26;
  }
  return s;
}

// Column and row are 1-based, so ref(61, 81) is "BI81".
std::string ref(int col, int row) { return colName(col) + std::to_string(row); }

// Escapes text for element content (formulas and values).
std::string esc(const std::string& s) {
  std::string out;
  // Only the three characters that matter in element text are replaced; quotes pass through
  // unchanged.
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// %.15g prints whole numbers without a decimal point (10 gives "10", 22 gives "22") and keeps up
// to 15 significant digits for fractions such as 0.7.
std::string fmtNum(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

// Every text of the templates is rewritten per locale, so all texts are string
// cells and the shared string table is empty; the part is still written because
// the package layout includes it.
std::string sharedStringsXml() {
  // count and uniqueCount are both zero, matching that no cell is written with t="s".
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"0\" "
         "uniqueCount=\"0\"/>";
}

// Collects one worksheet in memory. The setters record widths, heights, merges, a frozen pane and
// raw extra XML, while the cell writers store finished <c> elements keyed by row and column. xml()
// then serializes everything in the element order SpreadsheetML requires. Column and row numbers
// are 1-based throughout.
class Sheet {
 public:
  explicit Sheet(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

  // first and last are inclusive column numbers. Ranges are written in call order and are not
  // merged or checked for overlap.
  void width(int first, int last, double w) { cols_.push_back({first, last, w}); }
  // A row only appears in the output if it holds at least one cell, so xml() drops a height set
  // for an empty row.
  void rowHeight(int row, double h) { heights_[row] = h; }
  void merge(const std::string& range) { merges_.push_back(range); }
  // col and row name the first cell that scrolls. (1, 1) means no frozen pane, and (2, 2) freezes
  // column A and row 1.
  void freeze(int col, int row) { freezeCol_ = col, freezeRow_ = row; }
  // Appended verbatim after mergeCells and before pageMargins, so it must already be escaped and
  // must hold elements that belong there, such as conditionalFormatting and dataValidations.
  void extra(const std::string& xml) { extra_ += xml; }

  // A placeholder text that localization replaces: a string cell with its text in v.
  void str(int col, int row, int style, const std::string& text) {
    // The text goes in <v> under t="str", which makes a literal string cell rather than an index
    // into the shared string table.
    put(col, row, style, " t=\"str\"><v>" + esc(text) + "</v></c>");
  }
  // An inline string (also replaceable by localization).
  void inl(int col, int row, int style, const std::string& text) {
    put(col, row, style, " t=\"inlineStr\"><is><t>" + esc(text) + "</t></is></c>");
  }
  void num(int col, int row, int style, double v) {
    put(col, row, style, "><v>" + fmtNum(v) + "</v></c>");
  }
  // A cell with a style and no value, used for formatted cells the user fills in.
  void empty(int col, int row, int style) { put(col, row, style, "/>"); }
  // A formula whose cached result is a number.
  void fnum(int col, int row, int style, const std::string& f, double cached) {
    // The cached value is written exactly as given; nothing here evaluates f, so the caller
    // supplies the result for the example settings.
    put(col, row, style, "><f>" + esc(f) + "</f><v>" + fmtNum(cached) + "</v></c>");
  }
  // A formula whose cached result is a text.
  void fstr(int col, int row, int style, const std::string& f, const std::string& cached) {
    // Same as fnum but for a text result; an empty cached text still writes an empty <v></v>.
    put(col, row, style, " t=\"str\"><f>" + esc(f) + "</f><v>" + esc(cached) + "</v></c>");
  }

  // Builds the sheet XML with its children in schema order: dimension, sheetViews, sheetFormatPr,
  // cols, sheetData, mergeCells, the extra elements, then pageMargins.
  std::string xml() const {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
    // The dimension runs from A1 to the largest row and the largest last column among the stored
    // rows. A sheet with no cells reports A1:A1.
    int maxRow = 1, maxCol = 1;
    for (const auto& [row, cells] : rows_) {
      maxRow = std::max(maxRow, row);
      // Inner maps are ordered by column, so rbegin gives the row's rightmost cell.
      if (!cells.empty()) maxCol = std::max(maxCol, cells.rbegin()->first);
    }
    s += "<dimension ref=\"A1:" + ref(maxCol, maxRow) + "\"/>";
    s += "<sheetViews><sheetView workbookViewId=\"0\"";
    // Only a sheet named exactly "Settings" is marked as the selected tab. Each template pushes
    // that sheet first, matching activeTab 0 in the workbook.
    if (name_ == "Settings") s += " tabSelected=\"1\"";
    // The split counts are one less than the freeze coordinates. Example: freeze(2, 3) writes
    // xSplit 1, ySplit 2, topLeftCell B3 and activePane bottomRight.
    if (freezeCol_ > 1 || freezeRow_ > 1) {
      s += "><pane";
      if (freezeCol_ > 1) s += " xSplit=\"" + std::to_string(freezeCol_ - 1) + "\"";
      if (freezeRow_ > 1) s += " ySplit=\"" + std::to_string(freezeRow_ - 1) + "\"";
      // The active pane depends on which splits exist: both splits give bottomRight, columns only
      // give topRight, rows only give bottomLeft.
      const char* pane = freezeCol_ > 1 && freezeRow_ > 1 ? "bottomRight"
                         : freezeCol_ > 1                 ? "topRight"
                                                          : "bottomLeft";
      s += " topLeftCell=\"" + ref(freezeCol_, freezeRow_) + "\" activePane=\"" + pane +
           "\" state=\"frozen\"/></sheetView></sheetViews>";
    } else {
      s += "/></sheetViews>";
    }
    s += "<sheetFormatPr defaultRowHeight=\"15\"/>";
    // cols must precede sheetData, so the widths are emitted here even though they were recorded
    // independently of the cells.
    if (!cols_.empty()) {
      s += "<cols>";
      for (const auto& c : cols_)
        s += "<col min=\"" + std::to_string(c.first) + "\" max=\"" + std::to_string(c.last) +
             "\" width=\"" + fmtNum(c.width) + "\" customWidth=\"1\"/>";
      s += "</cols>";
    }
    s += "<sheetData>";
    // std::map iteration yields ascending rows and, within each row, ascending columns. This is
    // the order the format requires, whatever order the cells were written in.
    for (const auto& [row, cells] : rows_) {
      s += "<row r=\"" + std::to_string(row) + "\"";
      auto h = heights_.find(row);
      // customHeight is set only for rows given a height through rowHeight.
      if (h != heights_.end()) s += " ht=\"" + fmtNum(h->second) + "\" customHeight=\"1\"";
      s += ">";
      for (const auto& [col, c] : cells) s += c;
      s += "</row>";
    }
    s += "</sheetData>";
    if (!merges_.empty()) {
      s += "<mergeCells count=\"" + std::to_string(merges_.size()) + "\">";
      for (const auto& m : merges_) s += "<mergeCell ref=\"" + m + "\"/>";
      s += "</mergeCells>";
    }
    s += extra_;
    s += "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
         "footer=\"0.3\"/></worksheet>";
    return s;
  }

 private:
  // Builds the opening of the cell with its reference, leaves out s for style 0, and stores the
  // result. Writing the same cell twice keeps only the last version.
  void put(int col, int row, int style, const std::string& rest) {
    std::string c = "<c r=\"" + ref(col, row) + "\"";
    if (style) c += " s=\"" + std::to_string(style) + "\"";
    rows_[row][col] = c + rest;
  }

  struct Col {
    int first, last;
    double width;
  };
  std::string name_;
  // Column width ranges, in insertion order.
  std::vector<Col> cols_;
  // Maps a row number to its custom height.
  std::map<int, double> heights_;
  // Maps a row number to column number to the complete <c> element.
  std::map<int, std::map<int, std::string>> rows_;
  std::vector<std::string> merges_;
  std::string extra_;
  // A value of 1 means no split on that axis.
  int freezeCol_ = 1, freezeRow_ = 1;
};

// ---------------------------------------------------------------- package

// Writes a SpreadsheetML part with the main namespace bound to the prefix "x"
// ("<x:worksheet xmlns:x=...>", "<x:c r=...>"), as the shipped templates carry
// their workbook, sheet, style and string parts. Element content never holds a
// raw '<' (esc turns it into "&lt;"), so every '<' followed by a letter or by
// "/" and a letter starts a tag.
std::string prefixed(const std::string& xml) {
  // plain is the default-namespace declaration to rewrite; bound declares the same namespace under
  // the prefix "x".
  constexpr std::string_view plain =
      " xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
  constexpr std::string_view bound =
      " xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
  auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  std::string out;
  // Reserves some headroom, since every tag grows by two characters.
  out.reserve(xml.size() + xml.size() / 8);
  for (size_t i = 0; i < xml.size(); ++i) {
    // The declaration is swapped as a whole and the loop skips its remaining characters. The
    // xmlns:r declaration does not match plain and stays as it is.
    if (xml.compare(i, plain.size(), plain) == 0) {
      out += bound;
      i += plain.size() - 1;
      continue;
    }
    out += xml[i];
    // Only a '<' can start a tag. "<?xml" is left alone because '?' is not a letter.
    if (xml[i] != '<' || i + 1 >= xml.size()) continue;
    // For an end tag, the '/' is emitted together with the prefix and skipped in the input.
    // Example: "</row>" becomes "</x:row>", and "<c r=" becomes "<x:c r=".
    if (xml[i + 1] == '/' && i + 2 < xml.size() && isLetter(xml[i + 2])) {
      out += "/x:";
      ++i;
    } else if (isLetter(xml[i + 1])) {
      out += "x:";
    }
  }
  return out;
}

// Appends every part of one package to out: content types, root and workbook relationships, the
// workbook, one worksheet per Sheet in vector order, the theme, styles and shared strings. Sheet i
// (0-based) becomes sheet<i+1>.xml with relationship rId<i+1>.
void packageXml(const std::vector<Sheet>& sheets, std::vector<lx::ZipEntry>& out) {
  const char* head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  std::string types = std::string(head) +
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
  // Each worksheet part needs its own Override, because the xml Default maps to a generic content
  // type.
  for (size_t i = 0; i < sheets.size(); ++i)
    types += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(i + 1) +
             ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
  types +=
      "<Override PartName=\"/xl/theme/theme1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\"/>"
      "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
      "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
      "</Types>";

  std::string rootRels = std::string(head) +
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"/xl/workbook.xml\"/>"
      "</Relationships>";

  std::string workbook = std::string(head) +
      "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<workbookPr/><bookViews><workbookView activeTab=\"0\"/></bookViews><sheets>";
  std::string wbRels = std::string(head) +
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  // The sheet name is escaped, and sheetId and r:id both use the 1-based position, which keeps the
  // workbook's sheet list and its relationships file aligned.
  for (size_t i = 0; i < sheets.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    workbook += "<sheet name=\"" + esc(sheets[i].name()) + "\" sheetId=\"" + n +
                "\" r:id=\"rId" + n + "\"/>";
    wbRels += "<Relationship Id=\"rId" + n +
              "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
              "Target=\"/xl/worksheets/sheet" + n + ".xml\"/>";
  }
  // Full recalculation on load: the cached results are right for the example
  // values, but a program that opened a localized copy recomputes anyway.
  workbook += "</sheets><calcPr calcId=\"191029\" fullCalcOnLoad=\"1\"/></workbook>";
  // Theme, styles and shared strings take the next three relationship ids after the sheets. With
  // 13 Round-Robin sheets they become rId14, rId15 and rId16, so they never collide with a sheet's
  // id.
  wbRels += "<Relationship Id=\"rId" + std::to_string(sheets.size() + 1) +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme\" Target=\"/xl/theme/theme1.xml\"/>"
            "<Relationship Id=\"rId" + std::to_string(sheets.size() + 2) +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"/xl/styles.xml\"/>"
            "<Relationship Id=\"rId" + std::to_string(sheets.size() + 3) +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"/xl/sharedStrings.xml\"/>"
            "</Relationships>";

  // Entries are pushed in a fixed order, which is the order later handed to buildZip.
  out.push_back({"[Content_Types].xml", types});
  out.push_back({"_rels/.rels", rootRels});
  // Only the SpreadsheetML parts go through prefixed; content types, relationship files and the
  // theme keep their own namespaces.
  out.push_back({"xl/workbook.xml", prefixed(workbook)});
  out.push_back({"xl/_rels/workbook.xml.rels", wbRels});
  for (size_t i = 0; i < sheets.size(); ++i)
    out.push_back({"xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", prefixed(sheets[i].xml())});
  out.push_back({"xl/theme/theme1.xml", themeXml()});
  out.push_back({"xl/styles.xml", prefixed(stylesXml())});
  out.push_back({"xl/sharedStrings.xml", prefixed(sharedStringsXml())});
}

// The banner placeholder (every download replaces it with the locale's help text).
const char* const kBannerText =
    "Keep scale direction consistent: higher scores should mean more desirable/closer to the "
    "ideal. Reverse-score opposite items before analysis.";

// "IF(<i><=<countRef>,IF(<nameRef><>"",<nameRef>,<fallback>),<beyond>)"
std::string nameFormula(int i, const std::string& countRef, const std::string& nameRef,
                        const std::string& fallback, const std::string& beyond) {
  // Example: nameFormula(2, "Settings!$B$5", "Settings!$E$10", "\"Indicator 2\"", "\"Unused\"")
  // gives IF(2<=Settings!$B$5,IF(Settings!$E$10<>"",Settings!$E$10,"Indicator 2"),"Unused").
  return "IF(" + std::to_string(i) + "<=" + countRef + ",IF(" + nameRef + "<>\"\"," + nameRef +
         "," + fallback + ")," + beyond + ")";
}

// A numbering formula: the number while it is within the count, else empty text.
void numbering(Sheet& s, int col, int row, int i, const std::string& countRef, int count) {
  // count is the example value held at countRef and is used only to choose the cached result.
  // Example: i = 12 with count 10 writes IF(12<=$B$4,12,"") with an empty text cached.
  const std::string f = "IF(" + std::to_string(i) + "<=" + countRef + "," + std::to_string(i) +
                        ",\"\")";
  // The cached type follows the result: a number for counted rows, an empty text beyond the count.
  if (i <= count) s.fnum(col, row, kLabel, f, i);
  else s.fstr(col, row, kLabel, f, "");
}

// Row 1 / column A member headers of a square rating sheet: member m's name from the
// settings sheet, else its number, empty beyond n.
void memberHeader(Sheet& s, int col, int row, int m, int firstNameRow, int n) {
  // Member m's name sits in Settings column B, row firstNameRow - 1 + m, so firstNameRow must be
  // the row of member 1 in that template (8 for CLASSIC, 9 for Round-Robin). The count is always
  // read from Settings!$B$4.
  const std::string nameRef = "Settings!$B$" + std::to_string(firstNameRow - 1 + m);
  const std::string f = nameFormula(m, "Settings!$B$4", nameRef, std::to_string(m), "\"\"");
  // The cached number m assumes the template's name cells are empty, which makes the fallback
  // number the result for members within n.
  if (m <= n) s.fnum(col, row, kHeader, f, m);
  else s.fstr(col, row, kHeader, f, "");
}

// ---------------------------------------------------------------- CLASSIC

std::vector<lx::ZipEntry> classicTemplate() {
  // Builds a Settings sheet and one 60 by 60 rating matrix. n is the example member count written
  // to B4 and is also used for the cached results of the numbering and header formulas, so
  // changing it keeps both in agreement.
  std::vector<Sheet> sheets;
  const int n = 10;

  Sheet st("Settings");
  st.width(1, 1, 22);
  st.width(2, 2, 22);
  st.width(3, 3, 3);
  st.width(4, 4, 9);
  st.width(5, 5, 52);
  // A1:E1 holds the title and A2:G2 the banner.
  st.merge("A1:E1");
  st.merge("A2:G2");
  st.rowHeight(1, 22);
  st.rowHeight(2, 48);
  st.str(1, 1, kTitle, "Lunavex CLASSIC — EN");
  // The banner text is written into all seven cells of the A2:G2 merge, not just the top-left one.
  for (int c = 1; c <= 7; ++c) st.str(c, 2, kBanner, kBannerText);
  st.str(1, 3, kHeader, "Setting");
  st.str(2, 3, kHeader, "Value");
  st.str(4, 3, kBold, "How to enter data");
  st.str(1, 4, kLabel, "n (3–60)");
  st.str(1, 5, kLabel, "L");
  st.str(1, 6, kLabel, "U");
  st.num(2, 4, kInput, n);
  st.num(2, 5, kInput, 1);
  st.num(2, 6, kInput, 5);
  // Step numbers 1 to 5 go in column D, rows 4 to 8, beside the instructions in column E.
  for (int i = 1; i <= 5; ++i) st.num(4, 3 + i, kBold, i);
  st.str(5, 4, kNormal, "n / L / U");
  st.str(5, 5, kNormal, "# / Member");
  st.str(5, 6, kNormal, "Reciprocal Ratings → yellow cells");
  st.str(5, 7, kNormal, "Rater → Target");
  st.str(5, 8, kNormal, "leave the diagonal blank");
  st.str(4, 9, kBold, "Important");
  st.str(5, 9, kNormal, "5-point scale: L=1 / U=5");
  st.str(5, 10, kNormal, "Missing cells may be left blank.");
  st.str(1, 7, kHeader, "No.");
  st.str(2, 7, kHeader, "Member name");
  // Sixty member rows, 8 to 67, cover the 3–60 range. Only the first n show a number, and every
  // name cell in column B takes the input style. Row 8 is member 1, the firstNameRow given to
  // memberHeader below.
  for (int k = 1; k <= 60; ++k) {
    numbering(st, 1, 7 + k, k, "$B$4", n);
    st.empty(2, 7 + k, kInput);
  }
  sheets.push_back(std::move(st));

  // Member i's ratings go in row i + 1, and target j in column j + 1, so B2 is the diagonal cell
  // for member 1.
  Sheet rr("Reciprocal Ratings");
  rr.width(1, 1, 18);
  rr.width(2, 61, 5);
  // Keeps row 1 and column A, which hold the member headers, visible while scrolling.
  rr.freeze(2, 2);
  rr.str(1, 1, kHeader, "Rater \\ Target");
  for (int j = 1; j <= 60; ++j) memberHeader(rr, j + 1, 1, j, 8, n);
  for (int i = 1; i <= 60; ++i) {
    memberHeader(rr, 1, i + 1, i, 8, n);
    // All 3600 cells are written. Diagonal cells get the gray style and the rest get the input
    // style.
    for (int j = 1; j <= 60; ++j) rr.empty(j + 1, i + 1, i == j ? kDiagonal : kInput);
  }
  sheets.push_back(std::move(rr));

  std::vector<lx::ZipEntry> out;
  packageXml(sheets, out);
  return out;
}

// ---------------------------------------------------------------- Round-Robin

std::vector<lx::ZipEntry> roundRobinTemplate() {
  std::vector<Sheet> sheets;
  // n is the example member count (B4) and k the example indicator count (B5); both feed the
  // cached formula results.
  const int n = 10, k = 1;

  Sheet st("Settings");
  // Column widths for A to J, in order.
  const double widths[] = {20, 22, 3, 8, 24, 10, 10, 56, 10, 52};
  for (int c = 1; c <= 10; ++c) st.width(c, c, widths[c - 1]);
  st.merge("A1:E1");
  st.merge("A2:G2");
  st.rowHeight(1, 22);
  st.rowHeight(2, 48);
  st.str(1, 1, kTitle, "Lunavex Round-Robin — EN");
  for (int c = 1; c <= 7; ++c) st.str(c, 2, kBanner, kBannerText);
  st.str(1, 3, kHeader, "Setting");
  st.str(2, 3, kHeader, "Value");
  st.inl(9, 3, kNormal, "How to enter data");
  st.str(1, 4, kLabel, "n (3–60)");
  st.str(1, 5, kLabel, "k (1–12)");
  st.str(1, 6, kLabel, "L");
  st.str(1, 7, kLabel, "U");
  st.num(2, 4, kInput, n);
  st.num(2, 5, kInput, k);
  st.num(2, 6, kInput, 1);
  st.num(2, 7, kInput, 5);
  for (int i = 1; i <= 5; ++i) st.num(9, 3 + i, kNormal, i);
  st.inl(10, 4, kText, "n / k / L / U");
  st.inl(10, 5, kText, "# / Member / Indicator");
  st.inl(10, 6, kText, "Indicator 1…12 → yellow cells");
  st.inl(10, 7, kText, "Rater → Target");
  st.inl(10, 8, kText, "leave the diagonal blank");
  st.inl(9, 9, kNormal, "Important");
  st.inl(10, 9, kText, "L/U ↔ Indicator (optional)");
  st.inl(10, 10, kText, "k=1 → Indicator 1");
  st.inl(10, 11, kText, "Missing cells may be left blank.");
  st.str(1, 8, kHeader, "No.");
  st.str(2, 8, kHeader, "Member name");
  st.str(4, 8, kHeader, "No.");
  st.str(5, 8, kHeader, "Indicator name");
  st.str(6, 8, kBoundHeader, "Lower L");
  st.str(7, 8, kBoundHeader, "Upper U");
  // Member rows run from 9 to 68. Member 1 is in row 9, which is why memberHeader is called with 9
  // on the indicator sheets.
  for (int i = 1; i <= 60; ++i) {
    numbering(st, 1, 8 + i, i, "$B$4", n);
    st.empty(2, 8 + i, kInput);
  }
  // Twelve indicator rows, 9 to 20: the number in D, the name in E, and optional lower and upper
  // bounds in F and G.
  for (int j = 1; j <= 12; ++j) {
    numbering(st, 4, 8 + j, j, "$B$5", k);
    st.empty(5, 8 + j, kInput);
    st.empty(6, 8 + j, kBoundInput);
    st.empty(7, 8 + j, kBoundInput);
  }
  sheets.push_back(std::move(st));

  // One rating sheet per possible indicator, named "Indicator 1" to "Indicator 12"; all twelve are
  // written whatever k is.
  for (int j = 1; j <= 12; ++j) {
    Sheet is("Indicator " + std::to_string(j));
    is.width(1, 1, 18);
    is.width(2, 61, 5);
    // Rows 1 and 2 and column A stay fixed, since row 1 holds the indicator name and row 2 the
    // target headers.
    is.freeze(2, 3);
    is.str(1, 1, kHeader, "Rater \\ Target");
    // Indicator j's name is in Settings column E, row 8 + j.
    const std::string nameRef = "Settings!$E$" + std::to_string(8 + j);
    const std::string fallback = "\"Indicator " + std::to_string(j) + "\"";
    // The cached text is the default name for indicators within the example k and "Unused" beyond
    // it. With k = 1, only Indicator 1 caches its name.
    is.fstr(2, 1, kNormal, nameFormula(j, "Settings!$B$5", nameRef, fallback, "\"Unused\""),
            j <= k ? "Indicator " + std::to_string(j) : "Unused");
    is.str(1, 2, kHeader, "Rater \\ Target");
    // Headers sit in row 2 here, one row lower than in CLASSIC, so ratings start at row 3.
    for (int t = 1; t <= 60; ++t) memberHeader(is, t + 1, 2, t, 9, n);
    for (int r = 1; r <= 60; ++r) {
      memberHeader(is, 1, r + 2, r, 9, n);
      for (int t = 1; t <= 60; ++t) is.empty(t + 1, r + 2, r == t ? kDiagonal : kInput);
    }
    sheets.push_back(std::move(is));
  }

  std::vector<lx::ZipEntry> out;
  packageXml(sheets, out);
  return out;
}

// ---------------------------------------------------------------- One-With-Many

std::vector<lx::ZipEntry> oneWithManyTemplate() {
  std::vector<Sheet> sheets;
  // n members (B4) and k indicators (B5) serve as example values and cached results. Name rows go
  // up to 80 members and 60 indicators, matching the data validations below.
  const int n = 5, k = 3;

  Sheet st("Settings");
  // Widths for columns A to J.
  const double widths[] = {26, 22, 3, 22, 24, 10, 10, 3, 10, 60};
  for (int c = 1; c <= 10; ++c) st.width(c, c, widths[c - 1]);
  st.merge("A1:F1");
  st.merge("A2:G2");
  st.rowHeight(1, 26);
  st.rowHeight(2, 48);
  st.str(1, 1, kOwmTitle, "LX-OWM Input Workbook");
  const char* note =
      "Before entering data: keep scale direction consistent so higher scores mean more "
      "desirable / closer to the ideal. Reverse-score opposite-direction items or scales before "
      "analysis. Values outside the declared scale range cannot be analyzed.";
  // Written to each cell of the A2:G2 merge.
  for (int c = 1; c <= 7; ++c) st.str(c, 2, kBanner, note);
  st.str(1, 3, kHeader, "Setting");
  st.str(2, 3, kHeader, "Value");
  st.str(9, 3, kBold, "How to enter data");
  st.str(1, 4, kLabel, "Number of counterparts n");
  st.str(1, 5, kLabel, "Number of indicators k");
  st.str(1, 6, kLabel, "Default lower bound L");
  st.num(2, 4, kOwmInput, n);
  st.num(2, 5, kOwmInput, k);
  st.num(2, 6, kOwmInput, 1);
  st.str(4, 4, kLabel, "Focal-side label");
  st.str(5, 4, kLabel, "Focal side");
  st.str(4, 5, kLabel, "Other-side label");
  st.str(5, 5, kLabel, "Other side");
  st.str(4, 6, kLabel, "Default upper bound U");
  st.num(5, 6, kOwmInput, 5);
  st.str(1, 7, kHeader, "No.");
  st.str(2, 7, kHeader, "Member name");
  st.str(4, 7, kHeader, "No.");
  st.str(5, 7, kHeader, "Indicator name");
  st.str(6, 7, kHeader, "Lower L");
  st.str(7, 7, kHeader, "Upper U");
  // Only four instruction steps here, in I4 to I7.
  for (int i = 1; i <= 4; ++i) st.num(9, 3 + i, kBold, i);
  st.str(10, 4, kText, "n / k / L / U");
  st.str(10, 5, kText, "# / Member / Indicator");
  st.str(10, 6, kText, "Focal / Others → yellow cells");
  st.str(10, 7, kText, "Missing cells may be left blank.");
  st.str(9, 8, kBold, "Important");
  st.str(10, 8, kText, "L/U ↔ Indicator (optional)");
  // Member rows 8 to 87. Names go in column B with the plain bordered style, and the conditional
  // formatting below colours the first n of them.
  for (int i = 1; i <= 80; ++i) {
    numbering(st, 1, 7 + i, i, "$B$4", n);
    st.empty(2, 7 + i, kLabel);
  }
  // Indicator rows 8 to 67: the number in D, the name in E, and bounds in F and G.
  for (int j = 1; j <= 60; ++j) {
    numbering(st, 4, 7 + j, j, "$B$5", k);
    st.empty(5, 7 + j, kLabel);
    st.empty(6, 7 + j, kLabel);
    st.empty(7, 7 + j, kLabel);
  }
  // ROW()-7<=$B$4 is true for the first n member rows, so with n = 5 cells B8:B12 get the dxf 0
  // fill; $B$5 does the same for indicator names in column E. The validations keep B4 to whole
  // numbers 1–80 and B5 to 1–60, with blanks allowed. The '<' is already written as &lt; because
  // extra is not escaped.
  st.extra(
      "<conditionalFormatting sqref=\"B8:B87\"><cfRule type=\"expression\" dxfId=\"0\" "
      "priority=\"1\"><formula>ROW()-7&lt;=$B$4</formula></cfRule></conditionalFormatting>"
      "<conditionalFormatting sqref=\"E8:E67\"><cfRule type=\"expression\" dxfId=\"0\" "
      "priority=\"2\"><formula>ROW()-7&lt;=$B$5</formula></cfRule></conditionalFormatting>"
      "<dataValidations count=\"2\">"
      "<dataValidation type=\"whole\" allowBlank=\"1\" showErrorMessage=\"1\" sqref=\"B4\">"
      "<formula1>1</formula1><formula2>80</formula2></dataValidation>"
      "<dataValidation type=\"whole\" allowBlank=\"1\" showErrorMessage=\"1\" sqref=\"B5\">"
      "<formula1>1</formula1><formula2>60</formula2></dataValidation></dataValidations>");
  sheets.push_back(std::move(st));

  // Two sheets with the same layout; focal only changes the note text in B83.
  for (const char* name : {"Focal", "Others"}) {
    const bool focal = std::string(name) == "Focal";
    Sheet rs(name);
    rs.width(1, 1, 20);
    // Columns B to BI, one per indicator, 60 in all.
    rs.width(2, 61, 9);
    rs.freeze(2, 2);
    rs.str(1, 1, kHeader, "Member name");
    // Row 1 holds indicator names from Settings column E, row 7 + j. They default to "Indicator j"
    // and are empty beyond k.
    for (int j = 1; j <= 60; ++j) {
      const std::string f =
          nameFormula(j, "Settings!$B$5", "Settings!$E$" + std::to_string(7 + j),
                      "\"Indicator " + std::to_string(j) + "\"", "\"\"");
      rs.fstr(j + 1, 1, kHeader, f, j <= k ? "Indicator " + std::to_string(j) : "");
    }
    // Rows 2 to 81 hold the 80 members, with names from Settings column B, row 7 + i, and "Member
    // i" as the default.
    for (int i = 1; i <= 80; ++i) {
      const std::string f =
          nameFormula(i, "Settings!$B$4", "Settings!$B$" + std::to_string(7 + i),
                      "\"Member " + std::to_string(i) + "\"", "\"\"");
      // The cached text assumes empty name cells: "Member i" within the example n, an empty text
      // beyond it.
      rs.fstr(1, i + 1, kHeader, f, i <= n ? "Member " + std::to_string(i) : "");
      for (int j = 1; j <= 60; ++j) rs.empty(j + 1, i + 1, kLabel);
    }
    // Rows 83 and 84 hold the notes, below the last member row 81.
    rs.str(1, 83, kBold, "Input");
    rs.str(2, 83, kNormal, focal ? "Focal person → Others (X)" : "Others → Focal person (Y)");
    rs.str(1, 84, kBold, "Note");
    rs.str(2, 84, kNormal, "enter only the yellow n×k cells");
    // B2:BI81 covers the full 80 by 60 grid. ROW()-1 and COLUMN()-1 give the member and indicator
    // index, so with n = 5 and k = 3 only B2:D6 are coloured.
    rs.extra(
        "<conditionalFormatting sqref=\"B2:BI81\"><cfRule type=\"expression\" dxfId=\"0\" "
        "priority=\"1\"><formula>AND(ROW()-1&lt;=Settings!$B$4,COLUMN()-1&lt;=Settings!$B$5)"
        "</formula></cfRule></conditionalFormatting>");
    sheets.push_back(std::move(rs));
  }

  std::vector<lx::ZipEntry> out;
  packageXml(sheets, out);
  return out;
}

}  // namespace

// Exit status 2 means a usage error; 1 means a failure to create the folder or to build or write a
// file. Processing stops at the first failed file, and files written before it remain.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  std::error_code ec;
  // Creates the folder and any missing parents; an existing folder is not an error.
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "create %s: %s\n", dir.c_str(), ec.message().c_str());
    return 1;
  }
  struct Out {
    const char* name;
    std::vector<lx::ZipEntry> entries;
  };
  // All three packages are built in memory before any file is written.
  const Out outs[] = {{"LX-CLASSIC_input_en.xlsx", classicTemplate()},
                      {"LX-RR_input_en.xlsx", roundRobinTemplate()},
                      {"LX-OWM_input_en.xlsx", oneWithManyTemplate()}};
  for (const auto& o : outs) {
    // A Result that tests false carries an error, whose text is reported.
    lx::Result<std::string> zip = lx::buildZip(o.entries);
    if (!zip) {
      std::fprintf(stderr, "%s: %s\n", o.name, zip.error().text().c_str());
      return 1;
    }
    const std::string path = dir + "/" + o.name;
    // A Status that tests true carries an error. Mode 0644 is passed for the new file.
    if (lx::Status s = lx::writeFileAtomic(path, *zip, 0644)) {
      std::fprintf(stderr, "%s\n", s->text().c_str());
      return 1;
    }
    // Reports each written path and its size in bytes.
    std::printf("%s (%zu bytes)\n", path.c_str(), zip->size());
  }
  return 0;
}
