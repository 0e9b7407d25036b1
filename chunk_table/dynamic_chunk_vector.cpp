#include "chunk_table/dynamic_chunk_vector.hpp"

#include "chunk_table/double_chunk_vector.hpp"
#include "chunk_table/fixed100_chunk_vector.hpp"
#include "chunk_table/integer_chunk_vector.hpp"
#include "chunk_table/string_chunk_vector.hpp"

#include "common/vantrel_error.hpp"

#include <boost/numeric/conversion/cast.hpp>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Vantrel::ChunkTable {

namespace {

// The largest magnitude whose hundredths fit 64 bits.
constexpr std::int64_t FIXED100_LIMIT = 92233720368547758;

const std::string EMPTY_DETAIL;

const char *const W1 = "Value is out of range for integer type, switching to double: ";
const char *const W2 = "Value is out of range for fixed100 type, switching to double: ";
const char *const W3 = "Value is out of range for double type, switching to string: ";

std::string format_int(const char *prefix, int a) { return prefix + std::to_string(a); }

// Digits before and after the decimal separator (either "." or ","), an optional sign, an
// optional exponent; nothing else. At least one digit in the mantissa.
bool parse_real(std::string_view text, double &out) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t mantissa_start = i;
    std::size_t digits = 0, separator = std::string_view::npos;
    for (; i < n; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if ((c == '.' || c == ',') && separator == std::string_view::npos) {
            separator = i;
        } else {
            break;
        }
    }
    if (digits == 0) return false;
    const std::size_t mantissa_end = i;
    std::int64_t exponent = 0;
    if (i < n) {
        if (text[i] != 'e' && text[i] != 'E') return false;
        ++i;
        bool exponent_negative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) exponent_negative = text[i++] == '-';
        if (i == n) return false;
        for (; i < n; ++i) {
            const char c = text[i];
            if (c < '0' || c > '9') return false;
            if (exponent < 100000) exponent = exponent * 10 + (c - '0');
        }
        if (exponent_negative) exponent = -exponent;
    }

    // A plain "[-]digits[.digits]e[-]digits" copy for the conversion (the separator may be a
    // comma and the sign a plus, which from_chars does not take).
    std::string buffer;
    buffer.reserve(mantissa_end - mantissa_start + 16);
    buffer.append(text.substr(mantissa_start, mantissa_end - mantissa_start));
    if (separator != std::string_view::npos) buffer[separator - mantissa_start] = '.';
    if (exponent != 0) {
        buffer.push_back('e');
        buffer.append(std::to_string(exponent));
    }
    double value = 0.0;
    const auto result = std::from_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large becomes infinite; too small rounds to zero, as a decimal conversion does. The
        // decimal exponent of the first non-zero digit tells which.
        const std::string_view mantissa = text.substr(mantissa_start, mantissa_end - mantissa_start);
        std::int64_t integer_digits = 0;
        for (const char c : mantissa) {
            if (c == '.' || c == ',') break;
            ++integer_digits;
        }
        std::int64_t k = 0;
        bool nonzero = false;
        std::int64_t position = 0;
        for (const char c : mantissa) {
            if (c == '.' || c == ',') continue;
            if (c != '0') {
                position = integer_digits - 1 - k;
                nonzero = true;
                break;
            }
            ++k;
        }
        value = !nonzero || exponent + position < 0 ? 0.0 : HUGE_VAL;
    } else if (result.ec != std::errc() || result.ptr != buffer.data() + buffer.size()) {
        return false;
    }
    out = negative ? -value : value;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Texts of numbers

std::string integer_column_text(std::int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string fixed100_column_text(std::int64_t hundredths) { return Fixed100Value::from_raw(hundredths).to_string(); }

std::string double_column_text(double value) {
    char buffer[64];
    for (int precision = 10; precision <= 17; ++precision) {
        const auto result =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
        double back = 0.0;
        std::from_chars(buffer, result.ptr, back);
        if (back == value || precision == 17) return std::string(buffer, result.ptr);
    }
    return std::string();
}

bool double_text_round_trips(std::string_view token) {
    std::size_t i = 0;
    if (!token.empty() && token[0] == '-') ++i;
    const std::size_t digits_start = i;
    std::int64_t integer_digits = 0, k = 0;
    std::int64_t first = -1, last = -1; // digit positions of the first and last non-zero digit
    bool separator = false;
    for (; i < token.size(); ++i) {
        const char c = token[i];
        if (c == '.') {
            if (separator) return false;
            separator = true;
            continue;
        }
        // A decimal comma never comes back: the number prints with a point.
        if (c < '0' || c > '9') return false;
        if (!separator) ++integer_digits;
        if (c != '0') {
            if (first < 0) first = k;
            last = k;
        }
        ++k;
    }
    if (first < 0) return token == "0" || token == "-0"; // zero prints as "0" or "-0"
    // Forms a printed number never has (a reader may pass them with its own type and no flags):
    // no integer digit, leading zeros, a trailing separator or trailing fraction zeros.
    if (integer_digits == 0 || (integer_digits > 1 && token[digits_start] == '0')) return false;
    if (separator && (token.back() == '.' || token.back() == '0')) return false;
    const std::int64_t significant = last - first + 1;
    const std::int64_t exponent = integer_digits - 1 - first;
    // Ten significant digits print exactly; fixed notation runs from 1e-4 to below 1e10. A
    // canonical token has no zeros to trim and no leading zeros, so the texts then agree.
    return significant <= 10 && exponent >= -4 && exponent <= 9;
}

namespace {

// Whether an integer token (an optional minus, then digits) is the integer's own text: zero
// without a minus, no leading zeros.
bool integer_token_round_trips(std::string_view token, std::int64_t value) {
    if (value == 0) return token == "0";
    return token[token[0] == '-' ? 1 : 0] != '0';
}

// Whether the double of an integer prints as the integer's own decimal text.
bool integer_prints_exactly(std::int64_t value) { return value > -10000000000 && value < 10000000000; }

// Whether the double h / 100.0 prints as the fixed100 text of h.
bool fixed100_prints_exactly(std::int64_t hundredths) {
    if (hundredths == 0) return true;
    std::uint64_t h = hundredths < 0 ? ~static_cast<std::uint64_t>(hundredths) + 1 : static_cast<std::uint64_t>(hundredths);
    std::int64_t digits = 0, trailing = 0;
    bool seen = false;
    for (std::uint64_t x = h; x != 0; x /= 10) {
        if (!seen && x % 10 == 0)
            ++trailing;
        else
            seen = true;
        ++digits;
    }
    const std::int64_t significant = digits - trailing;
    const std::int64_t exponent = digits - 1 - 2;
    return significant <= 10 && exponent <= 9;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

DynamicChunkVector::DynamicChunkVector(std::string locale, StringOrdering ordering, bool unique, bool memory_hint)
    : _locale(std::move(locale)), _string_ordering(ordering), _unique(unique), _memory_hint(memory_hint) {}

DynamicChunkVector::DynamicChunkVector(DynamicChunkVector &&other) noexcept
    : _cache_settings(std::move(other._cache_settings)), _cache_configured(other._cache_configured),
      _type(other._type), _pending(std::move(other._pending)), _vector(std::move(other._vector)),
      _flags(other._flags), _locale(std::move(other._locale)), _string_ordering(other._string_ordering),
      _unique(other._unique), _memory_hint(other._memory_hint), _non_canonical(std::move(other._non_canonical)),
      _exactness_texts(other._exactness_texts) {
    other._pending.clear();
    other._non_canonical.clear();
}

DynamicChunkVector::~DynamicChunkVector() = default;

void DynamicChunkVector::setup_cache(const ChunkVectorCacheSettings &settings) {
    if (_vector) throw VANTREL_INTERNAL_ERROR("data already added");
    _cache_settings = settings;
    _cache_configured = true;
}

void DynamicChunkVector::set_memory_budget(std::uint64_t bytes) {
    if (_vector)
        _vector->set_memory_budget(bytes);
    else
        _cache_settings.memory_budget = bytes;
}

std::uint32_t DynamicChunkVector::size() const {
    if (_type == DynamicChunkVectorType::TYPE_NONE) return boost::numeric_cast<std::uint32_t>(_pending.size());
    return _vector->size();
}

IntegerChunkVector &DynamicChunkVector::_integers() { return static_cast<IntegerChunkVector &>(*_vector); }
Fixed100ChunkVector &DynamicChunkVector::_fixed() { return static_cast<Fixed100ChunkVector &>(*_vector); }
DoubleChunkVector &DynamicChunkVector::_doubles() { return static_cast<DoubleChunkVector &>(*_vector); }
StringChunkVector &DynamicChunkVector::_strings() { return static_cast<StringChunkVector &>(*_vector); }

std::unique_ptr<TypedChunkVector> DynamicChunkVector::_new_vector(DynamicChunkVectorType type) const {
    std::unique_ptr<TypedChunkVector> vector;
    switch (type) {
    case DynamicChunkVectorType::TYPE_INTEGER: vector = std::make_unique<IntegerChunkVector>(); break;
    case DynamicChunkVectorType::TYPE_FIXED100: vector = std::make_unique<Fixed100ChunkVector>(); break;
    case DynamicChunkVectorType::TYPE_DOUBLE: vector = std::make_unique<DoubleChunkVector>(); break;
    case DynamicChunkVectorType::TYPE_STRING:
        vector = std::make_unique<StringChunkVector>(_locale, _string_ordering, _unique);
        break;
    default: unreachable();
    }
    if (_cache_configured) vector->setup_cache(_cache_settings);
    return vector;
}

void DynamicChunkVector::_install(std::unique_ptr<TypedChunkVector> vector, DynamicChunkVectorType type) {
    _vector = std::move(vector);
    _type = type;
}

void DynamicChunkVector::_make_first_vector(DynamicChunkVectorType type) {
    std::unique_ptr<TypedChunkVector> vector = _new_vector(type);
    if (type == DynamicChunkVectorType::TYPE_STRING) {
        auto &strings = static_cast<StringChunkVector &>(*vector);
        std::size_t position = 0;
        for (std::size_t row = 0; row < _pending.size(); ++row) {
            if (position < _non_canonical.size() && _non_canonical[position].row == row)
                strings.add(_non_canonical[position++].text);
            else if (_pending[row])
                strings.add_unknown();
            else
                strings.add_null();
        }
        _non_canonical.clear();
        _exactness_texts = 0;
    } else {
        for (const bool unknown : _pending) {
            if (unknown)
                vector->add_unknown();
            else
                vector->add_null();
        }
    }
    _pending.clear();
    _pending.shrink_to_fit();
    _install(std::move(vector), type);
}

// ---------------------------------------------------------------------------------------------
// Text tokens

void DynamicChunkVector::add(std::string_view text, const ChunkWarningSink &sink) {
    const GetTokenTypeResult token = get_token_type(text);
    add(text, token.type, token.flags, sink);
}

void DynamicChunkVector::add(std::string_view text, TokenType token, std::uint8_t flags,
                             const ChunkWarningSink &sink) {
    using enum DynamicChunkVectorType;
    const int token_code = static_cast<int>(token);
    if (_type != TYPE_STRING && token_code > 6)
        throw VANTREL_INTERNAL_ERROR("DynamicChunkVector::add TokenType " + std::to_string(static_cast<int>(_type)) +
                                     " " + std::to_string(token_code));
    switch (_type) {
    case TYPE_NONE:
        switch (token) {
        case TokenType::TOKEN_EMPTY: _pending.push_back(false); return;
        case TokenType::TOKEN_INTEGER:
            _make_first_vector(TYPE_INTEGER);
            _integer_read(text, flags, sink);
            return;
        case TokenType::TOKEN_FIXED0:
        case TokenType::TOKEN_FIXED1:
        case TokenType::TOKEN_FIXED2:
            _make_first_vector(TYPE_FIXED100);
            _fixed_read(text, token, flags, sink);
            return;
        case TokenType::TOKEN_DOUBLE:
            _make_first_vector(TYPE_DOUBLE);
            _double_read(text, flags, sink);
            return;
        case TokenType::TOKEN_STRING:
            _make_first_vector(TYPE_STRING);
            _string_add(text);
            return;
        }
        break;
    case TYPE_INTEGER:
        switch (token) {
        case TokenType::TOKEN_EMPTY: _vector->add_null(); return;
        case TokenType::TOKEN_INTEGER: _integer_read(text, flags, sink); return;
        case TokenType::TOKEN_FIXED0:
        case TokenType::TOKEN_FIXED1:
        case TokenType::TOKEN_FIXED2: {
            const IntegerChunkVector &integers = _integers();
            if (integers.nonzero_minimum() >= -FIXED100_LIMIT && integers.nonzero_maximum() <= FIXED100_LIMIT) {
                _convert_integer_to_fixed100();
                _fixed_read(text, token, flags, sink);
            } else {
                _switch_to_double(W2, text, flags, sink);
            }
            return;
        }
        case TokenType::TOKEN_DOUBLE:
            ensure_type_double();
            _double_read(text, flags, sink);
            return;
        case TokenType::TOKEN_STRING:
            ensure_type_string();
            _string_add(text);
            return;
        }
        break;
    case TYPE_FIXED100:
        switch (token) {
        case TokenType::TOKEN_EMPTY: _vector->add_null(); return;
        case TokenType::TOKEN_INTEGER: _fixed_read_integer(text, flags, sink); return;
        case TokenType::TOKEN_FIXED0:
        case TokenType::TOKEN_FIXED1:
        case TokenType::TOKEN_FIXED2: _fixed_read(text, token, flags, sink); return;
        case TokenType::TOKEN_DOUBLE:
            ensure_type_double();
            _double_read(text, flags, sink);
            return;
        case TokenType::TOKEN_STRING:
            ensure_type_string();
            _string_add(text);
            return;
        }
        break;
    case TYPE_DOUBLE:
        switch (token) {
        case TokenType::TOKEN_EMPTY: _vector->add_null(); return;
        case TokenType::TOKEN_INTEGER:
        case TokenType::TOKEN_FIXED0:
        case TokenType::TOKEN_FIXED1:
        case TokenType::TOKEN_FIXED2:
        case TokenType::TOKEN_DOUBLE: _double_read(text, flags, sink); return;
        case TokenType::TOKEN_STRING:
            ensure_type_string();
            _string_add(text);
            return;
        }
        break;
    case TYPE_STRING: _string_add(text); return;
    }
    throw VANTREL_INTERNAL_ERROR(format_int("DynamicChunkVector::add DynamicChunkVectorType ", static_cast<int>(_type)));
}

void DynamicChunkVector::_keep(std::uint32_t row, std::string_view text) {
    if (!text.empty()) _non_canonical.push_back(NonCanonicalText{row, std::string(text)});
}

void DynamicChunkVector::_flag_rules(std::string_view text, std::uint8_t flags, bool integer_token,
                                     const ChunkWarningSink &sink) {
    if (sink) {
        struct FlagWarning {
            std::uint8_t flag;
            const char *warning;
            const char *integer_error;
        };
        static const FlagWarning WARNINGS[] = {
            {LEADING_ZEROS, "One or more values have leading zeros", nullptr},
            {LEADING_DECIMAL, "One or more values have leading decimals", "DynamicChunkVector::add leading decimal"},
            {TRAILING_ZEROS, "One or more values have trailing zeros", "DynamicChunkVector::add trailing zero"},
            {TRAILING_DECIMAL, "One or more values have trailing decimals", "DynamicChunkVector::add trailing decimal"},
            {COMMA_DECIMAL, "One or more values use comma as a decimal separator", "DynamicChunkVector::add comma decimal"},
        };
        for (const FlagWarning &w : WARNINGS) {
            if (!(flags & w.flag) || (_flags & w.flag)) continue;
            if (integer_token && w.integer_error) throw VANTREL_INTERNAL_ERROR(w.integer_error);
            sink(w.warning, EMPTY_DETAIL);
        }
        if (_non_canonical.size() - _exactness_texts == 1000 && _memory_hint)
            sink("This column has more than 1000 non-canonical numbers",
                 "You can reduce memory usage by declaring a type for this column.");
    }
    _flags = static_cast<std::uint8_t>(_flags | flags);
    _non_canonical.push_back(NonCanonicalText{_row(), std::string(text)});
}

void DynamicChunkVector::_keep_exact(std::uint32_t row, std::string_view text) {
    _non_canonical.push_back(NonCanonicalText{row, std::string(text)});
    ++_exactness_texts;
}

void DynamicChunkVector::_switch_to_double(const char *warning, std::string_view text, std::uint8_t flags,
                                           const ChunkWarningSink &sink) {
    if (sink) sink(warning + std::string(text), EMPTY_DETAIL);
    ensure_type_double();
    _double_read(text, flags, sink);
}

void DynamicChunkVector::_integer_read(std::string_view text, std::uint8_t flags, const ChunkWarningSink &sink) {
    std::int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range || (result.ec == std::errc() && value <= NULL_INT64)) {
        _switch_to_double(W1, text, flags, sink);
        return;
    }
    if (result.ec != std::errc())
        throw VANTREL_INTERNAL_ERROR("DynamicChunkVector::add: cannot parse integer: " + std::string(text));
    if (flags)
        _flag_rules(text, flags, true, sink);
    else if (!integer_token_round_trips(text, value))
        _keep_exact(_row(), text); // "-0": the number alone would give "0"
    _integers().add(value);
}

void DynamicChunkVector::_fixed_read_integer(std::string_view text, std::uint8_t flags, const ChunkWarningSink &sink) {
    std::int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range ||
        (result.ec == std::errc() && (value < -FIXED100_LIMIT || value > FIXED100_LIMIT))) {
        _switch_to_double(W2, text, flags, sink);
        return;
    }
    if (result.ec != std::errc())
        throw VANTREL_INTERNAL_ERROR("DynamicChunkVector::add: cannot parse integer: " + std::string(text));
    if (flags)
        _flag_rules(text, flags, false, sink);
    else if (!integer_token_round_trips(text, value))
        _keep_exact(_row(), text);
    _fixed().add(Fixed100Value::from_hundredths(value * 100));
}

void DynamicChunkVector::_fixed_read(std::string_view text, TokenType token, std::uint8_t flags,
                                     const ChunkWarningSink &sink) {
    // The token rewritten as its count of hundredths.
    char buffer[30];
    std::size_t length = 0;
    auto is_separator = [](char c) { return c == '.' || c == ','; };
    switch (token) {
    case TokenType::TOKEN_FIXED0:
        if (text.size() > 20 || text.empty() || !is_separator(text.back())) break;
        for (std::size_t i = 0; i + 1 < text.size(); ++i) buffer[length++] = text[i];
        buffer[length++] = '0';
        buffer[length++] = '0';
        break;
    case TokenType::TOKEN_FIXED1: {
        if (text.size() > 21) break;
        std::size_t separators = 0;
        for (const char c : text) {
            if (is_separator(c))
                ++separators;
            else
                buffer[length++] = c;
        }
        if (separators != 1) {
            length = 0;
            break;
        }
        buffer[length++] = '0';
        break;
    }
    case TokenType::TOKEN_FIXED2: {
        if (text.size() > 21 || text.size() < 3) break;
        // The end mark moves left until the character three places before it is the separator.
        std::size_t end = text.size();
        while (end >= 3 && !is_separator(text[end - 3])) --end;
        if (end < 3) break;
        const std::size_t separator = end - 3;
        for (std::size_t i = 0; i < end; ++i)
            if (i != separator) buffer[length++] = text[i];
        break;
    }
    default:
        throw VANTREL_INTERNAL_ERROR("DynamicChunkVector::add TokenType " + std::to_string(static_cast<int>(_type)) +
                                     " " + std::to_string(static_cast<int>(token)) + " (fixed*)");
    }
    if (length == 0) {
        // Too long for hundredths (or not a fixed token after all): a double.
        _switch_to_double(W2, text, flags, sink);
        return;
    }
    buffer[length] = '\0';
    const std::string_view digits(buffer, length);
    std::int64_t count = 0;
    // strtoll's rules: an optional sign, then digits.
    const char *first = buffer;
    const char *last = buffer + length;
    bool negative = false;
    if (first < last && (*first == '-' || *first == '+')) negative = *first++ == '-';
    std::uint64_t magnitude = 0;
    bool overflow = false;
    const char *p = first;
    for (; p < last && *p >= '0' && *p <= '9'; ++p) {
        const unsigned d = static_cast<unsigned>(*p - '0');
        if (magnitude > (std::uint64_t(1) << 63) / 10 || magnitude * 10 + d > (std::uint64_t(1) << 63))
            overflow = true;
        else
            magnitude = magnitude * 10 + d;
    }
    if (p != last || p == first)
        throw VANTREL_INTERNAL_ERROR("DynamicChunkVector::add: cannot parse integer (for fixed100): " +
                                     std::string(digits));
    if (!overflow && !negative && magnitude > static_cast<std::uint64_t>(INT64_MAX)) overflow = true;
    if (!overflow) count = negative ? static_cast<std::int64_t>(~magnitude + 1) : static_cast<std::int64_t>(magnitude);
    if (overflow || count <= NULL_INT64) {
        _switch_to_double(W2, text, flags, sink);
        return;
    }
    if (flags) _flag_rules(text, flags, false, sink);
    _fixed().add(Fixed100Value::from_hundredths(count));
}

void DynamicChunkVector::_double_read(std::string_view text, std::uint8_t flags, const ChunkWarningSink &sink) {
    double value = 0.0;
    if (!parse_real(text, value) || std::isinf(value)) {
        if (sink) sink(W3 + std::string(text), EMPTY_DETAIL);
        ensure_type_string();
        _string_add(text);
        return;
    }
    if (flags)
        _flag_rules(text, flags, false, sink);
    else if (!double_text_round_trips(text))
        _keep_exact(_row(), text); // the number alone would not give this text back
    _doubles().add(DoubleValue::from_raw(value));
}

void DynamicChunkVector::_string_add(std::string_view text) { _strings().add(text); }

// ---------------------------------------------------------------------------------------------
// Typed values

void DynamicChunkVector::add(IntegerValue value, std::string_view text, const ChunkWarningSink &sink) {
    using enum DynamicChunkVectorType;
    const bool missing = value.is_null() || value.is_unknown();
    switch (_type) {
    case TYPE_NONE:
        if (missing) {
            _keep(_row(), text);
            _pending.push_back(value.is_unknown());
            return;
        }
        _make_first_vector(TYPE_INTEGER);
        [[fallthrough]];
    case TYPE_INTEGER:
        _keep(_row(), text);
        _integers().add(value.raw());
        return;
    case TYPE_FIXED100:
        if (missing) {
            _keep(_row(), text);
            _fixed().add(Fixed100Value::from_raw(value.raw()));
            return;
        }
        if (value.raw() >= -FIXED100_LIMIT && value.raw() <= FIXED100_LIMIT) {
            _fixed().add(Fixed100Value::from_hundredths(value.raw() * 100));
            return;
        }
        if (sink) sink(W2 + value.to_string(), EMPTY_DETAIL);
        ensure_type_double();
        [[fallthrough]];
    case TYPE_DOUBLE:
        if (missing) {
            _keep(_row(), text);
            _doubles().add(value.is_null() ? DoubleValue::null() : DoubleValue::from_raw(std::bit_cast<double>(DOUBLE_UNKNOWN_BITS)));
            return;
        }
        // Beyond ten digits the double would not give the integer's text back.
        if (!integer_prints_exactly(value.raw()))
            _keep_exact(_row(), text.empty() ? std::string_view(integer_column_text(value.raw())) : text);
        _doubles().add(DoubleValue::from_value(static_cast<double>(value.raw())));
        return;
    case TYPE_STRING:
        if (!text.empty())
            _string_add(text);
        else
            _add_standard_text(value);
        return;
    }
    throw VANTREL_INTERNAL_ERROR(format_int("DynamicChunkVector::add DynamicChunkVectorType ", static_cast<int>(_type)));
}

void DynamicChunkVector::add(Fixed100Value value, std::string_view text, const ChunkWarningSink &sink) {
    using enum DynamicChunkVectorType;
    (void)sink;
    const bool missing = value.is_null() || value.is_unknown();
    switch (_type) {
    case TYPE_NONE:
        if (missing) {
            _keep(_row(), text);
            _pending.push_back(value.is_unknown());
            return;
        }
        _make_first_vector(TYPE_FIXED100);
        _fixed().add(value);
        return;
    case TYPE_INTEGER:
        ensure_type_fixed100();
        add(value, text, sink);
        return;
    case TYPE_FIXED100: _fixed().add(value); return;
    case TYPE_DOUBLE:
        if (missing) {
            _keep(_row(), text);
            _doubles().add(value.is_null() ? DoubleValue::null() : DoubleValue::from_raw(std::bit_cast<double>(DOUBLE_UNKNOWN_BITS)));
            return;
        }
        if (!fixed100_prints_exactly(value.raw()))
            _keep_exact(_row(), text.empty() ? std::string_view(fixed100_column_text(value.raw())) : text);
        _doubles().add(DoubleValue::from_value(static_cast<double>(value.raw()) / 100.0));
        return;
    case TYPE_STRING:
        if (!text.empty())
            _string_add(text);
        else
            _add_standard_text(value);
        return;
    }
    throw VANTREL_INTERNAL_ERROR(format_int("DynamicChunkVector::add DynamicChunkVectorType ", static_cast<int>(_type)));
}

void DynamicChunkVector::add(DoubleValue value, std::string_view text, const ChunkWarningSink &sink) {
    using enum DynamicChunkVectorType;
    (void)sink;
    const bool missing = value.is_null() || value.is_unknown();
    switch (_type) {
    case TYPE_NONE:
        if (missing) {
            _keep(_row(), text);
            _pending.push_back(value.is_unknown());
            return;
        }
        _make_first_vector(TYPE_DOUBLE);
        _doubles().add(value);
        return;
    case TYPE_INTEGER:
    case TYPE_FIXED100:
        ensure_type_double();
        _doubles().add(value);
        return;
    case TYPE_DOUBLE: _doubles().add(value); return;
    case TYPE_STRING:
        if (!text.empty())
            _string_add(text);
        else
            _add_standard_text(value);
        return;
    }
    throw VANTREL_INTERNAL_ERROR(format_int("DynamicChunkVector::add DynamicChunkVectorType ", static_cast<int>(_type)));
}

void DynamicChunkVector::_add_standard_text(IntegerValue value) {
    if (value.is_null())
        _strings().add_null();
    else if (value.is_unknown())
        _strings().add_unknown();
    else
        _string_add(integer_column_text(value.raw()));
}

void DynamicChunkVector::_add_standard_text(Fixed100Value value) {
    if (value.is_null())
        _strings().add_null();
    else if (value.is_unknown())
        _strings().add_unknown();
    else
        _string_add(fixed100_column_text(value.raw()));
}

void DynamicChunkVector::_add_standard_text(DoubleValue value) {
    if (value.is_null())
        _strings().add_null();
    else if (value.is_unknown())
        _strings().add_unknown();
    else
        _string_add(double_column_text(value.raw()));
}

void DynamicChunkVector::add_null() {
    if (_type == DynamicChunkVectorType::TYPE_NONE)
        _pending.push_back(false);
    else
        _vector->add_null();
}

void DynamicChunkVector::add_unknown() {
    if (_type == DynamicChunkVectorType::TYPE_NONE)
        _pending.push_back(true);
    else
        _vector->add_unknown();
}

// ---------------------------------------------------------------------------------------------
// Conversions

void DynamicChunkVector::ensure_type_integer() {
    if (_type == DynamicChunkVectorType::TYPE_INTEGER) return;
    VANTREL_ASSERT(_type == DynamicChunkVectorType::TYPE_NONE);
    _make_first_vector(DynamicChunkVectorType::TYPE_INTEGER);
}

void DynamicChunkVector::ensure_type_fixed100() {
    switch (_type) {
    case DynamicChunkVectorType::TYPE_NONE: _make_first_vector(DynamicChunkVectorType::TYPE_FIXED100); return;
    case DynamicChunkVectorType::TYPE_INTEGER: {
        const IntegerChunkVector &integers = _integers();
        if (integers.nonzero_minimum() >= -FIXED100_LIMIT && integers.nonzero_maximum() <= FIXED100_LIMIT)
            _convert_integer_to_fixed100();
        else
            _convert_to_double();
        return;
    }
    case DynamicChunkVectorType::TYPE_FIXED100: return;
    default: VANTREL_ASSERT(false);
    }
}

void DynamicChunkVector::ensure_type_double() {
    switch (_type) {
    case DynamicChunkVectorType::TYPE_NONE: _make_first_vector(DynamicChunkVectorType::TYPE_DOUBLE); return;
    case DynamicChunkVectorType::TYPE_INTEGER:
    case DynamicChunkVectorType::TYPE_FIXED100: _convert_to_double(); return;
    case DynamicChunkVectorType::TYPE_DOUBLE: return;
    default: VANTREL_ASSERT(false);
    }
}

void DynamicChunkVector::ensure_type_string() {
    switch (_type) {
    case DynamicChunkVectorType::TYPE_NONE: _make_first_vector(DynamicChunkVectorType::TYPE_STRING); return;
    case DynamicChunkVectorType::TYPE_STRING: return;
    default: _convert_to_string(); return;
    }
}

void DynamicChunkVector::_convert_integer_to_fixed100() {
    auto fixed = _new_vector(DynamicChunkVectorType::TYPE_FIXED100);
    auto &target = static_cast<Fixed100ChunkVector &>(*fixed);
    _integers().consume_values([&target](std::int64_t v) {
        target.add(Fixed100Value::from_raw(v <= NULL_INT64 ? v : v * 100));
    });
    _install(std::move(fixed), DynamicChunkVectorType::TYPE_FIXED100);
}

void DynamicChunkVector::_convert_to_double() {
    auto doubles = _new_vector(DynamicChunkVectorType::TYPE_DOUBLE);
    auto &target = static_cast<DoubleChunkVector &>(*doubles);
    const DoubleValue unknown = DoubleValue::from_raw(std::bit_cast<double>(DOUBLE_UNKNOWN_BITS));

    // Numbers whose double would not give their text back keep their text; the kept texts stay
    // in row order.
    std::vector<NonCanonicalText> texts;
    std::size_t position = 0;
    std::uint32_t row = 0;
    auto keep_exact = [&](bool exact, auto &&text) {
        while (position < _non_canonical.size() && _non_canonical[position].row < row)
            texts.push_back(std::move(_non_canonical[position++]));
        const bool has_text = position < _non_canonical.size() && _non_canonical[position].row == row;
        if (!exact && !has_text) {
            texts.push_back(NonCanonicalText{row, text()});
            ++_exactness_texts;
        }
    };

    if (_type == DynamicChunkVectorType::TYPE_INTEGER) {
        _integers().consume_values([&](std::int64_t v) {
            if (v == NULL_INT64)
                target.add(DoubleValue::null());
            else if (v == ERROR_INT64)
                target.add(unknown);
            else {
                keep_exact(integer_prints_exactly(v), [v] { return integer_column_text(v); });
                target.add(DoubleValue::from_value(static_cast<double>(v)));
            }
            ++row;
        });
    } else {
        _fixed().data().consume_values([&](std::int64_t h) {
            if (h == NULL_INT64)
                target.add(DoubleValue::null());
            else if (h == ERROR_INT64)
                target.add(unknown);
            else {
                keep_exact(fixed100_prints_exactly(h), [h] { return fixed100_column_text(h); });
                target.add(DoubleValue::from_value(static_cast<double>(h) / 100.0));
            }
            ++row;
        });
    }
    while (position < _non_canonical.size()) texts.push_back(std::move(_non_canonical[position++]));
    _non_canonical = std::move(texts);
    _install(std::move(doubles), DynamicChunkVectorType::TYPE_DOUBLE);
}

void DynamicChunkVector::_convert_to_string() {
    // Built in memory: the strings stay in memory anyway.
    auto strings_vector = std::make_unique<StringChunkVector>(_locale, _string_ordering, _unique);
    StringChunkVector &strings = *strings_vector;
    std::size_t position = 0;
    std::uint32_t row = 0;
    // The kept text of the row when there is one, else the text of the stored value.
    auto emit = [&](auto &&render) {
        if (position < _non_canonical.size() && _non_canonical[position].row == row) {
            strings.add(_non_canonical[position].text);
            ++position;
        } else {
            render();
        }
        ++row;
    };

    switch (_type) {
    case DynamicChunkVectorType::TYPE_INTEGER:
        _integers().consume_values([&](std::int64_t v) {
            emit([&] {
                if (v == NULL_INT64)
                    strings.add_null();
                else if (v == ERROR_INT64)
                    strings.add_unknown();
                else
                    strings.add(integer_column_text(v));
            });
        });
        break;
    case DynamicChunkVectorType::TYPE_FIXED100:
        _fixed().data().consume_values([&](std::int64_t h) {
            emit([&] {
                if (h == NULL_INT64)
                    strings.add_null();
                else if (h == ERROR_INT64)
                    strings.add_unknown();
                else
                    strings.add(fixed100_column_text(h));
            });
        });
        break;
    case DynamicChunkVectorType::TYPE_DOUBLE:
        _doubles().data().consume_chunks([&](DoubleValue *cells, std::uint32_t count) {
            for (std::uint32_t i = 0; i < count; ++i) {
                const DoubleValue value = cells[i];
                emit([&] {
                    if (value.is_null())
                        strings.add_null();
                    else if (value.is_unknown())
                        strings.add_unknown();
                    else
                        strings.add(double_column_text(value.raw()));
                });
            }
        });
        break;
    default: unreachable();
    }
    _non_canonical.clear();
    _non_canonical.shrink_to_fit();
    _exactness_texts = 0;
    _install(std::move(strings_vector), DynamicChunkVectorType::TYPE_STRING);
}

// ---------------------------------------------------------------------------------------------
// Handing over

std::vector<std::unique_ptr<TypedChunkVector>>
DynamicChunkVector::release_all(std::vector<std::unique_ptr<DynamicChunkVector>> parts) {
    using enum DynamicChunkVectorType;
    std::vector<std::unique_ptr<TypedChunkVector>> result;
    if (parts.empty()) return result;
    bool any_string = false, all_none = true, any_double = false, any_fixed = false;
    for (const auto &part : parts) {
        any_string |= part->_type == TYPE_STRING;
        all_none &= part->_type == TYPE_NONE;
        any_double |= part->_type == TYPE_DOUBLE;
        any_fixed |= part->_type == TYPE_FIXED100;
    }
    if (any_string || all_none) {
        for (auto &part : parts) {
            VANTREL_ASSERT(part->_locale == parts[0]->_locale && part->_string_ordering == parts[0]->_string_ordering &&
                           part->_unique == parts[0]->_unique);
        }
        for (auto &part : parts) part->ensure_type_string();
    } else if (any_double) {
        for (auto &part : parts) part->ensure_type_double();
    } else if (any_fixed) {
        bool all_fit = true;
        for (auto &part : parts) {
            if (part->_type != TYPE_INTEGER) continue;
            const IntegerChunkVector &integers = part->_integers();
            all_fit &= integers.nonzero_minimum() >= -FIXED100_LIMIT && integers.nonzero_maximum() <= FIXED100_LIMIT;
        }
        for (auto &part : parts) {
            if (all_fit)
                part->ensure_type_fixed100();
            else
                part->ensure_type_double();
        }
    } else {
        for (auto &part : parts) part->ensure_type_integer();
    }
    result.reserve(parts.size());
    for (auto &part : parts) result.push_back(std::move(part->_vector));
    return result;
}

std::unique_ptr<TypedChunkVector> DynamicChunkVector::release() {
    std::vector<std::unique_ptr<DynamicChunkVector>> parts;
    parts.push_back(std::make_unique<DynamicChunkVector>(std::move(*this)));
    auto result = release_all(std::move(parts));
    return std::move(result.front());
}

} // namespace Vantrel::ChunkTable
