#include "common/mapped_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vantrel {

struct MappedFile::MappedFileData {
    mapmode mode = READ_ONLY;
    std::byte *address = nullptr;
    std::uint64_t size = 0;

    MappedFileData() = default;
    MappedFileData(const MappedFileData &) = delete;
    MappedFileData &operator=(const MappedFileData &) = delete;
    ~MappedFileData() {
        if (address) ::munmap(address, static_cast<std::size_t>(size));
    }
};

namespace {

std::string system_text(const char *verb, const std::string &path, int error_number) {
    return std::string(verb) + " \"" + path + "\": " + errno_message(error_number);
}

} // namespace

MappedFile::MappedFile(const std::string &path, mapmode mode) {
    int open_flags = 0;
    int protection = 0;
    switch (mode) {
    case READ_ONLY:
        open_flags = O_RDONLY;
        protection = PROT_READ;
        break;
    case READ_WRITE:
        open_flags = O_RDWR;
        protection = PROT_READ | PROT_WRITE;
        break;
    default:
        throw VANTREL_INTERNAL_ERROR("mapmode");
    }
    int fd = ::open(path.c_str(), open_flags | O_CLOEXEC);
    if (fd < 0) throw MappedFileOpenError(system_text("Cannot open", path, errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        int error_number = errno;
        ::close(fd);
        throw VantrelError(system_text("Cannot read", path, error_number));
    }
    auto data = std::make_shared<MappedFileData>();
    data->mode = mode;
    data->size = static_cast<std::uint64_t>(info.st_size);
    // An empty file cannot be mapped (mmap refuses a length of 0).
    void *address = ::mmap(nullptr, static_cast<std::size_t>(data->size), protection, MAP_SHARED, fd, 0);
    int error_number = errno;
    // The mapping keeps the file; the descriptor is not needed any more.
    ::close(fd);
    if (address == MAP_FAILED) throw MappedFileOpenError(system_text("Cannot open", path, error_number));
    data->address = static_cast<std::byte *>(address);
    _data = std::move(data);
}

const std::byte *MappedFile::const_data() const {
    VANTREL_ASSERT(_data);
    return _data->address;
}

const std::byte *MappedFile::end() const {
    VANTREL_ASSERT(_data);
    return _data->address + _data->size;
}

std::byte *MappedFile::data() const {
    VANTREL_ASSERT(_data);
    VANTREL_ASSERT(_data->mode == READ_WRITE);
    return _data->address;
}

} // namespace Vantrel
