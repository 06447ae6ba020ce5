// Shared pieces of the methods reports: the document head with its style sheet,
// the citation section with the key references of each mode, and the closing
// interpretation note. Japanese under the locale "ja", English otherwise.
#pragma once

#include <string>
#include <string_view>

#include "localization/locale.h"

namespace lx {

// Opening of a report up to the meta line; the document stays open.
std::string paperHead(std::string_view title, std::string_view methodLabel);
std::string paperHeadEnglish(std::string_view title, std::string_view methodLabel);

// Software mention, advice and the mode's references, lines separated by LF.
std::string citationText(Mode mode);
// The citation block as an HTML section.
std::string citationHTML(Mode mode);

// Interpretation note and the closing tags of the document; the English form
// ends every English report whatever the interface locale.
std::string paperFoot();
std::string paperFootEnglish();

}  // namespace lx
