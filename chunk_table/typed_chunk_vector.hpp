// A column under construction: values are appended one at a time while an input is read or a
// data-flow vertex produces rows; the vector counts nulls and unknown values, may spill older
// chunks to a scratch file, and at the end hands its chunks over so that a raw column can be
// filled from them.
#pragma once

#include "chunk_table/chunk_vector_cache.hpp"
#include "chunk_table/raw_chunk_vector.hpp"

#include "table/column_type.hpp"

#include "common/unicode.hpp"
#include "common/vantrel_error.hpp"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

namespace Vantrel::ChunkTable {

// The kind of a column under construction.
enum class ChunkVectorType : std::uint8_t {
    boolean = 0,
    integer = 1,
    fixed100 = 2,
    double_ = 3,
    string = 4,
    date = 5,
    period = 6,
    datetime = 7,
};

class TypedChunkVector {
public:
    virtual ~TypedChunkVector() = default;

    // Cache settings; allowed only before the first value.
    virtual void setup_cache(const ChunkVectorCacheSettings &settings) = 0;
    // A new memory budget; the chunk limit is recomputed and applies from the next chunk on.
    virtual void set_memory_budget(std::uint64_t bytes) = 0;
    virtual ChunkVectorType type() const = 0;
    // The column type the released column will have, from what was added so far.
    virtual Table::ColumnType ctype() const = 0;
    virtual std::uint32_t size() const = 0;
    virtual std::uint32_t null_count() const = 0;
    // Unknown values are called errors here.
    virtual std::uint32_t error_count() const = 0;
    virtual void add_null() = 0;
    virtual void add_unknown() = 0;
    // A one-line description for logs.
    virtual std::ostream &describe(std::ostream &out) const = 0;
    // Ends adding: the last chunk shrinks to its fill; no value may be added afterwards.
    virtual void shrink_to_fit() = 0;
    // Every chunk in order to the sink as (cells, bytes), each freed afterwards.
    virtual void release_raw(ChunkSink sink) = 0;
    // Every chunk in order to the visitor as (cells, number of cells) until it returns false.
    virtual void for_all_chunks(ChunkVisitor visit) const = 0;
    // Closes and deletes the cache file, if one was written.
    virtual void remove_cache() = 0;

    // The chunk vector of a kind, empty: a string vector gets the locale, the ordering and the
    // unique flag; the other kinds ignore them. InternalError
    // "TypedChunkVector::generate ChunkVectorType <n>" for a value outside 0 to 7.
    static std::unique_ptr<TypedChunkVector> generate(ChunkVectorType type, const std::string &locale,
                                                      StringOrdering ordering, bool unique);
};

// The describe text as a string.
std::string describe_to_string(const TypedChunkVector &vector);

// The typed class of a chunk vector, or null when its type is another: Class::TYPE names the
// ChunkVectorType of each class.
template <class Class>
Class *chunk_vector_cast(TypedChunkVector *vector) {
    return vector && vector->type() == Class::TYPE ? static_cast<Class *>(vector) : nullptr;
}
template <class Class>
const Class *chunk_vector_cast(const TypedChunkVector *vector) {
    return vector && vector->type() == Class::TYPE ? static_cast<const Class *>(vector) : nullptr;
}

} // namespace Vantrel::ChunkTable
