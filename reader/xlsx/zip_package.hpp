// Read access to the parts of a zip package held in memory (a workbook file), with bounds: a part
// that expands beyond its bound, an encrypted part, a truncated or corrupt package and a file
// that is no zip at all each raise WorkbookError instead of yielding partial data.
#pragma once

#include "reader/xlsx/workbook_error.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Vantrel::Reader::Xlsx {

struct PackageLimits {
    // The most bytes one part may expand to.
    std::uint64_t max_part_bytes = std::uint64_t(1) << 30;
    // The most entries the package's directory may list.
    std::uint64_t max_entries = 100000;
};

class ZipPackage {
public:
    // The package takes the bytes; they stay in memory while it lives.
    ZipPackage(std::string bytes, PackageLimits limits = {});
    ~ZipPackage();
    ZipPackage(const ZipPackage &) = delete;
    ZipPackage &operator=(const ZipPackage &) = delete;

    // Part names compare as the package format says: without regard to ASCII letter case.
    bool has_part(std::string_view name) const;
    // The expanded bytes of a part; WorkbookError when it is missing or cannot be read whole.
    std::string read_part(std::string_view name) const;
    const std::vector<std::string> &part_names() const { return _names; }

private:
    struct Stream;
    struct Entry {
        std::uint64_t directory_offset = 0;
        std::uint64_t entry_number = 0;
    };

    std::string _bytes;
    PackageLimits _limits;
    std::unique_ptr<Stream> _stream;
    void *_zip = nullptr;
    std::vector<std::string> _names;
    std::unordered_map<std::string, Entry> _entries; // by lower-cased name
};

} // namespace Vantrel::Reader::Xlsx
