#include "chunk_table/byte_writers.hpp"

#include "common/vantrel_error.hpp"

#include <string>

namespace Vantrel::Table {

void BytesWritersToMemory::_overrun(std::uint64_t length) const {
    throw VANTREL_INTERNAL_ERROR("bytes writer overrun: " + std::to_string(length - remaining()) +
                                 " bytes past the end");
}

void BytesWritersToStream::write_bytes(std::uint64_t length, const void *data) {
    if (length == 0) return;
    _stream.write(data, 1, static_cast<IO::StreamOffset>(length));
}

} // namespace Vantrel::Table
