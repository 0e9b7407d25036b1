#include "reader/excel_reader.hpp"

#include "reader/spreadsheet_number_formats.hpp"
#include "reader/xlsx/workbook.hpp"

#include "chunk_table/integer_chunk_vector.hpp"

#include "common/timer.hpp"

#include "types/datetime_errors.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace Vantrel::Reader {

using Xlsx::Cell;
using Xlsx::CellType;

struct ExcelReader::ExcelReaderData {
    ExcelReaderData(std::string path_, ExcelReaderOptions options_, Logger logger_, CalendarManager &calendar_manager)
        : path(std::move(path_)), options(std::move(options_)),
          base(path, base_options(options), logger_, calendar_manager), logger(std::move(logger_)) {}

    static ReaderBaseOptions base_options(const ExcelReaderOptions &options) {
        ReaderBaseOptions out;
        out.locale = options.locale;
        out.cache_memory = options.cache_memory;
        out.cache_directory = options.cache_directory;
        out.cache_chunk_size = options.cache_chunk_size;
        out.trim = options.trim;
        out.convert_datetimes = true;
        return out;
    }

    std::string path;
    ExcelReaderOptions options;
    ReaderBase base;
    Logger logger;
    std::optional<Name> filename_column;
    std::optional<std::pair<Name, std::optional<std::int64_t>>> modified_column;
    std::optional<Name> row_number_column;
    std::map<std::uint64_t, ExcelColumnDeclaration> declared;

    Origin path_origin() const { return Origin(path, 0, 0); }
    ChunkTable::ChunkTable read(const std::string &file_path);
};

namespace {

using ExcelValue = decltype(ExcelColumnDeclaration::last_value);

// The shortest text that reads back as exactly the double (plain or exponent notation).
std::string _shortest(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string_view _trim(std::string_view text) {
    const char *spaces = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(spaces);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(spaces) - first + 1);
}

// One read: the state Algorithms 2 to 4 share.
struct RowReader {
    ExcelReader::ExcelReaderData &d;
    const std::vector<StyleNumberFormat> &styles;
    std::vector<std::int32_t> &format_slots;
    ReaderBase::TypeOverrides &type_overrides;

    const StyleNumberFormat &style_of(const Cell &cell) const {
        if (cell.style >= styles.size())
            throw Xlsx::WorkbookError("cell " + Xlsx::cell_address({cell.row, cell.column}) + " uses the style " +
                                      std::to_string(cell.style) + ", but the workbook has " + std::to_string(styles.size()));
        return styles[cell.style];
    }

    // Whether the cell's number format is the text format "@" (answers kept per style).
    std::vector<std::int8_t> text_styles;
    bool is_text_style(const Cell &cell, const Xlsx::Styles &workbook_styles) {
        const StyleNumberFormat &style = style_of(cell);
        if (text_styles.size() < styles.size()) text_styles.assign(styles.size(), -1);
        std::int8_t &known = text_styles[cell.style];
        if (known < 0) known = number_format_code(workbook_styles, style.number_format_id) == "@" ? 1 : 0;
        return known == 1;
    }

    void update_slot(std::uint64_t k, std::uint32_t id) {
        std::int32_t &slot = format_slots[k];
        if (slot == -2) return;
        if (slot == -1) slot = static_cast<std::int32_t>(id);
        else if (slot != static_cast<std::int32_t>(id)) slot = -2;
    }

    void error_cell(std::uint64_t k, const Cell &cell, const std::string &reason, ExcelValue *last) {
        d.logger.error("In column " + quote(d.base.column_name(k).text()) + ": " + reason + " in cell " +
                       Xlsx::cell_address({cell.row, cell.column}));
        d.base.add_error(k);
        if (last) *last = ExcelColumnDeclaration::Error{};
    }

    // A date-style number: the day of its serial (the time of day dropped). An impossible date
    // (serial 60) or one outside the years 1400 to 9999 is an error cell.
    void add_serial(std::uint64_t k, const Cell &cell, std::int64_t serial, ExcelValue *last) {
        if (serial < std::numeric_limits<std::int32_t>::min() || serial > std::numeric_limits<std::int32_t>::max()) {
            error_cell(k, cell, "Date out of range", last);
            return;
        }
        std::int32_t day = 0, month = 0, year = 0;
        excel_serial_to_ymd(static_cast<std::int32_t>(serial), day, month, year);
        DateValue date;
        try {
            date = DateValue::from_ymd_for_parse(year, month, day);
        } catch (const DateTimeParseError &e) {
            error_cell(k, cell, e.what(), last);
            return;
        }
        d.base.add_date(k, date);
        if (last) *last = date;
    }

    // The cell at the iterator into column k; `last` receives what was added (repeat-if-blank).
    void add_cell_value(const Cell *cell, std::uint64_t k, ExcelValue *last) {
        if (!cell || cell->type == CellType::EMPTY) {
            d.base.add_null(k);
            return;
        }
        switch (cell->type) {
        case CellType::EMPTY: break;
        case CellType::BOOLEAN: {
            const BooleanValue value = BooleanValue::from_bool(cell->value.boolean);
            d.base.add_boolean(k, value);
            format_slots[k] = -2;
            if (last) *last = value;
            return;
        }
        case CellType::INTEGER: {
            const StyleNumberFormat &style = style_of(*cell);
            update_slot(k, style.number_format_id);
            if (style.is_date) {
                add_serial(k, *cell, cell->value.integer, last);
                return;
            }
            const std::int64_t n = cell->value.integer;
            if (n == IntegerValue::null_raw || n == IntegerValue::unknown_raw) {
                error_cell(k, *cell, "Value is out of range for integer type: " + std::to_string(n), last);
                return;
            }
            d.base.add_integer(k, IntegerValue::from_raw(n));
            if (last) *last = n;
            return;
        }
        case CellType::FLOAT: {
            const StyleNumberFormat &style = style_of(*cell);
            update_slot(k, style.number_format_id);
            const double x = cell->value.real;
            if (style.is_date) {
                if (!std::isfinite(x)) {
                    error_cell(k, *cell, "Date out of range", last);
                    return;
                }
                add_serial(k, *cell, static_cast<std::int64_t>(std::trunc(std::clamp(x, -1e18, 1e18))), last);
                return;
            }
            const std::string text = _shortest(x);
            const auto &type = d.base.column_settings(k).type;
            // A number column takes the number itself, so that 100000 stored as a float reaches
            // an integer column as 100000 (its shortest text, "1e+05", is no integer text).
            const bool numeric = type && (*type == ChunkVectorType::integer || *type == ChunkVectorType::fixed100 ||
                                          *type == ChunkVectorType::double_);
            if (numeric && std::isfinite(x)) d.base.add_double(k, DoubleValue::from_raw(x), text);
            else d.base.add_string(k, text);
            if (last) *last = text;
            return;
        }
        case CellType::ERROR:
            d.base.add_error(k);
            if (last) *last = ExcelColumnDeclaration::Error{};
            return;
        case CellType::STRING: {
            std::string_view text = cell->text();
            if (d.options.trim) text = _trim(text);
            if (text.empty()) {
                d.base.add_null(k);
                return;
            }
            d.base.add_string(k, text);
            format_slots[k] = -2;
            if (last) *last = std::string(text);
            return;
        }
        }
    }

    void add_last_value(std::uint64_t k, const ExcelValue &last) {
        std::visit(
            [&](const auto &value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, std::monostate>) d.base.add_null(k);
                else if constexpr (std::is_same_v<T, ExcelColumnDeclaration::Error>) d.base.add_error(k);
                else if constexpr (std::is_same_v<T, std::int64_t>) d.base.add_integer(k, IntegerValue::from_raw(value));
                else if constexpr (std::is_same_v<T, DateValue>) d.base.add_date(k, value);
                else if constexpr (std::is_same_v<T, BooleanValue>) d.base.add_boolean(k, value);
                else d.base.add_string(k, value);
            },
            last);
    }

    void add_cell_value_repeating(const Cell *cell, std::uint64_t k, ExcelColumnDeclaration &declaration) {
        bool blank = !cell || cell->type == CellType::EMPTY;
        if (!blank && cell->type == CellType::STRING)
            blank = (d.options.trim ? _trim(cell->text()) : cell->text()).empty();
        if (blank) {
            add_last_value(k, declaration.last_value);
            return;
        }
        add_cell_value(cell, k, &declaration.last_value);
    }
};

} // namespace

ChunkTable::ChunkTable ExcelReader::ExcelReaderData::read(const std::string &file_path) {
    TimerGuard read_timer;
    TimerGuard load_timer;
    if (options.password) throw VantrelError("excel-input password protection unavailable");
    std::unique_ptr<Xlsx::Workbook> workbook;
    try {
        workbook = Xlsx::Workbook::open(file_path);
    } catch (const Xlsx::WorkbookError &e) {
        throw VantrelError(path_origin(), std::string("Error reading XLSX: ") + e.what());
    }
    load_timer.stop("Loaded workbook");

    try {
        std::string sheet_set;
        const std::uint32_t position = excel_choose_worksheet(*workbook, options, path, logger, sheet_set);
        const Xlsx::Worksheet &sheet = workbook->worksheet(position);
        const std::vector<StyleNumberFormat> styles = style_number_formats(workbook->styles());

        TimerGuard extract_timer;
        std::vector<std::string> declared_names;
        for (const auto &entry : declared) declared_names.push_back(entry.second.name.text());
        ExcelReaderDataRange data_range = excel_get_data_range(sheet, options, path, declared_names);
        assert_range_sanity(data_range);
        const std::vector<std::uint64_t> column_map = base.map_source_columns(data_range.headers);

        // The worksheet letters of each declared column (its first worksheet column).
        std::map<Name, std::string> letters;
        for (std::size_t i = 0; i < column_map.size(); ++i) {
            const auto found = declared.find(column_map[i]);
            if (found == declared.end()) continue;
            letters.emplace(found->second.name, Xlsx::column_letters(data_range.it.left_column() + static_cast<unsigned>(i)));
        }
        std::uint64_t largest = 0;
        for (const std::uint64_t k : column_map)
            if (k != NO_COLUMN) largest = std::max(largest, k + 1);
        std::vector<std::int32_t> format_slots(largest, -1);
        ReaderBase::TypeOverrides type_overrides;
        std::unique_ptr<ChunkTable::IntegerChunkVector> row_numbers;
        if (row_number_column) row_numbers = std::make_unique<ChunkTable::IntegerChunkVector>();

        RowReader rows{*this, styles, format_slots, type_overrides, {}};
        Xlsx::CellIterator &it = data_range.it;
        if (!it.at_end()) {
            for (std::int64_t i = 0;; ++i) {
                if (i == options.limit_rows) break;
                const std::uint32_t row = it.row();
                if (skip_blank_row(it)) {
                    logger.info(Origin(path, row, 0).to_string() + ": Skipped blank row");
                } else {
                    if (row_numbers) row_numbers->add(static_cast<std::int64_t>(row));
                    for (std::size_t c = 0; c < column_map.size(); ++c) {
                        const std::uint64_t k = column_map[c];
                        const Cell *cell = it.cell();
                        if (k != NO_COLUMN) {
                            const auto declaration = declared.find(k);
                            const bool has_declaration = declaration != declared.end();
                            if (has_declaration && declaration->second.settings.properties.system().has(
                                                       Table::ColumnProperties::FORMAT_PROPERTY))
                                format_slots[k] = -2;
                            if (has_declaration && declaration->second.repeat_if_blank)
                                rows.add_cell_value_repeating(cell, k, declaration->second);
                            else
                                rows.add_cell_value(cell, k, nullptr);
                            if (cell && rows.is_text_style(*cell, workbook->styles())) type_overrides[k] = Table::TypeInterpretation::STRING;
                        }
                        it.next();
                    }
                    base.end_record();
                }
                if (it.at_end()) break;
            }
        }
        extract_timer.stop("Extracted data");

        if (filename_column) base.add_constant_string_column(*filename_column, path_origin(), path);
        if (modified_column) {
            const DateTimeValue value = modified_column->second ? DateTimeValue::from_unix_seconds(*modified_column->second)
                                                                : DateTimeValue::null();
            base.add_constant_datetime_column(modified_column->first, path_origin(), value);
        }
        ChunkTable::ChunkTable table = base.finish_table(&type_overrides);
        ChunkTable::ChunkTable::Parts parts = std::move(table).take_apart();

        // Formats of the columns whose numbers all share one number format, set on the column
        // of that name (columns after a dropped one have moved).
        for (std::uint64_t k = 0; k < format_slots.size(); ++k) {
            const std::int32_t slot = format_slots[k];
            if (slot == 0 || slot == -1 || slot == -2) continue;
            const std::string code = number_format_code(workbook->styles(), static_cast<std::uint32_t>(slot));
            const std::optional<std::string> text = convert_excel_format(code);
            if (!text) continue;
            logger.info("Rewrote excel format " + code + " to " + *text);
            if (*text == "0") continue;
            const Name &name = base.column_name(k);
            for (std::size_t i = 0; i < parts.column_names.size(); ++i)
                if (parts.column_names[i] == name) parts.column_properties[i].set_format(*text);
        }
        parts.table_properties.system().set(Name("_workbook_sheet_name"), sheet.name());
        parts.table_properties.system().set(Name("_workbook_sheet_index"), std::to_string(sheet.index()));
        parts.table_properties.system().set(Name("_workbook_cell_range"), it.range().address());
        parts.table_properties.system().set(Name("_workbook_sheet_set"), sheet_set);
        if (row_numbers) {
            Table::ColumnProperties properties;
            properties.system().set(Name("Suggested Dimension"), "True");
            properties.set_summary_type("info");
            parts.column_names.push_back(*row_number_column);
            parts.column_data.push_back(std::move(row_numbers));
            parts.column_properties.push_back(std::move(properties));
        }

        // Names lose leading and trailing white space; a column left without a name goes.
        ChunkTable::ChunkTable::Parts out;
        out.table_properties = std::move(parts.table_properties);
        for (std::size_t i = 0; i < parts.column_names.size(); ++i) {
            const std::string_view trimmed = _trim(parts.column_names[i].text());
            if (trimmed.empty()) continue;
            Name name{std::string(trimmed)};
            if (const auto found = letters.find(name); found != letters.end())
                parts.column_properties[i].system().set(Name("_worksheet_column"), found->second);
            out.column_names.push_back(std::move(name));
            out.column_data.push_back(std::move(parts.column_data[i]));
            out.column_properties.push_back(std::move(parts.column_properties[i]));
        }
        ChunkTable::ChunkTable result(std::move(out.table_properties), std::move(out.column_names), std::move(out.column_data),
                                      std::move(out.column_properties));
        read_timer.stop("Read " + base.source_name());
        return result;
    } catch (const Xlsx::WorkbookError &e) {
        // The workbook's own faults found while reading (a missing shared string, a style the
        // workbook lacks) are reported as the workbook's, never as anything else.
        throw VantrelError(path_origin(), std::string("Error reading XLSX: ") + e.what());
    }
}

ExcelReader::ExcelReader(std::string path, ExcelReaderOptions options, Logger logger, CalendarManager &calendar_manager)
    : _data(std::make_shared<ExcelReaderData>(std::move(path), std::move(options), std::move(logger), calendar_manager)) {}

void ExcelReader::declare_column(const Name &name, const Origin &origin, ReaderBaseColumn settings, bool repeat_if_blank) {
    const std::uint64_t index = _data->base.declare_column(name, origin, settings);
    ExcelColumnDeclaration declaration;
    declaration.name = name;
    declaration.index = index;
    declaration.origin = origin;
    declaration.settings = std::move(settings);
    declaration.repeat_if_blank = repeat_if_blank;
    _data->declared.emplace(index, std::move(declaration));
}

void ExcelReader::drop_column(const Name &name, const Origin &origin) { _data->base.drop_column(name, origin); }

void ExcelReader::include_other_columns(const Origin &origin, ReaderBaseColumn settings) {
    _data->base.include_other_columns(origin, std::move(settings));
}

void ExcelReader::set_filename_column(Name name) { _data->filename_column = std::move(name); }

void ExcelReader::set_modified_column(Name name, std::optional<std::int64_t> seconds) {
    _data->modified_column = std::make_pair(std::move(name), seconds);
}

void ExcelReader::set_row_number_column(Name name) { _data->row_number_column = std::move(name); }

ChunkTable::ChunkTable ExcelReader::read(const std::string &file_path) { return _data->read(file_path); }

} // namespace Vantrel::Reader
