// A file written in full under a temporary name and put in place of its target only on commit.
#pragma once

#include "common/byte_stream.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>

namespace Vantrel::IO {

// Writes a new file next to its target (same directory, name "<target name>.tmp-" and eight
// random hexadecimal digits) through a 1 MiB buffer. commit() flushes, syncs the file to disk and
// renames it over the target in one step, so readers see either the old file or the whole new
// one, and a crash before the commit leaves the target as it was. Destroying a sink that was
// never committed deletes its temporary file. Readers that hold the old file open keep reading
// the old content.
class FileSink final : public Sink {
public:
    static constexpr std::size_t BUFFER_CAPACITY = std::size_t(1) << 20;

    // mode: the permission bits of the new file (the process's umask applies).
    explicit FileSink(const std::string &path, mode_t mode = 0666);
    ~FileSink() override;

    // Appends through the buffer; n of a full buffer or more goes straight to the file.
    void write(const void *bytes, std::uint64_t n) override;
    // Writes straight into the file at the offset; neither flushes nor consults the buffer.
    void pwrite(const void *bytes, std::uint64_t n, std::uint64_t offset) override;
    bool can_seek() const override { return true; }
    // Both flush the buffer first.
    std::uint64_t position() override;
    void set_position(std::uint64_t offset) override;

    // Puts the file in place of the target. A second commit does nothing; after a commit every
    // other operation fails its assertion.
    void commit();
    bool is_committed() const { return !_data; }

    // The temporary file being written (while the sink is open).
    const std::string &temp_path() const;
    // Bytes in the write buffer, not yet in the file.
    std::size_t buffered() const;

private:
    struct FileSinkData;
    void _flush();
    std::unique_ptr<FileSinkData> _data;
};

} // namespace Vantrel::IO
