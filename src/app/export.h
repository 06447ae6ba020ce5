// The command-line export: every localized input workbook into one folder.
#pragma once

#include <string>

#include "common/error.h"

namespace lx {

// Creates `folder` (and missing parents, rwxr-xr-x) and writes the workbooks of
// every locale, in locale-table order, for CLASSIC, Round-Robin and One-With-Many
// under their localized file names (rw-r--r--). Stops at the first failure with
// "<locale> <mode>: <cause>"; files written before it stay.
Status exportAllLocalizedWorkbooks(const std::string& folder);

}  // namespace lx
