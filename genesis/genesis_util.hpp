// Storing the interpreter's values in column cells.
#pragma once

#include "expression_semantics/annotated/batch.hpp"
#include "expression_semantics/annotated/string_translator.hpp"
#include "expression_semantics/annotated/value.hpp"
#include "table/column_type.hpp"

#include <memory>

namespace Vantrel::Genesis {

// Writes the value into the cell at `cell`, encoded as the column type says: null and unknown as
// the type's sentinels, integers, fixed100s, dates and periods in the low bytes of the cell (dates
// and periods sign-extended into 8 bytes), doubles as 8 bytes, booleans as one byte, datetimes as
// 8 bytes, strings as the translator's index of the text (an empty text is the null index).
// A plain value the cell cannot hold (300 in a signed byte, a value that would read back as a
// sentinel, a string index past the cell width) is stored as the error sentinel, never as its low
// bytes. Unsigned 8-byte integer-coded cells and 8-byte string cells are unreachable; a datetime
// type that is not signed 8 bytes fails "Assertion failed: type.width() == 8 && type.is_signed()";
// a payload of another kind than the type's std::bad_variant_access.
void store_value(const ExpressionSemantics::Evaluator::Value &value, void *cell, const Table::ColumnType &type,
                 const std::unique_ptr<ExpressionSemantics::Evaluator::StringTranslator> &translator);

// Stores positions 0 .. count - 1 of a batch of the interpreter (values in the in-band encoding of
// the column's interpretation) into the cells of the batch's rows, each as store_value stores the
// same value. `head` is the column's first cell; strings go through the translator.
// "Assertion failed: values.interpretation == type.interpretation()" for a batch of another
// interpretation.
void store_batch(const ExpressionSemantics::Evaluator::BatchContext &batch,
                 const ExpressionSemantics::Evaluator::BatchVector &values, std::uint32_t count, void *head,
                 const Table::ColumnType &type, ExpressionSemantics::Evaluator::StringTranslator *translator);

} // namespace Vantrel::Genesis
