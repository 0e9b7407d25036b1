// The reader base's value intake: texts parsed by the column's type, typed values converted to
// it, nulls, errors and the end of a record. A value that cannot be taken is logged and stored as
// the column's error value; reading never stops for it.
#include "reader/reader_base_data.hpp"

#include "chunk_table/boolean_chunk_vector.hpp"
#include "chunk_table/date_chunk_vector.hpp"
#include "chunk_table/datetime_chunk_vector.hpp"
#include "chunk_table/double_chunk_vector.hpp"
#include "chunk_table/fixed100_chunk_vector.hpp"
#include "chunk_table/integer_chunk_vector.hpp"
#include "chunk_table/string_chunk_vector.hpp"

#include "types/datetime_errors.hpp"
#include "types/local_date_time.hpp"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace Vantrel::Reader {

using namespace Vantrel::ChunkTable;

namespace {

constexpr std::int64_t INT64_NULL = std::numeric_limits<std::int64_t>::min() + 1;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view trim_view(std::string_view text) {
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && is_space(text[b])) ++b;
    while (e > b && is_space(text[e - 1])) --e;
    return text.substr(b, e - b);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

enum class Conversion { ok, overflow, incomplete };

// The text read as the C library's strtoll reads base 10 (leading white space skipped, an
// optional sign, digits), where every byte must be used.
Conversion convert_int64(std::string_view text, std::int64_t &value) {
    std::size_t i = 0;
    while (i < text.size() && is_space(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t first_digit = i;
    std::uint64_t magnitude = 0;
    bool overflow = false;
    const std::uint64_t limit = negative ? std::uint64_t(1) << 63 : (std::uint64_t(1) << 63) - 1;
    for (; i < text.size() && is_digit(text[i]); ++i) {
        const unsigned d = static_cast<unsigned>(text[i] - '0');
        if (magnitude > (limit - d) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + d;
    }
    if (i == first_digit) return Conversion::incomplete;
    if (overflow) return Conversion::overflow;
    if (i != text.size()) return Conversion::incomplete;
    value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return Conversion::ok;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

enum class DoubleText { number, word, invalid };

// The decimal grammar of double texts: sign, digits, a decimal mark ('.' or ','), digits (at
// least one digit in all), an optional exponent; or the words nan (with an optional parenthesised
// text), inf and infinity. `negative_exponent` tells an underflow from an overflow.
DoubleText classify_double(std::string_view text, bool &negative_exponent) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::string_view rest = text.substr(i);
    if (equals_ignoring_case(rest, "inf") || equals_ignoring_case(rest, "infinity")) return DoubleText::word;
    if (rest.size() >= 3 && equals_ignoring_case(rest.substr(0, 3), "nan")) {
        if (rest.size() == 3) return DoubleText::word;
        if (rest[3] == '(' && rest.back() == ')') return DoubleText::word;
        return DoubleText::invalid;
    }
    std::size_t digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        ++i;
        while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return DoubleText::invalid;
    negative_exponent = false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative_exponent = text[i++] == '-';
        std::size_t exponent_digits = 0;
        while (i < text.size() && is_digit(text[i])) ++i, ++exponent_digits;
        if (exponent_digits == 0) return DoubleText::invalid;
    }
    return i == text.size() ? DoubleText::number : DoubleText::invalid;
}

locale_t c_locale() {
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

// A text that matched the decimal grammar; false when its magnitude is beyond the double range.
bool convert_double(std::string_view text, bool negative_exponent, double &value) {
    char buffer[128];
    std::string long_buffer;
    char *p = buffer;
    if (text.size() + 1 > sizeof(buffer)) {
        long_buffer.resize(text.size() + 1);
        p = long_buffer.data();
    }
    for (std::size_t i = 0; i < text.size(); ++i) p[i] = text[i] == ',' ? '.' : text[i];
    p[text.size()] = '\0';
    const char *begin = p[0] == '+' ? p + 1 : p;
    const auto result = std::from_chars(begin, p + text.size(), value);
    if (result.ec == std::errc() && result.ptr == p + text.size()) return true;
    // Out of range: an underflow reads as the nearest value (zero or a subnormal).
    if (!negative_exponent) return false;
    value = ::strtod_l(p, nullptr, c_locale());
    return std::isfinite(value);
}

std::int64_t round_half_away(std::int64_t hundredths) {
    return hundredths >= 0 ? (hundredths + 50) / 100 : (hundredths - 50) / 100;
}

// A double rounded half away from zero, when it lies in the integer range.
bool double_to_int64(double x, std::int64_t &out) {
    const double r = std::round(x);
    if (!(r > -9223372036854775808.0 && r < 9223372036854775808.0)) return false;
    out = static_cast<std::int64_t>(r);
    return out > INT64_NULL;
}

const char *DEFAULT_DATE_FORMAT = "YYYY/MM/DD";
const char *DEFAULT_DATETIME_FORMAT = "YYYY/MM/DD hh:mm:ss";

} // namespace

// ---------------------------------------------------------------------------------------------
// Texts

namespace {

void add_typed_null(ReaderBaseColumnData &c) { c.typed->add_null(); }
void add_typed_error(ReaderBaseColumnData &c) { c.typed->add_unknown(); }

} // namespace

void ReaderBase::add_string(std::uint64_t colid, std::string_view text) {
    if (colid == NO_COLUMN) return;
    ReaderBaseData &d = *_data;
    ReaderBaseColumnData &c = d.get_column(colid);
    if (c.dropped) return;
    if (text.data() == nullptr) {
        add_null(colid);
        return;
    }
    if (d.options.trim) text = trim_view(text);
    for (const std::string &null_text : c.settings.null_texts) {
        if (null_text.size() == text.size() && null_text == text) {
            add_null(colid);
            return;
        }
    }
    if (c.untyped) {
        try {
            c.untyped->add(text, c.warn);
        } catch (const StringDecodeError &e) {
            d.value_error(c, e.what());
            c.untyped->add_unknown();
        }
        return;
    }

    const ChunkVectorType type = *c.settings.type;
    const std::string_view original = text;
    bool negate = false;
    if (type == ChunkVectorType::integer || type == ChunkVectorType::fixed100 || type == ChunkVectorType::double_) {
        if (text.empty() || text[0] == '\0') {
            add_typed_null(c);
            return;
        }
        if (text.size() >= 2 && text.back() == '-') {
            negate = true;
            text.remove_suffix(1);
        }
    }

    switch (type) {
    case ChunkVectorType::integer: {
        std::int64_t value = 0;
        const Conversion conversion = convert_int64(text, value);
        if (conversion == Conversion::ok && negate) value = -value;
        if (conversion == Conversion::overflow || (conversion == Conversion::ok && value <= INT64_NULL)) {
            d.value_error(c, "Value is out of range for integer type: " + std::string(original));
            add_typed_error(c);
        } else if (conversion == Conversion::incomplete) {
            d.value_error(c, "Cannot parse integer value " + quote(original));
            add_typed_error(c);
        } else {
            static_cast<IntegerChunkVector &>(*c.typed).add(value);
        }
        return;
    }
    case ChunkVectorType::fixed100: {
        std::string digits(text);
        std::size_t mark = digits.find('.');
        if (mark == std::string::npos) mark = digits.find(',');
        if (mark == std::string::npos) {
            digits += "00";
        } else {
            std::size_t end = digits.size();
            while (end > mark + 1 && digits[end - 1] == '0') --end;
            const std::size_t after = end - mark - 1;
            if (after == 0) {
                digits.replace(mark, std::string::npos, "00");
            } else if (after == 1) {
                digits.erase(mark, 1);
                digits.resize(end - 1);
                digits += '0';
            } else if (after == 2) {
                digits.erase(mark, 1);
                digits.resize(end - 1);
            } else {
                d.value_error(c, "Value is out of range for fixed100 type: " + std::string(original));
                add_typed_error(c);
                return;
            }
        }
        std::int64_t value = 0;
        const Conversion conversion = convert_int64(digits, value);
        if (conversion == Conversion::overflow || (conversion == Conversion::ok && value <= INT64_NULL)) {
            bool is_null_text = false;
            for (const std::string &null_text : c.settings.null_texts) is_null_text |= null_text == text;
            if (is_null_text) {
                add_typed_null(c);
            } else {
                d.value_error(c, "Value is out of range for fixed100 type: " + std::string(original));
                add_typed_error(c);
            }
        } else if (conversion == Conversion::incomplete) {
            d.value_error(c, "Cannot parse fixed100 value " + quote(original));
            add_typed_error(c);
        } else {
            static_cast<Fixed100ChunkVector &>(*c.typed).add(Fixed100Value::from_raw(negate ? -value : value));
        }
        return;
    }
    case ChunkVectorType::double_: {
        bool negative_exponent = false;
        const DoubleText kind = classify_double(text, negative_exponent);
        double value = 0;
        if (kind == DoubleText::word) {
            add_typed_error(c);
        } else if (kind == DoubleText::number && convert_double(text, negative_exponent, value)) {
            if (negate) value = -value;
            static_cast<DoubleChunkVector &>(*c.typed).add(DoubleValue::from_raw(value));
        } else {
            d.value_error(c, "Value is out of range for double type: " + std::string(original));
            add_typed_error(c);
        }
        return;
    }
    case ChunkVectorType::string:
        try {
            static_cast<StringChunkVector &>(*c.typed).add(text);
        } catch (const StringDecodeError &e) {
            d.value_error(c, e.what());
            add_typed_error(c);
        }
        return;
    case ChunkVectorType::boolean: {
        const BooleanFormat &format = std::get<BooleanFormat>(c.parser);
        try {
            static_cast<BooleanChunkVector &>(*c.typed).add(format.parse(text));
        } catch (const BooleanParseError &) {
            if (text.empty()) {
                add_typed_null(c);
                return;
            }
            std::string message = "Cannot parse boolean value " + quote(text);
            if (c.settings.input_format)
                message += " with format " + quote(*c.settings.input_format);
            else
                message += " with the default format (looking for " + quote("True") + " or " + quote("False") + ")";
            d.value_error(c, message);
            add_typed_error(c);
        }
        return;
    }
    case ChunkVectorType::date: {
        const DateParser &parser = std::get<DateParser>(c.parser);
        const std::string format = c.settings.input_format.value_or(DEFAULT_DATE_FORMAT);
        try {
            static_cast<DateChunkVector &>(*c.typed).add(parser.parse_date(text));
        } catch (const DateTimeFormatError &e) {
            if (text.empty()) {
                add_typed_null(c);
                return;
            }
            d.value_error(c, "Cannot parse date value " + quote(text) + " with format " + quote(format) + ": " + e.what());
            add_typed_error(c);
        } catch (const DateTimeParseError &) {
            if (text.empty()) {
                add_typed_null(c);
                return;
            }
            d.value_error(c, "Cannot parse date value " + quote(text) + " with format " + quote(format));
            add_typed_error(c);
        }
        return;
    }
    case ChunkVectorType::period: {
        auto &periods = static_cast<PeriodChunkVector &>(*c.typed);
        try {
            periods.add(c.settings.calendar->parse(text, c.period_format.c_str(), 1900));
        } catch (const Table::Calendar::CustomPeriodError &e) {
            if (text.empty()) {
                add_typed_null(c);
                return;
            }
            d.value_error(c, "Cannot parse custom period value " + quote(text) + ": " + e.what());
            add_typed_error(c);
        } catch (const DateTimeParseError &e) {
            if (text.empty()) {
                add_typed_null(c);
                return;
            }
            d.value_error(c, "Cannot parse period value " + quote(text) + " with format " + quote(c.period_format) +
                                 ": " + e.what());
            add_typed_error(c);
        }
        return;
    }
    case ChunkVectorType::datetime: {
        const DateTimeParser &parser = std::get<DateTimeParser>(c.parser);
        auto &datetimes = static_cast<DateTimeChunkVector &>(*c.typed);
        const std::string format = c.settings.input_format.value_or(DEFAULT_DATETIME_FORMAT);
        try {
            if (c.settings.input_time_zone) (void)create_timezone_safe(*c.settings.input_time_zone);
            DateTimeValue value = parser.parse_datetime(text);
            if (c.settings.input_time_zone && !value.is_null() && !value.is_unknown())
                value = DateTimeValue::from_raw(local_to_utc(value.raw(), *c.settings.input_time_zone));
            datetimes.add(value);
        } catch (const UnknownTimezoneError &e) {
            d.value_error(c, e.what());
            add_typed_error(c);
        } catch (const DateTimeParseError &) {
            if (text.empty()) {
                add_typed_null(c);
                return;
            }
            d.value_error(c, "Cannot parse datetime value " + quote(text) + " with format " + quote(format));
            add_typed_error(c);
        }
        return;
    }
    }
}

// ---------------------------------------------------------------------------------------------
// Typed values

namespace {

const char *kind_word(int kind) {
    static const char *words[] = {"boolean", "integer", "fixed100", "double", "date", "datetime"};
    return words[kind];
}

enum Kind { BOOLEAN = 0, INTEGER = 1, FIXED100 = 2, DOUBLE = 3, DATE = 4, DATETIME = 5 };

// One typed value with what the conversions need of it.
struct TypedValue {
    TypedValue(Kind kind_, bool is_null_, bool is_error_) : kind(kind_), is_null(is_null_), is_error(is_error_) {}
    Kind kind;
    bool is_null;
    bool is_error;
    std::int64_t integer = 0; // integer value, fixed100 hundredths, date days, datetime raw, boolean byte
    double number = 0;

    // The value's own text, made only where a conversion needs it (string columns, untyped
    // columns of non-numbers, messages).
    std::string text() const {
        switch (kind) {
        case BOOLEAN: return BooleanValue::from_raw(static_cast<BooleanValue::raw_t>(integer)).to_string();
        case INTEGER: return IntegerValue::from_raw(integer).to_string();
        case FIXED100: return Fixed100Value::from_raw(integer).to_string();
        case DOUBLE: return DoubleValue::from_raw(number).to_string();
        case DATE: return DateValue::from_raw(static_cast<std::int32_t>(integer)).to_string();
        case DATETIME: return DateTimeValue::from_raw(integer).to_string();
        }
        return {};
    }
};

} // namespace

namespace {

void refuse(ReaderBase::ReaderBaseData &d, ReaderBaseColumnData &c, Kind kind) {
    d.value_error(c, std::string("Cannot add ") + kind_word(kind) + " value to " + describe_column_type(*c.settings.type) +
                         " column");
    c.typed->add_unknown();
}

void out_of_range(ReaderBase::ReaderBaseData &d, ReaderBaseColumnData &c, const std::string &value_text) {
    const bool fixed = *c.settings.type == ChunkVectorType::fixed100;
    d.value_error(c, std::string("Value is out of range for ") + (fixed ? "fixed100" : "integer") + " type: " + value_text);
    c.typed->add_unknown();
}

// Adds a typed value to a column: the untyped storage keeps it for inference, a typed column
// converts it by the conversion table.
void add_typed(ReaderBase::ReaderBaseData &d, ReaderBaseColumnData &c, const TypedValue &v, std::string_view raw_text) {
    if (d.options.trim) raw_text = trim_view(raw_text);
    if (c.untyped) {
        switch (v.kind) {
        case INTEGER: c.untyped->add(IntegerValue::from_raw(v.integer), raw_text, c.warn); return;
        case FIXED100: c.untyped->add(Fixed100Value::from_raw(v.integer), raw_text, c.warn); return;
        case DOUBLE: c.untyped->add(DoubleValue::from_raw(v.number), raw_text, c.warn); return;
        default:
            if (v.is_null)
                c.untyped->add_null();
            else if (v.is_error)
                c.untyped->add_unknown();
            else
                if (raw_text.empty())
                c.untyped->add(v.text(), c.warn);
            else
                c.untyped->add(raw_text, c.warn);
            return;
        }
    }
    const ChunkVectorType type = *c.settings.type;
    if (type == ChunkVectorType::string) {
        auto &strings = static_cast<StringChunkVector &>(*c.typed);
        try {
            if (!raw_text.empty())
                strings.add(raw_text);
            else if (v.is_null)
                strings.add_null();
            else if (v.is_error)
                strings.add_unknown();
            else
                strings.add(v.text());
        } catch (const StringDecodeError &e) {
            d.value_error(c, e.what());
            strings.add_unknown();
        }
        return;
    }
    // Nulls and errors stay what they are in any column; other values of an unfit kind are
    // refused.
    if (v.is_null) {
        c.typed->add_null();
        return;
    }
    if (v.is_error) {
        c.typed->add_unknown();
        return;
    }
    const bool numeric_value = v.kind == INTEGER || v.kind == FIXED100 || v.kind == DOUBLE;
    const bool temporal_value = v.kind == DATE || v.kind == DATETIME;
    bool allowed = false;
    switch (type) {
    case ChunkVectorType::boolean: allowed = v.kind == BOOLEAN || numeric_value; break;
    case ChunkVectorType::integer:
    case ChunkVectorType::fixed100:
    case ChunkVectorType::double_: allowed = numeric_value; break;
    case ChunkVectorType::date:
    case ChunkVectorType::period:
    case ChunkVectorType::datetime: allowed = temporal_value; break;
    case ChunkVectorType::string: allowed = true; break;
    }
    if (!allowed) {
        refuse(d, c, v.kind);
        return;
    }
    switch (type) {
    case ChunkVectorType::boolean: {
        bool b = false;
        switch (v.kind) {
        case BOOLEAN: b = v.integer != 0; break;
        case INTEGER:
        case FIXED100: b = v.integer != 0; break;
        case DOUBLE: b = v.number != 0; break;
        default: break;
        }
        static_cast<BooleanChunkVector &>(*c.typed).add(BooleanValue::from_bool(b));
        return;
    }
    case ChunkVectorType::integer: {
        std::int64_t out = 0;
        if (v.kind == INTEGER) {
            out = v.integer;
        } else if (v.kind == FIXED100) {
            out = round_half_away(v.integer);
        } else if (!double_to_int64(v.number, out)) {
            out_of_range(d, c, v.text());
            return;
        }
        static_cast<IntegerChunkVector &>(*c.typed).add(out);
        return;
    }
    case ChunkVectorType::fixed100: {
        std::int64_t out = 0;
        if (v.kind == INTEGER) {
            if (v.integer > 92233720368547758 || v.integer < -92233720368547758) {
                out_of_range(d, c, v.text());
                return;
            }
            out = v.integer * 100;
        } else if (v.kind == FIXED100) {
            out = v.integer;
        } else if (!double_to_int64(v.number * 100.0, out)) {
            out_of_range(d, c, v.text());
            return;
        }
        static_cast<Fixed100ChunkVector &>(*c.typed).add(Fixed100Value::from_raw(out));
        return;
    }
    case ChunkVectorType::double_: {
        double out = v.kind == INTEGER ? static_cast<double>(v.integer)
                     : v.kind == FIXED100 ? static_cast<double>(v.integer) / 100.0
                                          : v.number;
        static_cast<DoubleChunkVector &>(*c.typed).add(DoubleValue::from_raw(out));
        return;
    }
    case ChunkVectorType::date: {
        const std::int32_t day = v.kind == DATE ? static_cast<std::int32_t>(v.integer)
                                                : DateTimeValue::from_raw(v.integer).date_part().raw();
        static_cast<DateChunkVector &>(*c.typed).add(DateValue::from_raw(day));
        return;
    }
    case ChunkVectorType::period: {
        const std::int32_t day = v.kind == DATE ? static_cast<std::int32_t>(v.integer)
                                                : DateTimeValue::from_raw(v.integer).date_part().raw();
        auto &periods = static_cast<PeriodChunkVector &>(*c.typed);
        periods.add(c.settings.calendar->period(DateValue::from_raw(day)));
        return;
    }
    case ChunkVectorType::datetime: {
        const DateTimeValue out =
            v.kind == DATETIME ? DateTimeValue::from_raw(v.integer)
                               : DateTimeValue::combine(DateValue::from_raw(static_cast<std::int32_t>(v.integer)),
                                                        TimeValue::from_raw(0));
        static_cast<DateTimeChunkVector &>(*c.typed).add(out);
        return;
    }
    case ChunkVectorType::string: break;
    }
}

} // namespace

#define VANTREL_READER_PROLOGUE                                                                    \
    if (colid == NO_COLUMN) return;                                                                \
    ReaderBaseData &d = *_data;                                                                    \
    ReaderBaseColumnData &c = d.get_column(colid);                                                 \
    if (c.dropped) return

void ReaderBase::add_boolean(std::uint64_t colid, BooleanValue value, std::string_view raw_text) {
    VANTREL_READER_PROLOGUE;
    TypedValue v{BOOLEAN, value.raw() == BooleanValue::null_raw, value.raw() == BooleanValue::unknown_raw};
    v.integer = value.raw();
    add_typed(d, c, v, raw_text);
}

void ReaderBase::add_integer(std::uint64_t colid, IntegerValue value, std::string_view raw_text) {
    VANTREL_READER_PROLOGUE;
    TypedValue v{INTEGER, value.is_null(), value.is_unknown()};
    v.integer = value.raw();
    add_typed(d, c, v, raw_text);
}

void ReaderBase::add_fixed100(std::uint64_t colid, Fixed100Value value, std::string_view raw_text) {
    VANTREL_READER_PROLOGUE;
    TypedValue v{FIXED100, value.is_null(), value.is_unknown()};
    v.integer = value.raw();
    add_typed(d, c, v, raw_text);
}

void ReaderBase::add_double(std::uint64_t colid, DoubleValue value, std::string_view raw_text) {
    VANTREL_READER_PROLOGUE;
    const double x = value.raw();
    TypedValue v{DOUBLE, x == -std::numeric_limits<double>::infinity(), std::isnan(x)};
    v.number = x;
    add_typed(d, c, v, raw_text);
}

void ReaderBase::add_date(std::uint64_t colid, DateValue value, std::string_view raw_text) {
    VANTREL_READER_PROLOGUE;
    TypedValue v{DATE, value.is_null(), value.is_unknown()};
    v.integer = value.raw();
    add_typed(d, c, v, raw_text);
}

void ReaderBase::add_datetime(std::uint64_t colid, DateTimeValue value, std::string_view raw_text) {
    VANTREL_READER_PROLOGUE;
    // The day part decides: a reserved null or error day makes the whole value null or error.
    const DateValue day = value.date_part();
    TypedValue v{DATETIME, value.raw() == DateTimeValue::null_raw || day.is_null(),
                 value.raw() == DateTimeValue::unknown_raw || day.is_unknown()};
    if (v.is_null && v.is_error) v.is_error = false;
    v.integer = value.raw();
    add_typed(d, c, v, raw_text);
}

void ReaderBase::add_null(std::uint64_t colid) {
    VANTREL_READER_PROLOGUE;
    if (c.typed)
        c.typed->add_null();
    else
        c.untyped->add_null();
}

void ReaderBase::add_error(std::uint64_t colid) {
    VANTREL_READER_PROLOGUE;
    if (c.typed)
        c.typed->add_unknown();
    else
        c.untyped->add_unknown();
}

#undef VANTREL_READER_PROLOGUE

} // namespace Vantrel::Reader
