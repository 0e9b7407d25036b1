// The shared words for talking about columns in text: type words, column-information names and
// the boolean words.
#pragma once

#include "common/name.hpp"

#include <string>

namespace Vantrel::Table {

// Names of the column type interpretations; compared exactly (case-sensitive).
inline const std::string INTEGER_TYPE_NAME = "integer";
inline const std::string FIXED100_TYPE_NAME = "fixed100";
inline const std::string DOUBLE_TYPE_NAME = "double";
inline const std::string STRING_TYPE_NAME = "string";
inline const std::string DATE_TYPE_NAME = "date";
inline const std::string DATETIME_TYPE_NAME = "datetime";
inline const std::string PERIOD_TYPE_NAME = "period";
inline const std::string BOOLEAN_TYPE_NAME = "boolean";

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

// The texts of boolean properties and values.
inline const std::string TRUE_WORD = "True";
inline const std::string FALSE_WORD = "False";

} // namespace Vantrel::Table
