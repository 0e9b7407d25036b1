// The Ledra detail-table file: constants of the format and the texts of its refusals.
//
// Layout (version 6; little-endian, unpadded; a string is a u32 length counting its NUL, the
// bytes and the NUL; a block is a u64 content length and the content):
//   u64 magic, u16 version (0 until the file is finished), u16 0, u32 column count,
//   u64 row count, u16 warning count, u16 error count,
//   per column: name (string), type code (u16),
//   block calendars {u32 n, n x block(calendar record), u32 index per period column},
//   empty block, block data {block(cells) per column}, empty block,
//   block string tables {u32 m, m x block(string table), u32 index per string column},
//   block properties {table properties, per column its properties},
//   block diagnostics {u32 count, key and value strings}.
// Version 3 puts the string tables right after the column list and has no ordering byte in its
// string tables; version 3 stores no name after the code of a calendar record; version 5 adds the
// ordering byte.
#pragma once

#include <cstdint>

namespace Vantrel::Table::Ledra {

inline constexpr std::uint64_t MAGIC = 0x3F1E0A347B25AB44ull;
// The magic as a machine of the other byte order reads it.
inline constexpr std::uint64_t MAGIC_SWAPPED = 0x44AB257B340A1E3Full;
inline constexpr std::uint16_t VERSION = 6;
inline constexpr std::uint16_t OLDEST_READABLE_VERSION = 3;
// Offsets of the header fields.
inline constexpr std::uint64_t VERSION_OFFSET = 8;
inline constexpr std::uint64_t HEADER_SIZE = 28;
// Rows a reader accepts: fewer than this.
inline constexpr std::uint64_t ROW_LIMIT = 0xFFFFFFFDull;

inline constexpr const char *DIFFERENT_HARDWARE =
    "Ledra was built on different hardware and cannot be understood on this system";
inline constexpr const char *NOT_A_LEDRA = "File is not a Ledra";
inline constexpr const char *INCOMPLETE =
    "Ledra is incomplete - either the build was aborted or it is still being built";
inline constexpr const char *TOO_OLD =
    "Ledra was built with version of this software that is too old. Rebuild it to avoid this error.";
inline constexpr const char *TOO_NEW = "Ledra was built with a later version of this software";
inline constexpr const char *TOO_MANY_ROWS =
    "This Ledra has more rows than this build can read. Use a build with 64bit row indexes.";
inline constexpr const char *INVALID_DATE_COLUMN =
    "Invalid date column type. If this ledra is built with an older version, please rebuild it.";
inline constexpr const char *NO_LOCALE = "This Ledra does not have a locale recorded into it.";
inline constexpr const char *BAD_DATE_ENCODING_WARNING =
    "Some date columns were incorrectly encoded in this Ledra - rebuild it to ensure accurate date handling";
inline constexpr const char *SAME_CONTENT =
    "The Ledra contents are the same as the existing Ledra, so leaving the existing file";

// Names of the diagnostics entries the writer always sets.
inline constexpr const char *HASH_DIAGNOSTIC = "hash";
inline constexpr const char *LOG_DIAGNOSTIC = "log";

} // namespace Vantrel::Table::Ledra
