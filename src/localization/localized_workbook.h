// The input workbooks that users download: the embedded English template of a
// mode with its labels, help texts and default names rewritten for one locale.
// Sheet names, cell positions, formulas and styles stay as in the template, so
// the mode readers and the mode detection accept every localized workbook.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "common/error.h"
#include "localization/locale.h"

namespace lx {

// The complete localized workbook of `mode` for `localeID` (a locale without
// workbook words gets the English workbook). Does not touch the current locale.
Result<std::string> localizedTemplateBytes(Mode mode, std::string_view localeID);

// "<code>_<template name>", for example "JP_LX-RR_input.xlsx".
std::string localizedTemplateName(std::string_view localeID, Mode mode);

// Two capital letters per locale ("EN", "JP", "CN", ...); "EN" for unknown locales.
std::string localeFileCode(std::string_view localeID);

// "assets/LX-OWM_input_en.xlsx" and the like: the embedded English template.
std::string englishTemplateAssetName(Mode mode);

// Rewrites one worksheet part ("xl/worksheets/sheetN.xml") of `mode`'s template
// for the locale: default-name replacements first, then the cell patches.
Result<std::string> localizeSheetXML(std::string_view part, std::string_view xml,
                                     std::string_view localeID, Mode mode);

// Replaces the text of every listed cell (reference -> new text); stops at the
// first error.
Result<std::string> patchCells(std::string_view xml,
                               const std::map<std::string, std::string>& cells);

// Replaces the text of the first cell element whose r attribute is `ref`: the
// content of its v element, or else of its first t element. The value is escaped
// with xmlEsc. Errors: "cell %s not found", "cell %s has no replaceable
// string/value node".
Result<std::string> patchCellValue(std::string_view xml, std::string_view ref,
                                   std::string_view value);

// XML escaping for values placed into a worksheet part: & < > " ' and tab, LF,
// CR as references; characters XML does not allow and invalid UTF-8 bytes
// become U+FFFD.
std::string xmlEsc(std::string_view text);

}  // namespace lx
