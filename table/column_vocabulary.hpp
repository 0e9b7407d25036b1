// The shared words for talking about columns in text: column-information names, the display
// texts of null and unknown cells and the boolean words, beside the type words of the column type.
#pragma once

#include "common/name.hpp"
#include "table/column_type.hpp"

#include <string>

namespace Vantrel::Table {

// The type words (INTEGER_TYPE_NAME ... BOOLEAN_TYPE_NAME) are those of table/column_type.hpp.

// Names of the fields of column-information records; compared case-insensitively.
inline const Name INFO_NAME{"Name"};
inline const Name INFO_DEFINITION{"Definition"};
inline const Name INFO_PATH{"Path"};
inline const Name INFO_COLUMN_TYPE{"Column Type"};
inline const Name INFO_REQUIRED_DIMENSIONS{"Required Dimensions"};
inline const Name INFO_ORDER{"Order"};
inline const Name INFO_TYPE{"Type"};
inline const Name INFO_DATE_FORMAT{"Date Format"};
inline const Name INFO_IS_DEFAULT{"Is Default"};
inline const Name COLUMN_INFO{"Column Info"};

// The display texts of a cell holding the null code of its type and of one holding the unknown
// code (also of a cell whose formatting fails with an out-of-range error).
inline const std::string EMPTY_DISPLAY_TEXT = "";
inline const std::string UNKNOWN_DISPLAY_TEXT = "<unknown>";

// The texts of boolean properties and values.
inline const std::string TRUE_WORD = "True";
inline const std::string FALSE_WORD = "False";

} // namespace Vantrel::Table
