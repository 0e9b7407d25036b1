// A whole file mapped into memory, for large read-mostly files that readers use in place
// (through a MemorySource and a LOCAL InputStream).
#pragma once

#include "common/vantrel_error.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Vantrel {

// A copyable handle: copies share one mapping, released when the last copy goes. The mapping
// stays valid when the file is replaced by a FileSink (the old content stays mapped); the file
// must not be truncated in place while mapped.
class MappedFile {
public:
    enum mapmode { READ_ONLY = 0, READ_WRITE = 1 };

    MappedFile() = default;
    // Opens and maps the whole file. An empty file cannot be mapped. Throws MappedFileOpenError
    // when the file cannot be opened or mapped, VantrelError when its size cannot be read.
    MappedFile(const std::string &path, mapmode mode);

    // The first byte of the file and one past its last byte.
    const std::byte *const_data() const;
    const std::byte *end() const;
    std::uint64_t size() const { return static_cast<std::uint64_t>(end() - const_data()); }
    // Writable bytes of a READ_WRITE mapping.
    std::byte *data() const;

private:
    struct MappedFileData;
    std::shared_ptr<MappedFileData> _data;
};

} // namespace Vantrel
