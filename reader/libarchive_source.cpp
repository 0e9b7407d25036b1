#include "reader/libarchive_source.hpp"

#include "common/vantrel_error.hpp"

#include <archive.h>
#include <archive_entry.h>

namespace Vantrel::Reader {

namespace {

constexpr std::size_t BLOCK_BYTES = 65536;

std::string archive_message(struct archive *a) {
    const char *text = a ? archive_error_string(a) : nullptr;
    return text ? text : "";
}

using FilterSupport = int (*)(struct archive *);

// The decompression filters libarchive may use. Each is enabled only where the library does the
// work itself: a filter whose support call answers with a warning would start an outside program.
const FilterSupport FILTERS[] = {
    archive_read_support_filter_gzip, archive_read_support_filter_bzip2, archive_read_support_filter_xz,
    archive_read_support_filter_lzma, archive_read_support_filter_zstd,  archive_read_support_filter_lz4,
    archive_read_support_filter_compress,
};

const std::vector<FilterSupport> &built_in_filters() {
    static const std::vector<FilterSupport> filters = [] {
        std::vector<FilterSupport> found;
        for (FilterSupport support : FILTERS) {
            struct archive *probe = archive_read_new();
            if (!probe) continue;
            if (support(probe) == ARCHIVE_OK) found.push_back(support);
            archive_read_free(probe);
        }
        return found;
    }();
    return filters;
}

} // namespace

LibArchiveFile::ArchiveData::~ArchiveData() {
    if (entry) archive_entry_free(entry);
    if (archive) archive_read_free(archive);
}

LibArchiveFile::LibArchiveFile(std::string path, DecompressionLimits limits)
    : _path(std::move(path)), _limits(limits), _data(std::make_shared<ArchiveData>()) {
    _data->archive = archive_read_new();
    _data->entry = archive_entry_new();
    if (!_data->archive || !_data->entry) throw std::bad_alloc();
    if (archive_read_support_format_all(_data->archive) != ARCHIVE_OK)
        throw VantrelError(Origin(_path, 0, 0), archive_message(_data->archive));
    for (FilterSupport support : built_in_filters())
        if (support(_data->archive) != ARCHIVE_OK) throw VantrelError(Origin(_path, 0, 0), archive_message(_data->archive));
    if (archive_read_open_filename(_data->archive, _path.c_str(), BLOCK_BYTES) != ARCHIVE_OK)
        throw VantrelError(Origin(_path, 0, 0), archive_message(_data->archive));
}

std::optional<std::string> LibArchiveFile::next_file() {
    for (;;) {
        const int status = archive_read_next_header2(_data->archive, _data->entry);
        if (status == ARCHIVE_EOF) return std::nullopt;
        if (status != ARCHIVE_OK) throw VantrelError(Origin(_path, 0, 0), archive_message(_data->archive));
        // Hard links carry no data of their own: they are links like the others.
        if (archive_entry_filetype(_data->entry) != AE_IFREG || archive_entry_hardlink(_data->entry)) continue;
        const char *name = archive_entry_pathname(_data->entry);
        if (!name) throw VantrelError(Origin(_path, 0, 0), "an archive member has a name that cannot be read");
        return std::string(name);
    }
}

std::int64_t LibArchiveFile::entry_size() const { return archive_entry_size(_data->entry); }
std::int64_t LibArchiveFile::entry_mtime() const { return archive_entry_mtime(_data->entry); }

LibArchiveSource::LibArchiveSource(LibArchiveFile file)
    : DecompressingSource(file.path(), file.limits(), false), _file(std::move(file)) {
    _size = archive_entry_size(_file.data()->entry);
    _archive_bytes_at_start = static_cast<std::uint64_t>(archive_filter_bytes(_file.data()->archive, -1));
}

double LibArchiveSource::progress() const {
    return _size > 0 ? static_cast<double>(_total) / static_cast<double>(_size) : 1.0;
}

std::size_t LibArchiveSource::fill(char *target, std::size_t capacity) {
    const la_ssize_t n = archive_read_data(_file.data()->archive, target, capacity);
    if (n < 0) fail(archive_message(_file.data()->archive));
    _total += n;
    return static_cast<std::size_t>(n);
}

void LibArchiveSource::reopen() { throw VANTREL_INTERNAL_ERROR("Cannot reset an archive entry"); }

std::uint64_t LibArchiveSource::compressed_bytes_read() const {
    const std::int64_t now = archive_filter_bytes(_file.data()->archive, -1);
    return now > 0 && static_cast<std::uint64_t>(now) > _archive_bytes_at_start
               ? static_cast<std::uint64_t>(now) - _archive_bytes_at_start
               : 0;
}

} // namespace Vantrel::Reader
