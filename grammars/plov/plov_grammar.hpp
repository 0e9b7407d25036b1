// Every class of the plov grammar, for readers that walk a whole request and for the families'
// `visit` (which needs the member classes complete). Classes add their headers here.
#pragma once

#include "grammars/plov/breaks_column.hpp"
#include "grammars/plov/calc.hpp"
#include "grammars/plov/calc_loop.hpp"
#include "grammars/plov/calendar.hpp"
#include "grammars/plov/column.hpp"
#include "grammars/plov/column_operation.hpp"
#include "grammars/plov/column_selection.hpp"
#include "grammars/plov/datagen_input.hpp"
#include "grammars/plov/dimension.hpp"
#include "grammars/plov/file_column_options.hpp"
#include "grammars/plov/input.hpp"
#include "grammars/plov/input_operation.hpp"
#include "grammars/plov/ledra_input.hpp"
#include "grammars/plov/name_macro_enumeration.hpp"
#include "grammars/plov/osprel.hpp"
#include "grammars/plov/osprel_defaults.hpp"
#include "grammars/plov/osprel_input.hpp"
#include "grammars/plov/plov_input.hpp"
#include "grammars/plov/plov_operation.hpp"
#include "grammars/plov/plov_request.hpp"
