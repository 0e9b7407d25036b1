#include "chunk_table/typed_chunk_vector.hpp"

#include <sstream>

namespace Vantrel::ChunkTable {

std::string describe_to_string(const TypedChunkVector &vector) {
    std::ostringstream out;
    vector.describe(out);
    return out.str();
}

} // namespace Vantrel::ChunkTable
