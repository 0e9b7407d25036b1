#include "reader/xlsx/zip_package.hpp"

#include <unzip.h>

#include <algorithm>
#include <cstring>

namespace Vantrel::Reader::Xlsx {

namespace {

std::string _lower(std::string_view text) {
    std::string out(text);
    for (char &ch : out)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return out;
}

} // namespace

// The package's bytes as a file for the zip library: reads and seeks within the buffer only.
struct ZipPackage::Stream {
    const std::string *bytes = nullptr;
    std::uint64_t position = 0;

    static voidpf open(voidpf opaque, const void *, int mode) {
        if (mode & ZLIB_FILEFUNC_MODE_WRITE) return nullptr;
        auto *stream = static_cast<Stream *>(opaque);
        stream->position = 0;
        return stream;
    }
    static uLong read(voidpf, voidpf handle, void *buffer, uLong size) {
        auto *stream = static_cast<Stream *>(handle);
        const std::uint64_t total = stream->bytes->size();
        if (stream->position >= total) return 0;
        const auto n = static_cast<uLong>(std::min<std::uint64_t>(size, total - stream->position));
        std::memcpy(buffer, stream->bytes->data() + stream->position, n);
        stream->position += n;
        return n;
    }
    static uLong write(voidpf, voidpf, const void *, uLong) { return 0; }
    static ZPOS64_T tell(voidpf, voidpf handle) { return static_cast<Stream *>(handle)->position; }
    static long seek(voidpf, voidpf handle, ZPOS64_T offset, int origin) {
        auto *stream = static_cast<Stream *>(handle);
        const std::uint64_t total = stream->bytes->size();
        std::uint64_t base = 0;
        switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
        case ZLIB_FILEFUNC_SEEK_CUR: base = stream->position; break;
        case ZLIB_FILEFUNC_SEEK_END: base = total; break;
        default: return -1;
        }
        if (offset > total || base > total - offset) return -1;
        stream->position = base + offset;
        return 0;
    }
    static int close(voidpf, voidpf) { return 0; }
    static int error(voidpf, voidpf) { return 0; }
};

ZipPackage::ZipPackage(std::string bytes, PackageLimits limits)
    : _bytes(std::move(bytes)), _limits(limits), _stream(std::make_unique<Stream>()) {
    // A password-protected workbook is not a zip package but a compound file around an encrypted
    // one; say so rather than call it damaged.
    static const unsigned char compound_magic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (_bytes.size() >= 8 && std::memcmp(_bytes.data(), compound_magic, 8) == 0)
        throw WorkbookError("the file is an encrypted workbook or a workbook of the older binary format, not a zip package");

    _stream->bytes = &_bytes;
    zlib_filefunc64_def functions{};
    functions.zopen64_file = &Stream::open;
    functions.zread_file = &Stream::read;
    functions.zwrite_file = &Stream::write;
    functions.ztell64_file = &Stream::tell;
    functions.zseek64_file = &Stream::seek;
    functions.zclose_file = &Stream::close;
    functions.zerror_file = &Stream::error;
    functions.opaque = _stream.get();
    _zip = unzOpen2_64("workbook", &functions);
    if (!_zip) throw WorkbookError("the file is not a zip package, or its directory is damaged");

    unz_global_info64 global{};
    if (unzGetGlobalInfo64(_zip, &global) != UNZ_OK) {
        unzClose(_zip);
        throw WorkbookError("cannot read the zip directory");
    }
    if (global.number_entry > _limits.max_entries) {
        unzClose(_zip);
        throw WorkbookError("the zip directory lists " + std::to_string(global.number_entry) + " entries, more than " +
                            std::to_string(_limits.max_entries));
    }
    int status = unzGoToFirstFile(_zip);
    while (status == UNZ_OK) {
        char name[1024];
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(_zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
            unzClose(_zip);
            throw WorkbookError("cannot read the zip directory");
        }
        const std::string part(name, std::min<std::size_t>(info.size_filename, sizeof name - 1));
        unz64_file_pos position{};
        unzGetFilePos64(_zip, &position);
        const std::string key = _lower(part);
        if (!_entries.count(key)) {
            _entries.emplace(key, Entry{position.pos_in_zip_directory, position.num_of_file});
            _names.push_back(part);
        }
        status = unzGoToNextFile(_zip);
    }
    if (status != UNZ_END_OF_LIST_OF_FILE) {
        unzClose(_zip);
        throw WorkbookError("the zip directory is damaged");
    }
}

ZipPackage::~ZipPackage() {
    if (_zip) unzClose(_zip);
}

bool ZipPackage::has_part(std::string_view name) const { return _entries.count(_lower(name)) != 0; }

std::string ZipPackage::read_part(std::string_view name) const {
    const auto found = _entries.find(_lower(name));
    if (found == _entries.end()) throw WorkbookError("the package has no part " + std::string(name));
    unz64_file_pos position{found->second.directory_offset, found->second.entry_number};
    if (unzGoToFilePos64(_zip, &position) != UNZ_OK) throw WorkbookError("cannot find part " + std::string(name));
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        throw WorkbookError("cannot read the directory entry of part " + std::string(name));
    if (info.flag & 1) throw WorkbookError("part " + std::string(name) + " is encrypted");
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED)
        throw WorkbookError("part " + std::string(name) + " uses an unsupported compression method");
    if (unzOpenCurrentFile(_zip) != UNZ_OK) throw WorkbookError("cannot open part " + std::string(name));

    std::string out;
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(info.uncompressed_size, std::uint64_t(64) << 20)));
    char buffer[65536];
    for (;;) {
        const int n = unzReadCurrentFile(_zip, buffer, sizeof buffer);
        if (n < 0) {
            unzCloseCurrentFile(_zip);
            throw WorkbookError("part " + std::string(name) + " is damaged (zip error " + std::to_string(n) + ")");
        }
        if (n == 0) break;
        if (out.size() + static_cast<std::size_t>(n) > _limits.max_part_bytes) {
            unzCloseCurrentFile(_zip);
            throw WorkbookError("part " + std::string(name) + " expands beyond " + std::to_string(_limits.max_part_bytes) +
                                " bytes");
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
    const int closed = unzCloseCurrentFile(_zip);
    if (closed == UNZ_CRCERROR) throw WorkbookError("part " + std::string(name) + " fails its checksum");
    if (closed != UNZ_OK) throw WorkbookError("part " + std::string(name) + " is damaged");
    if (out.size() != info.uncompressed_size)
        throw WorkbookError("part " + std::string(name) + " is shorter than its directory entry says");
    return out;
}

} // namespace Vantrel::Reader::Xlsx
