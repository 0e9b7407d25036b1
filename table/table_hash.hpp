// Content hashes of tables: a short lower-case hexadecimal text that identifies what a table
// holds (column names, types and cells, the strings and sort keys of its string tables, the
// period calendars of its period columns, optionally its properties).
//
// Versions up to 4 use BLAKE2b with a 64-byte digest, versions from 5 on BLAKE3 with a 32-byte
// digest. The version is otherwise only handed on to the hashes of custom calendar tables.
#pragma once

#include "table/calendar/calendar_table.hpp"
#include "table/table_base.hpp"

#include <string>

namespace Vantrel::Table {

// Walks the table in four phases: the descriptions of its distinct period calendars (with the
// hash of a file or wired custom calendar's own table); each column's name, cells and type code
// (a BLAKE3 of its own per column, fed into the main digest); the strings, then the sort keys,
// of each distinct raw string table (a BLAKE3 of its own per table); and, when asked for, the
// properties in name order ("Build Timestamp" of the table's system properties left out).
std::string hash_table_blake3(const TableBase &table, bool include_properties, unsigned short version);
// The same phases with everything fed straight into one BLAKE2b-512 digest; a column gives its
// name, then its type code, then its cells.
std::string hash_table_blake2(const TableBase &table, bool include_properties, int version);
// The writers' entry point: properties are always left out (the flag is not consulted);
// versions 0 to 4 use BLAKE2b-512, later versions BLAKE3.
std::string hash_table(const TableBase &table, bool include_properties, unsigned short version);

// hash_table of a custom calendar's table: what hash_table gives for a table of the same date
// and integer columns (a table that is a stored table of the engine is hashed as such).
std::string hash_calendar_table(const Calendar::CalendarTable &table, unsigned short version);

// The text that a period calendar adds to a table hash: its description and, for a file or
// wired custom calendar, the hash of its table. Fed once per distinct calendar.
std::string calendar_hash_text(const Calendar::PeriodCalendar &calendar, unsigned short version);

} // namespace Vantrel::Table
