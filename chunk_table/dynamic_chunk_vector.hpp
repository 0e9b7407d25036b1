// A column whose type was not declared, while a reader is still reading it. Each cell arrives as
// a text token, as a typed value with the text it came from, or as a plain null or unknown. The
// vector starts untyped and settles on the narrowest of integer, fixed100 (hundredths), double and
// string that holds every value seen so far; when a value does not fit, it converts what it has
// stored to the wider type and continues. It never narrows.
//
// Numbers keep their exact text: the text of every numeric token that is not in canonical form
// is kept beside the number with its row, and so is the text of every number whose number alone
// would not give the same text back (more than ten significant digits, exponents, very large or
// small magnitudes, a minus on zero). If the column ends as strings, those rows get their texts back and every
// other row is written again from its number.
#pragma once

#include "chunk_table/token_type.hpp"
#include "chunk_table/typed_chunk_vector.hpp"

#include "types/double_value.hpp"
#include "types/fixed100_value.hpp"
#include "types/integer_value.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Vantrel::ChunkTable {

class IntegerChunkVector;
class Fixed100ChunkVector;
class DoubleChunkVector;
class StringChunkVector;

enum class DynamicChunkVectorType : std::int32_t {
    TYPE_NONE = 0,
    TYPE_INTEGER = 1,
    TYPE_FIXED100 = 2,
    TYPE_DOUBLE = 3,
    TYPE_STRING = 4,
};

// A kept source text and the row whose cell it belongs to.
struct NonCanonicalText {
    std::uint32_t row;
    std::string text;
};

// Receives a warning message and its detail (often empty). An empty function means no warnings;
// the decisions are the same either way.
using ChunkWarningSink = std::function<void(const std::string &message, const std::string &detail)>;

class DynamicChunkVector {
public:
    // The locale, ordering and unique flag go to the string vector if one is made; with
    // memory_hint the vector warns once when it keeps more than 1000 non-canonical numbers.
    DynamicChunkVector(std::string locale, StringOrdering ordering, bool unique, bool memory_hint);
    // The source keeps its state but holds no typed vector, bits or texts.
    DynamicChunkVector(DynamicChunkVector &&other) noexcept;
    DynamicChunkVector &operator=(DynamicChunkVector &&) = delete;
    DynamicChunkVector(const DynamicChunkVector &) = delete;
    DynamicChunkVector &operator=(const DynamicChunkVector &) = delete;
    ~DynamicChunkVector();

    // The spill settings every typed vector made from now on receives first. InternalError
    // "data already added" once a typed vector exists. Without this call typed vectors keep all
    // their chunks in memory.
    void setup_cache(const ChunkVectorCacheSettings &settings);
    // The typed vector's new budget, or the budget the next typed vector receives.
    void set_memory_budget(std::uint64_t bytes);

    DynamicChunkVectorType type() const { return _type; }
    std::uint32_t size() const;

    // A text token, classified here.
    void add(std::string_view text, const ChunkWarningSink &sink);
    // A text token already classified (a database reader may pass the type its source reports,
    // integer, double or string, with flags 0).
    void add(std::string_view text, TokenType type, std::uint8_t flags, const ChunkWarningSink &sink);
    // Typed values with the text they came from (empty: none).
    void add(IntegerValue value, std::string_view text, const ChunkWarningSink &sink);
    void add(Fixed100Value value, std::string_view text, const ChunkWarningSink &sink);
    void add(DoubleValue value, std::string_view text, const ChunkWarningSink &sink);
    void add_null();
    void add_unknown();

    // Bring the vector to that type, converting what is stored. ensure_type_integer fails
    // "Assertion failed: _type == DynamicChunkVectorType::TYPE_NONE" from fixed100, double or
    // string; ensure_type_fixed100 from double or string and ensure_type_double from string fail
    // "Assertion failed: false". ensure_type_fixed100 of integers too large for hundredths gives
    // a double column.
    void ensure_type_integer();
    void ensure_type_fixed100();
    void ensure_type_double();
    void ensure_type_string();

    // One typed vector per part, in order, all of one type: strings when any part is strings or
    // every part is untyped, else doubles when any part is double, else fixed100 when any part is
    // and every integer part fits hundredths (doubles when one does not), else integers.
    static std::vector<std::unique_ptr<TypedChunkVector>>
    release_all(std::vector<std::unique_ptr<DynamicChunkVector>> parts);
    // This vector alone through release_all; the object holds nothing afterwards.
    std::unique_ptr<TypedChunkVector> release();

    // For inspection.
    const TypedChunkVector *vector() const { return _vector.get(); }
    std::uint8_t flags() const { return _flags; }
    const std::vector<NonCanonicalText> &non_canonical() const { return _non_canonical; }

private:
    std::uint32_t _row() const { return size(); }
    IntegerChunkVector &_integers();
    Fixed100ChunkVector &_fixed();
    DoubleChunkVector &_doubles();
    StringChunkVector &_strings();

    std::unique_ptr<TypedChunkVector> _new_vector(DynamicChunkVectorType type) const;
    // The first typed vector, with one cell per pending bit.
    void _make_first_vector(DynamicChunkVectorType type);
    void _install(std::unique_ptr<TypedChunkVector> vector, DynamicChunkVectorType type);

    void _integer_read(std::string_view text, std::uint8_t flags, const ChunkWarningSink &sink);
    void _fixed_read_integer(std::string_view text, std::uint8_t flags, const ChunkWarningSink &sink);
    void _fixed_read(std::string_view text, TokenType type, std::uint8_t flags, const ChunkWarningSink &sink);
    void _double_read(std::string_view text, std::uint8_t flags, const ChunkWarningSink &sink);
    void _string_add(std::string_view text);
    void _switch_to_double(const char *warning, std::string_view text, std::uint8_t flags,
                           const ChunkWarningSink &sink);

    // Warnings of new flags, the memory hint, then the text kept for the next row.
    void _flag_rules(std::string_view text, std::uint8_t flags, bool integer_token, const ChunkWarningSink &sink);
    void _keep(std::uint32_t row, std::string_view text);
    // Keeps the text of a number whose own text would differ from it.
    void _keep_exact(std::uint32_t row, std::string_view text);

    void _convert_integer_to_fixed100();
    void _convert_to_double();
    void _convert_to_string();
    // The text of a typed value for a string column when none came with it.
    void _add_standard_text(IntegerValue value);
    void _add_standard_text(Fixed100Value value);
    void _add_standard_text(DoubleValue value);

    ChunkVectorCacheSettings _cache_settings;
    bool _cache_configured = false;
    DynamicChunkVectorType _type = DynamicChunkVectorType::TYPE_NONE;
    std::vector<bool> _pending;
    std::unique_ptr<TypedChunkVector> _vector;
    std::uint8_t _flags = 0;
    std::string _locale;
    StringOrdering _string_ordering;
    bool _unique;
    bool _memory_hint;
    std::vector<NonCanonicalText> _non_canonical;
    // Of the kept texts, those kept only because the number would not give them back; the
    // memory hint counts the others.
    std::uint64_t _exactness_texts = 0;
};

// The text a number gets when a column turns into strings. Doubles: ten significant digits in
// general notation ("1.5", "1e-05", "1.23456789e+10"), more digits only where ten would not give
// the same double back. Fixed100: "-0.05", "1.5", "123.45", "3".
std::string double_column_text(double value);
std::string fixed100_column_text(std::int64_t hundredths);
std::string integer_column_text(std::int64_t value);

// Whether double_column_text of the number read from this decimal token (optional minus, digits,
// optional separator and digits, no exponent) gives the token itself back. Forms no number prints
// (a decimal comma, leading zeros, no integer digit, a trailing separator or fraction zero) never
// do.
bool double_text_round_trips(std::string_view token);

} // namespace Vantrel::ChunkTable
