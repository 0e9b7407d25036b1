#include "table/print_table.hpp"

#include "table/cell_access.hpp"
#include "table/print_table_internals.hpp"

#include "types/numeric_format.hpp"

#include "common/vantrel_error.hpp"

#include <algorithm>
#include <cstdint>

namespace Vantrel::Table {

namespace {

// The length of UTF-8 text in UTF-16 code units: one per character, two for characters beyond
// the basic plane (four-byte sequences).
std::size_t utf16_length(const std::string &text) {
    std::size_t units = 0;
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if ((byte & 0xC0) != 0x80) ++units;
        if (byte >= 0xF0) ++units;
    }
    return units;
}

std::string row_label(unsigned row, unsigned header_rows, bool formatted) {
    if (row < header_rows) return "#";
    const std::int64_t number = std::int64_t(row) - header_rows + 1;
    return formatted ? format_count(number) : std::to_string(number);
}

// The length from the last alignment character to the end (0 without one).
std::size_t fraction_length(const std::string &text, PrintJustification justification) {
    const std::size_t at = text.rfind(justification == PrintJustification::Exponent ? 'e' : '.');
    return at == std::string::npos ? 0 : text.size() - at;
}

bool aligns_on_character(PrintJustification j) {
    return j == PrintJustification::DecimalPoint || j == PrintJustification::Exponent;
}

void pad(std::ostream &out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out.put(' ');
}

void check_stream(const std::ostream &out) {
    if (!out) throw VantrelError("Writing the table failed: the output stream reports an error.");
}

void report(const PrintProgressFunction &progress, std::uint64_t row, std::uint64_t total) {
    if (!progress || row % 4096 != 0) return;
    const double percent = total ? static_cast<double>(row) * 100.0 / static_cast<double>(total) : 0.0;
    progress(std::min(static_cast<int>(percent), 99), false);
}

} // namespace

namespace detail {

std::string table_locale(const TableBase &table) {
    const std::string *locale = table.table_properties().system().find(TableProperties::LOCALE_PROPERTY);
    return locale ? *locale : std::string();
}

std::string data_cell_text(const TableBase &table, unsigned row, unsigned column, PrintFlags flags,
                           const std::string &locale, char separator) {
    std::string text;
    try {
        text = has_flag(flags, PrintFlags::Formatted) ? get_display_string(table, row, column, locale)
                                                      : get_normalized_string(table, row, column, locale);
    } catch (const VantrelError &) {
        return "<unknown>";
    }
    return quoted_if_needed(std::move(text), flags, separator);
}

std::string quoted_if_needed(std::string text, PrintFlags flags, char separator) {
    if (has_flag(flags, PrintFlags::Quoted) && needs_quoting(text, separator)) return quote_field(text);
    return text;
}

PrintJustification column_justification(const TableBase &table, unsigned column) {
    const std::string *format = table.column_properties(column).system().find(ColumnProperties::FORMAT_PROPERTY);
    return justification_for(table.column_type(column), format ? std::optional<std::string>(*format) : std::nullopt);
}

} // namespace detail

void print_grid(PrintCellFunction cell, PrintJustificationFunction justification, unsigned header_rows,
                unsigned data_rows, unsigned columns, std::ostream &out, PrintProgressFunction progress,
                PrintFlags flags, char separator) {
    const std::uint64_t total = std::uint64_t(header_rows) + data_rows;
    const bool row_numbers = has_flag(flags, PrintFlags::RowNumbers);
    const bool formatted = has_flag(flags, PrintFlags::Formatted);

    if (!has_flag(flags, PrintFlags::Aligned)) {
        for (std::uint64_t r = 0; r < total; ++r) {
            const auto row = static_cast<unsigned>(r);
            if (row_numbers) out << row_label(row, header_rows, formatted);
            for (unsigned c = 0; c < columns; ++c) {
                if (c > 0 || row_numbers) out.put(separator);
                out << cell(row, c).text;
            }
            out.put('\n');
            if (r % 4096 == 0) check_stream(out);
            report(progress, r, total);
        }
    } else {
        const std::size_t label_width =
            row_numbers ? utf16_length(row_label(data_rows + header_rows, header_rows, formatted)) : 0;
        std::vector<PrintJustification> justifications(columns);
        std::vector<std::size_t> fractions(columns, 0), widths(columns, 0);
        for (unsigned c = 0; c < columns; ++c) {
            justifications[c] = justification(c);
            const bool on_character = aligns_on_character(justifications[c]);
            if (on_character)
                for (std::uint64_t r = 0; r < total; ++r) {
                    const PrintGridCell g = cell(static_cast<unsigned>(r), c);
                    if (!g.is_header) fractions[c] = std::max(fractions[c], fraction_length(g.text, justifications[c]));
                }
            for (std::uint64_t r = 0; r < total; ++r) {
                const PrintGridCell g = cell(static_cast<unsigned>(r), c);
                std::size_t width = utf16_length(g.text);
                if (on_character && !g.is_header) width += fractions[c] - fraction_length(g.text, justifications[c]);
                widths[c] = std::max(widths[c], width);
            }
            if (progress) progress(std::min<int>(static_cast<int>(std::uint64_t(c) * 50 / columns), 49), false);
        }
        for (std::uint64_t r = 0; r < total; ++r) {
            const auto row = static_cast<unsigned>(r);
            if (row_numbers) {
                const std::string label = row_label(row, header_rows, formatted);
                pad(out, label_width - utf16_length(label));
                out << label;
            }
            for (unsigned c = 0; c < columns; ++c) {
                if (c > 0 || row_numbers) out << "  ";
                const PrintGridCell g = cell(row, c);
                const std::size_t length = utf16_length(g.text);
                const bool last = c + 1 == columns;
                switch (justifications[c]) {
                case PrintJustification::Left:
                    out << g.text;
                    if (!last) pad(out, widths[c] - length);
                    break;
                case PrintJustification::Right:
                    pad(out, widths[c] - length);
                    out << g.text;
                    break;
                case PrintJustification::DecimalPoint:
                case PrintJustification::Exponent:
                    if (g.is_header) {
                        pad(out, widths[c] - length);
                        out << g.text;
                    } else {
                        const std::size_t missing = fractions[c] - fraction_length(g.text, justifications[c]);
                        pad(out, widths[c] - length - missing);
                        out << g.text;
                        if (!last) pad(out, missing);
                    }
                    break;
                default:
                    throw InternalError("unexpected justification " +
                                        std::to_string(static_cast<int>(justifications[c])));
                }
            }
            out.put('\n');
            if (r % 4096 == 0) check_stream(out);
            report(progress, r, total);
        }
    }
    out.flush();
    check_stream(out);
    if (progress) progress(100, true);
}

unsigned header_row_count(const TableBase &table) {
    std::size_t most = 0;
    for (unsigned c = 0; c < table.column_count(); ++c)
        most = std::max(most, table.column_properties(c).ordered_properties().size());
    return static_cast<unsigned>(most + 1);
}

std::string header_text(unsigned header_row, unsigned header_rows, const Name &name, const ColumnProperties &properties) {
    if (header_row + 1 == header_rows) {
        for (const Name *property : {&ColumnProperties::LABEL_PROPERTY, &ColumnProperties::CROSS_SUMMARY_LABEL_PROPERTY,
                                     &ColumnProperties::CROSS_SUMMARY_NAME_PROPERTY})
            if (const std::string *text = properties.system().find(*property)) return *text;
        return name.text();
    }
    const ColumnProperties::OrderedProperties &cross = properties.ordered_properties();
    return header_row < cross.size() ? cross[header_row].second : std::string();
}

PrintJustification justification_for(const ColumnType &type, const std::optional<std::string> &format) {
    const bool numeric = type.is_integer() || type.is_fixed100() || type.is_double();
    if (format && format->find('E') != std::string::npos && numeric) return PrintJustification::Exponent;
    if (type.is_integer()) return PrintJustification::Right;
    if (numeric) return PrintJustification::DecimalPoint;
    return PrintJustification::Left;
}

bool needs_quoting(const std::string &text, char separator) {
    if (text.empty()) return false;
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return true;
    for (std::size_t i = first; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == separator || ch == '\n' || ch == '\r' || ch == '"') return true;
    }
    return false;
}

std::string quote_field(const std::string &text) {
    std::string out = "\"";
    for (const char ch : text) {
        if (ch == '"') out += '"';
        out += ch;
    }
    out += '"';
    return out;
}

void log_print_progress(Logger &logger, int percent, bool final) {
    if (final || logger.progress_due()) logger.info("  " + std::to_string(percent) + "%");
}

void print_table(const TableBase &table, std::ostream &out, Logger &logger, unsigned max_rows, PrintFlags flags,
                 char separator) {
    unsigned rows = table.row_count();
    if (max_rows != 0 && max_rows < rows) rows = max_rows;
    const unsigned columns = table.column_count();
    const unsigned header_rows = has_flag(flags, PrintFlags::Headers) ? header_row_count(table) : 0;
    if (rows > MAX_ROWS - header_rows) throw VantrelError("Too many rows in output table");
    PrintProgressFunction progress;
    if (columns != 0 && rows > 100000 / columns)
        progress = [&logger](int percent, bool final) { log_print_progress(logger, percent, final); };
    const std::string locale = detail::table_locale(table);
    auto cell = [&](unsigned r, unsigned c) {
        if (r < header_rows)
            return PrintGridCell{detail::quoted_if_needed(header_text(r, header_rows, table.column_name(c),
                                                                      table.column_properties(c)),
                                                          flags, separator),
                                 true};
        return PrintGridCell{detail::data_cell_text(table, r - header_rows, c, flags, locale, separator), false};
    };
    print_grid(cell, [&](unsigned c) { return detail::column_justification(table, c); }, header_rows, rows, columns,
               out, progress, flags, separator);
}

void print_table_tab_separated(const TableBase &table, std::ostream &out, Logger &logger, unsigned, PrintFlags flags) {
    print_table(table, out, logger, 0, flags, '\t');
}

unsigned count_equal_leading_columns(const TableBase &a, unsigned row_a, const TableBase &b, unsigned row_b,
                                     unsigned count) {
    for (unsigned k = 0; k < count; ++k)
        if (_get_raw(a.column_type(k), a.get_ptr(row_a, k)) != _get_raw(b.column_type(k), b.get_ptr(row_b, k))) return k;
    return count;
}

} // namespace Vantrel::Table
