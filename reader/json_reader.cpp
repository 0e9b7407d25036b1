#include "reader/json_reader.hpp"

#include "reader/json_path.hpp"

#include "common/timer.hpp"

#include <simdjson.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace Vantrel::Reader {

namespace sj = simdjson::ondemand;

namespace {

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};
template <class T>
using StringMap = std::unordered_map<std::string, T, StringHash, std::equal_to<>>;

// An error of the JSON library, carried to the read's failure translation.
struct JsonLibraryError {
    simdjson::error_code code;
};

template <class T>
T _get(simdjson::simdjson_result<T> &&result) {
    T value;
    if (const auto error = std::move(result).get(value)) throw JsonLibraryError{error};
    return value;
}

// A value taken from the input. Kept for the rows a record expands into, it is added again for
// each of them; texts point into the parser's buffers, which hold them while the document lasts.
struct JsonScalar {
    enum class Kind : std::uint8_t {
        STRING,
        INTEGER,
        DOUBLE,
        BOOLEAN,
        NULL_VALUE,
        INTEGER_OUT_OF_RANGE,
        DOUBLE_OUT_OF_RANGE,
        ARRAY,
        OBJECT
    };
    Kind kind = Kind::NULL_VALUE;
    std::string_view text; // the string, or the number's token
    std::int64_t integer = 0;
    double real = 0;
    bool boolean = false;
};

std::string_view _trim_token(std::string_view token) {
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' || token.back() == '\r'))
        token.remove_suffix(1);
    return token;
}

// Whether an integer token is well formed: a minus sign at most, then digits without a leading
// zero before further digits.
bool _integer_token(std::string_view token) {
    if (!token.empty() && token.front() == '-') token.remove_prefix(1);
    if (token.empty()) return false;
    if (token.size() > 1 && token.front() == '0') return false;
    return std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
}

JsonScalar _decode(sj::value &value) {
    JsonScalar scalar;
    switch (_get(value.type())) {
    case sj::json_type::string:
        scalar.kind = JsonScalar::Kind::STRING;
        scalar.text = _get(value.get_string());
        return scalar;
    case sj::json_type::number: {
        simdjson::ondemand::number number;
        if (const auto error = value.get_number().get(number)) {
            // A number beyond the range of doubles is an error cell; a malformed one ends the read.
            const std::string_view token = _trim_token(value.raw_json_token());
            scalar.text = token;
            if (_integer_token(token)) {
                scalar.kind = JsonScalar::Kind::INTEGER_OUT_OF_RANGE;
                return scalar;
            }
            double ignored = 0;
            const auto parsed = std::from_chars(token.data(), token.data() + token.size(), ignored);
            if (parsed.ec != std::errc::result_out_of_range || parsed.ptr != token.data() + token.size())
                throw JsonLibraryError{error};
            scalar.kind = JsonScalar::Kind::DOUBLE_OUT_OF_RANGE;
            return scalar;
        }
        switch (number.get_number_type()) {
        case simdjson::ondemand::number_type::signed_integer: {
            const std::int64_t integer = number.get_int64();
            if (integer == IntegerValue::null_raw || integer == IntegerValue::unknown_raw) {
                scalar.kind = JsonScalar::Kind::INTEGER_OUT_OF_RANGE;
                scalar.text = _trim_token(value.raw_json_token());
                return scalar;
            }
            scalar.kind = JsonScalar::Kind::INTEGER;
            scalar.integer = integer;
            return scalar;
        }
        case simdjson::ondemand::number_type::unsigned_integer:
            // From 2^63 up: beyond the 64-bit range of integers.
            scalar.kind = JsonScalar::Kind::INTEGER_OUT_OF_RANGE;
            scalar.text = _trim_token(value.raw_json_token());
            return scalar;
        case simdjson::ondemand::number_type::floating_point_number: {
            // An integer too large for 64 bits comes back as a double: it is an integer out of
            // range, not a double.
            const std::string_view token = _trim_token(value.raw_json_token());
            bool integral = true;
            for (const char ch : token)
                if (ch == '.' || ch == 'e' || ch == 'E') integral = false;
            if (integral) {
                if (!_integer_token(token)) throw JsonLibraryError{simdjson::NUMBER_ERROR};
                scalar.kind = JsonScalar::Kind::INTEGER_OUT_OF_RANGE;
                scalar.text = token;
                return scalar;
            }
            scalar.kind = JsonScalar::Kind::DOUBLE;
            scalar.real = number.get_double();
            return scalar;
        }
        }
        throw JsonLibraryError{simdjson::NUMBER_ERROR};
    }
    case sj::json_type::boolean:
        scalar.kind = JsonScalar::Kind::BOOLEAN;
        scalar.boolean = _get(value.get_bool());
        return scalar;
    case sj::json_type::null: scalar.kind = JsonScalar::Kind::NULL_VALUE; return scalar;
    case sj::json_type::array: scalar.kind = JsonScalar::Kind::ARRAY; return scalar;
    case sj::json_type::object: scalar.kind = JsonScalar::Kind::OBJECT; return scalar;
    }
    throw JsonLibraryError{simdjson::TAPE_ERROR};
}

// The decimal text of an index, without allocating.
struct IndexText {
    char buffer[24];
    std::string_view view;
    explicit IndexText(std::uint64_t index) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, index);
        view = std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer));
    }
};

std::string _quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

} // namespace

// ---- The key tree

struct JsonNode {
    Origin origin;
    std::uint64_t column_index = 0;
    bool is_leaf = false;
    StringMap<std::shared_ptr<JsonNode>> children;
    std::string name;
    // The index of the column whose path made the node: children are visited in this order.
    std::uint64_t made_by = 0;

    JsonNode *wildcard() const {
        if (children.empty()) return nullptr;
        const auto found = children.find(std::string_view("*"));
        return found == children.end() ? nullptr : found->second.get();
    }

    [[noreturn]] static void conflict(const Origin &origin, const std::string &name, const JsonNode &existing) {
        throw VantrelError(origin, "Conflicting JSON keys " + _quoted(name) + " and " + _quoted(existing.name));
    }

    // The node that ends the path, made on the way; conflicts raise.
    JsonNode *add(const std::vector<std::string> &key_path, const std::string &path_name, const Origin &path_origin,
                  std::uint64_t index, std::uint64_t depth) {
        VANTREL_ASSERT(depth <= key_path.size());
        VANTREL_ASSERT(depth < key_path.size());
        const std::string &k = key_path[depth];
        const bool is_wildcard = k == "*";
        if (!is_wildcard) {
            if (const JsonNode *star = wildcard()) conflict(path_origin, path_name, *star);
        } else if (!children.empty() && !wildcard()) {
            conflict(path_origin, path_name, *children.begin()->second);
        }
        const auto found = children.find(k);
        if (depth + 1 == key_path.size()) {
            if (found != children.end()) conflict(path_origin, path_name, *found->second);
            auto leaf = std::make_shared<JsonNode>();
            leaf->origin = path_origin;
            leaf->column_index = index;
            leaf->is_leaf = true;
            leaf->name = path_name;
            leaf->made_by = index;
            JsonNode *made = leaf.get();
            children.emplace(k, std::move(leaf));
            return made;
        }
        JsonNode *child = nullptr;
        if (found == children.end()) {
            auto inner = std::make_shared<JsonNode>();
            inner->origin = path_origin;
            inner->name = path_name;
            inner->made_by = index;
            child = inner.get();
            children.emplace(k, std::move(inner));
        } else {
            child = found->second.get();
            if (child->is_leaf) conflict(path_origin, path_name, *child);
        }
        return child->add(key_path, path_name, path_origin, index, depth + 1);
    }

    // The wildcard nodes below, depth first: a node's own wildcard child before those below its
    // other children.
    void collect_wildcards(std::vector<const JsonNode *> &out) const {
        if (const JsonNode *star = wildcard()) out.push_back(star);
        std::vector<const JsonNode *> ordered;
        for (const auto &child : children) ordered.push_back(child.second.get());
        std::sort(ordered.begin(), ordered.end(), [](const JsonNode *a, const JsonNode *b) { return a->made_by < b->made_by; });
        for (const JsonNode *child : ordered) child->collect_wildcards(out);
    }
};

struct JsonColumn {
    std::vector<std::string> key_path;
    Name name;
    std::uint64_t rbase_colid = NO_COLUMN;
    Origin origin;
    bool has_wildcard = false;
    std::vector<JsonScalar> pending;
};

using MakeName = std::function<Name()>;

struct JsonReader::JsonReaderData {
    JsonReaderData(Origin origin_, std::string path_, JsonReaderOptions options_, Logger logger_,
                   CalendarManager &calendar_manager)
        : origin(std::move(origin_)), path(std::move(path_)), options(std::move(options_)),
          base(path, base_options(options), logger_, calendar_manager), logger(std::move(logger_)) {}

    static ReaderBaseOptions base_options(const JsonReaderOptions &options) {
        ReaderBaseOptions out;
        out.locale = options.locale;
        out.byte_order_for_en_us = false;
        out.convert_datetimes = true;
        out.trim = options.trim;
        out.similar_values_limit = 20;
        out.warn_non_canonical_numbers = true;
        out.cache_memory = options.cache_memory;
        out.cache_directory = options.cache_directory;
        out.cache_chunk_size = options.cache_chunk_size;
        return out;
    }

    Origin origin;
    std::string path;
    JsonReaderOptions options;
    ReaderBase base;
    Logger logger;
    JsonNode root;
    std::optional<JsonColumn> id_column;
    std::vector<JsonColumn> columns;
    std::optional<Origin> id_dropped;
    StringMap<Origin> dropped_keys;
    std::int32_t unbound_columns = 0;
    bool single_row_object = false;
    std::optional<Name> filename_column;
    std::optional<ModifiedColumnSettings> modified_column;

    // Beside the members above: the columns by name, the wildcard columns, and the columns that
    // took a value in the current record.
    std::unordered_map<Name, std::size_t> column_by_name;
    std::vector<std::size_t> wildcard_columns;
    std::vector<std::size_t> touched;

    Origin path_origin() const { return Origin(path, 0, 0); }

    // ---- Declarations

    JsonColumn &append_column(std::vector<std::string> key_path, const Name &name, std::uint64_t rbase_colid,
                              const Origin &column_origin) {
        JsonColumn column;
        column.has_wildcard = std::find(key_path.begin(), key_path.end(), "*") != key_path.end();
        column.key_path = std::move(key_path);
        column.name = name;
        column.rbase_colid = rbase_colid;
        column.origin = column_origin;
        const std::size_t index = columns.size();
        if (column.has_wildcard) wildcard_columns.push_back(index);
        column_by_name.emplace(name, index);
        columns.push_back(std::move(column));
        return columns.back();
    }

    void check_single_wildcard() const {
        std::vector<const JsonNode *> stars;
        root.collect_wildcards(stars);
        if (stars.size() >= 2)
            throw VantrelError(stars[1]->origin, "Cannot retrieve values from two separate arrays (" + _quoted(stars[0]->name) +
                                                     " and " + _quoted(stars[1]->name) + ")");
    }

    JsonColumn &add_declared_column(const std::optional<std::string> &key, const Name &name, std::uint64_t rbase_colid,
                                    const Origin &column_origin) {
        std::vector<std::string> key_path;
        if (key) {
            try {
                key_path = json_path_parse(*key);
            } catch (const VantrelError &e) {
                throw VantrelError(column_origin, e.what());
            }
            root.add(key_path, *key, column_origin, columns.size(), 0);
            if (std::find(key_path.begin(), key_path.end(), "*") != key_path.end()) check_single_wildcard();
        } else {
            ++unbound_columns;
        }
        return append_column(std::move(key_path), name, rbase_colid, column_origin);
    }

    JsonColumn &add_json_column(std::vector<std::string> key_path, const Name &name, std::uint64_t rbase_colid,
                                const Origin &column_origin) {
        // A key that the path printer cannot write (such as one with a blank and a non-ASCII
        // letter) still becomes a column: the node is named by the display form.
        std::string node_name;
        try {
            node_name = json_path_unparse(key_path);
        } catch (const InternalError &) {
            throw;
        } catch (const VantrelError &) {
            node_name = json_path_display(key_path);
        }
        root.add(key_path, node_name, column_origin, columns.size(), 0);
        if (std::find(key_path.begin(), key_path.end(), "*") != key_path.end()) check_single_wildcard();
        return append_column(std::move(key_path), name, rbase_colid, column_origin);
    }

    // The top-level nodes found at each field position of recent records: records of one input
    // mostly show their keys in the same order, so a key is compared before it is hashed.
    std::vector<std::pair<std::string, JsonNode *>> recent_keys;

    JsonNode *find_key_node(std::string_view key, std::size_t position = std::string_view::npos) {
        if (position < recent_keys.size() && recent_keys[position].first == key) return recent_keys[position].second;
        if (const auto found = root.children.find(key); found != root.children.end()) {
            if (position < 64) {
                if (recent_keys.size() <= position) recent_keys.resize(position + 1);
                recent_keys[position] = {std::string(key), found->second.get()};
            }
            return found->second.get();
        }
        if (unbound_columns > 0) {
            const Name wanted(key);
            for (std::size_t i = 0; i < columns.size(); ++i) {
                JsonColumn &column = columns[i];
                if (!column.key_path.empty() || !(column.name == wanted)) continue;
                column.key_path = {std::string(key)};
                --unbound_columns;
                return root.add(column.key_path, std::string(key), path_origin(), i, 0);
            }
        }
        return nullptr;
    }

    bool reads_undeclared() const { return base.reads_undeclared_columns(); }

    // ---- Values

    void apply(JsonColumn &column, const JsonScalar &scalar) {
        const std::uint64_t id = column.rbase_colid;
        if (id == NO_COLUMN) return;
        switch (scalar.kind) {
        case JsonScalar::Kind::STRING: base.add_string(id, scalar.text); return;
        case JsonScalar::Kind::INTEGER: base.add_integer(id, IntegerValue::from_raw(scalar.integer)); return;
        case JsonScalar::Kind::DOUBLE: base.add_double(id, DoubleValue::from_raw(scalar.real)); return;
        case JsonScalar::Kind::BOOLEAN: base.add_boolean(id, BooleanValue::from_bool(scalar.boolean)); return;
        case JsonScalar::Kind::NULL_VALUE: base.add_null(id); return;
        case JsonScalar::Kind::INTEGER_OUT_OF_RANGE:
            logger.error("In column " + _quoted(column.name.text()) + ": Value is out of range for integer type: " +
                         std::string(scalar.text));
            break;
        case JsonScalar::Kind::DOUBLE_OUT_OF_RANGE:
            logger.error("In column " + _quoted(column.name.text()) + ": Value is out of range for double type: " +
                         std::string(scalar.text));
            break;
        case JsonScalar::Kind::ARRAY: logger.error("In column " + _quoted(column.name.text()) + ": Cannot use array value"); break;
        case JsonScalar::Kind::OBJECT: logger.error("In column " + _quoted(column.name.text()) + ": Cannot use object value"); break;
        }
        base.add_error(id);
    }

    // The value into the column's cell, kept for further rows of the record.
    void take(std::size_t index, sj::value &value) {
        const JsonScalar scalar = _decode(value);
        JsonColumn &column = columns[index];
        // Values are kept for the further rows of a record, which only a wildcard level makes.
        if (!wildcard_columns.empty()) {
            if (column.pending.empty() && !column.has_wildcard) touched.push_back(index);
            column.pending.push_back(scalar);
        }
        apply(column, scalar);
    }

    void finish_wildcard_element() {
        for (const std::size_t index : wildcard_columns) {
            JsonColumn &column = columns[index];
            if (column.pending.empty() && column.rbase_colid != NO_COLUMN) base.add_null(column.rbase_colid);
            column.pending.clear();
        }
    }

    int add_child_value(JsonNode &node, std::string_view key, sj::value value) {
        JsonNode *child = node.wildcard();
        if (!child) {
            const auto found = node.children.find(key);
            if (found == node.children.end()) return 0;
            child = found->second.get();
        }
        if (child->is_leaf) {
            take(child->column_index, value);
            return 1;
        }
        return add_nested_value(*child, value);
    }

    int add_nested_value(JsonNode &node, sj::value &value) {
        const bool wildcard = node.wildcard() != nullptr;
        int rows = 1;
        int count = 0;
        switch (_get(value.type())) {
        case sj::json_type::null:
            if (!_get(value.is_null())) throw JsonLibraryError{simdjson::INCORRECT_TYPE};
            return 0;
        case sj::json_type::string:
        case sj::json_type::number:
        case sj::json_type::boolean: break;
        case sj::json_type::array: {
            std::uint64_t i = 0;
            for (auto element : _get(value.get_array())) {
                sj::value element_value = _get(std::move(element));
                const IndexText key(i++);
                const int o = add_child_value(node, key.view, element_value);
                if (wildcard) finish_wildcard_element();
                rows = std::max(rows, o);
                ++count;
            }
            break;
        }
        case sj::json_type::object: {
            for (auto field : _get(value.get_object())) {
                sj::field member = _get(std::move(field));
                const std::string_view key = _get(member.unescaped_key());
                const int o = add_child_value(node, key, member.value());
                if (wildcard) finish_wildcard_element();
                rows = std::max(rows, o);
                ++count;
            }
            break;
        }
        }
        return wildcard ? count : rows;
    }

    void add_value_to_other_column(std::string_view key, sj::value &value, const MakeName *make_name) {
        const Name name = make_name ? (*make_name)() : Name(key);
        if (const auto found = column_by_name.find(name); found != column_by_name.end()) {
            logger.warning("Ignoring key " + _quoted(name.text()) + " because its name matches the existing column " +
                           _quoted(columns[found->second].name.text()));
            dropped_keys[std::string(key)] = Origin();
            return;
        }
        const auto type = _get(value.type());
        if (type == sj::json_type::array || type == sj::json_type::object) {
            dropped_keys[std::string(key)] = Origin();
            return;
        }
        const std::uint64_t rbase_colid = base.source_column(name);
        VANTREL_ASSERT(rbase_colid != NO_COLUMN);
        add_json_column({std::string(key)}, name, rbase_colid, path_origin());
        take(columns.size() - 1, value);
    }

    int add_key_value(std::string_view key, sj::value value, const MakeName *make_name,
                      std::size_t position = std::string_view::npos) {
        JsonNode *node = find_key_node(key, position);
        if (!node) {
            if (reads_undeclared() && dropped_keys.find(key) == dropped_keys.end())
                add_value_to_other_column(key, value, make_name);
            return 1;
        }
        if (node->is_leaf) {
            take(node->column_index, value);
            return 1;
        }
        return add_nested_value(*node, value);
    }

    void add_id_value(std::string_view text) {
        if (id_column) {
            base.add_string(id_column->rbase_colid, text);
            return;
        }
        if (!reads_undeclared() || id_dropped || column_by_name.count(Name("ID"))) return;
        const std::uint64_t rbase_colid = base.source_column(Name("ID"));
        VANTREL_ASSERT(rbase_colid != NO_COLUMN);
        JsonColumn id;
        id.name = Name("ID");
        id.rbase_colid = rbase_colid;
        id.origin = path_origin();
        id_column = std::move(id);
        base.add_string(rbase_colid, text);
    }

    void finish_rows(std::uint32_t n) {
        if (n > 1) {
            for (JsonColumn &column : columns) {
                if (column.has_wildcard) continue;
                if (column.pending.empty()) {
                    if (column.rbase_colid != NO_COLUMN)
                        for (std::uint32_t i = 1; i < n; ++i) base.add_null(column.rbase_colid);
                } else if (column.pending.size() == 1) {
                    for (std::uint32_t i = 1; i < n; ++i) apply(column, column.pending.front());
                }
            }
        }
        for (const std::size_t index : touched) columns[index].pending.clear();
        touched.clear();
        for (std::uint32_t i = 0; i < n; ++i) base.end_record();
    }
};

// ---- Phase 1: the input in memory, and positions as origins

namespace {

constexpr std::size_t BLOCK = 262144;

struct JsonParserState {
    std::string source_name;
    std::vector<char> buffer; // the input, then at least 64 spare bytes
    std::size_t length = 0;
    std::size_t start = 0; // past a byte-order mark
    sj::parser parser;
    sj::document_stream stream;

    JsonParserState(std::string name, IO::Source &source) : source_name(std::move(name)) {
        {
            TimerGuard timer;
            if (source.remaining_known()) buffer.reserve(source.remaining() + BLOCK + 64);
            for (;;) {
                buffer.resize(length + BLOCK + 64);
                std::size_t in_block = 0;
                bool ended = false;
                while (in_block < BLOCK) {
                    const std::uint64_t got = source.try_read(buffer.data() + length, BLOCK - in_block);
                    if (got == 0) {
                        ended = true;
                        break;
                    }
                    length += got;
                    in_block += got;
                }
                if (ended) break;
            }
            buffer.resize(length + 64);
            timer.stop("Read source into memory");
        }
        TimerGuard timer;
        if (length > 3 && static_cast<unsigned char>(buffer[0]) == 0xEF && static_cast<unsigned char>(buffer[1]) == 0xBB &&
            static_cast<unsigned char>(buffer[2]) == 0xBF)
            start = 3;
        if (const auto error = parser.iterate_many(buffer.data() + start, length - start, buffer.size() + 65).get(stream))
            throw VantrelError(Origin(source_name, 0, 0), std::string("Parse failed: ") + simdjson::error_message(error));
        timer.stop("Parsed JSON (phase 1)");
    }

    // The line and column of a position in the input (bytes from 0x80 up add no column).
    Origin get_origin(const char *position) const {
        if (!position) return Origin(source_name, 0, 0);
        const char *begin = buffer.data();
        const char *end = begin + length;
        VANTREL_ASSERT(position >= begin && position <= end);
        std::uint32_t line = 1, column = 1;
        for (const char *p = begin; p < position; ++p) {
            const auto b = static_cast<unsigned char>(*p);
            if (b == '\n') {
                ++line;
                column = 1;
            } else if (b < 0x80) {
                ++column;
            }
        }
        return Origin(source_name, line, column);
    }

    // A location as the library reports it: the end of the input for its out-of-bounds error,
    // no position for any other error.
    const char *location(simdjson::simdjson_result<const char *> result) const {
        const char *position = nullptr;
        const auto error = std::move(result).get(position);
        if (error == simdjson::OUT_OF_BOUNDS) return buffer.data() + length;
        if (error) return nullptr;
        return std::clamp(position, static_cast<const char *>(buffer.data()), static_cast<const char *>(buffer.data() + length));
    }

    // The position renewed from the library's current location, kept when it has none.
    void renew(const char *&position, simdjson::simdjson_result<const char *> result) const {
        const char *here = nullptr;
        if (!std::move(result).get(here))
            position = std::clamp(here, static_cast<const char *>(buffer.data()), static_cast<const char *>(buffer.data() + length));
    }

    // A pointer into the input, kept inside it.
    const char *at(const char *position) const {
        return std::clamp(position, static_cast<const char *>(buffer.data()), static_cast<const char *>(buffer.data() + length));
    }

    // Whether the input holds anything but white space after the byte-order mark.
    bool has_content() const {
        for (std::size_t i = start; i < length; ++i) {
            const char c = buffer[i];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return true;
        }
        return false;
    }
};

// " at field "<key>"" and " in object "<key>"" for a failure inside a record.
std::string failure_context(bool in_field, std::string_view field, const std::string *record) {
    std::string context;
    if (in_field) context = " at field " + _quoted(field);
    if (record) context += " in object " + _quoted(*record);
    return context;
}

std::string _library_text(simdjson::error_code code) {
    if (code == simdjson::TAPE_ERROR) return "Invalid JSON syntax";
    if (code == simdjson::UNCLOSED_STRING) return "Unterminated string";
    return simdjson::error_message(code);
}

// The parent value of a document, with its position for errors.
struct ParentLookup {
    JsonReader::JsonReaderData &data;
    JsonParserState &state;
    const char *&position;

    sj::value get(sj::document_reference &document) {
        const auto type = _get(document.type());
        if (type != sj::json_type::object && type != sj::json_type::array)
            throw VantrelError(data.path_origin(), "JSON document root is not an object or array");
        sj::value current = _get(document.get_value());
        if (!data.options.parent) return current;
        const std::vector<std::string> components = json_path_parse(*data.options.parent);
        for (const std::string &c : components) {
            if (c == "*") throw VantrelError(data.origin, "* is not allowed in parent value");
            position = state.location(current.current_location());
            const auto here = [&] { return state.get_origin(position); };
            if (_get(current.type()) == sj::json_type::object) {
                sj::value found;
                const auto error = current.find_field_unordered(c).get(found);
                if (error == simdjson::NO_SUCH_FIELD)
                    throw VantrelError(here(), "Cannot find parent value: " + _quoted(c) + " not found in object");
                if (error) throw JsonLibraryError{error};
                current = found;
            } else {
                errno = 0;
                char *end = nullptr;
                const long index = std::strtol(c.c_str(), &end, 10);
                if (c.empty() || *end != '\0' || errno == ERANGE || index < std::numeric_limits<std::int32_t>::min() ||
                    index > std::numeric_limits<std::int32_t>::max())
                    throw VantrelError(here(), "Cannot find parent value: invalid key " + _quoted(c) +
                                                   " for array, expected an integer");
                bool found = false;
                if (index >= 0) {
                    long i = 0;
                    for (auto element : _get(current.get_array())) {
                        if (i++ == index) {
                            current = _get(std::move(element));
                            found = true;
                            break;
                        }
                    }
                }
                if (!found)
                    throw VantrelError(here(), "Cannot find parent value: index " + std::to_string(index) + " not found in array");
            }
            const auto type_reached = _get(current.type());
            if (type_reached != sj::json_type::object && type_reached != sj::json_type::array)
                throw VantrelError(state.get_origin(state.location(current.current_location())),
                                   "Error getting parent value: " + _quoted(c) + " is not an array or object");
        }
        return current;
    }
};

} // namespace

// ---- The reader

JsonReader::JsonReader(Origin origin, std::string path, JsonReaderOptions options, Logger logger,
                       CalendarManager &calendar_manager)
    : _data(std::make_shared<JsonReaderData>(std::move(origin), std::move(path), std::move(options), std::move(logger),
                                             calendar_manager)) {}

void JsonReader::declare_column(const Name &name, const Origin &origin, ReaderBaseColumn settings,
                                std::optional<std::string> key) {
    JsonReaderData &d = *_data;
    if (d.column_by_name.count(name))
        throw VantrelError(origin, "Column " + _quoted(name.text()) + " declared more than once");
    const std::uint64_t rbase_colid = d.base.declare_column(name, origin, std::move(settings));
    d.add_declared_column(key, name, rbase_colid, origin);
}

void JsonReader::drop_key(const std::string &key, const Origin &origin) {
    JsonReaderData &d = *_data;
    const JsonNode *node = d.find_key_node(key);
    if (node && node->is_leaf) {
        d.logger.warning(origin.to_string() + ": Key " + _quoted(key) + " was both declared and dropped",
                         see_origin(origin, node->origin));
        return;
    }
    if (node) {
        d.logger.warning(origin.to_string() + ": Key " + _quoted(key) + " was used in a JSON path and then dropped",
                         see_origin(origin, node->origin));
        return;
    }
    if (const auto found = d.dropped_keys.find(key); found != d.dropped_keys.end()) {
        d.logger.warning(origin.to_string() + ": Key " + _quoted(key) + " dropped more than once", see_origin(origin, found->second));
        found->second = origin;
        return;
    }
    d.dropped_keys.emplace(key, origin);
}

void JsonReader::declare_id_column(const Name &name, const Origin &origin, ReaderBaseColumn settings) {
    JsonReaderData &d = *_data;
    if (d.id_dropped) {
        d.logger.warning(origin.to_string() + ": ID column was both dropped and declared", see_origin(origin, *d.id_dropped));
        return;
    }
    JsonColumn id;
    id.name = name;
    id.rbase_colid = d.base.declare_column(name, origin, std::move(settings));
    id.origin = origin;
    d.id_column = std::move(id);
}

void JsonReader::drop_id_column(const Origin &origin) {
    JsonReaderData &d = *_data;
    if (d.id_column) {
        d.logger.warning(origin.to_string() + ": ID column was both declared and dropped", see_origin(origin, d.id_column->origin));
        return;
    }
    if (d.id_dropped)
        d.logger.warning(origin.to_string() + ": ID column dropped more than once", see_origin(origin, *d.id_dropped));
    d.id_dropped = origin;
}

void JsonReader::include_other_columns(const Origin &origin, ReaderBaseColumn settings) {
    _data->base.include_other_columns(origin, std::move(settings));
}

void JsonReader::set_filename_column(Name name) { _data->filename_column = std::move(name); }

void JsonReader::set_modified_column(Name name, std::optional<std::int64_t> seconds) {
    _data->modified_column = ModifiedColumnSettings{std::move(name), seconds};
}

void JsonReader::set_single_row_object() { _data->single_row_object = true; }

ReadSplitResult JsonReader::read_split(IO::Source &source) const {
    JsonReaderData &d = *_data;
    TimerGuard read_timer;
    JsonParserState state(d.path, source);
    TimerGuard phase_timer;

    const char *position = nullptr;
    // What a failure names: the field being handled and the record's key of an object parent.
    std::string_view failing_field;
    bool in_field = false;
    // The key of the object-parent record being read (kept here, outliving the loop that sets it).
    std::string record_key;
    const std::string *failing_record = nullptr;
    std::uint32_t row_count = 0;
    const std::uint32_t limit = d.options.limit_rows;

    // The fields of one record: an array's elements under their positions, an object's members
    // under their keys (the key "*" as the escaped star); the number of rows they ask for.
    const auto walk = [&](sj::value value, sj::document_reference &document) {
        int rows = 1;
        switch (_get(value.type())) {
        case sj::json_type::array: {
            std::uint64_t i = 0;
            for (auto element : _get(value.get_array())) {
                sj::value element_value = _get(std::move(element));
                state.renew(position, document.current_location());
                const std::uint64_t index = i++;
                const MakeName make_name = [index] { return Name("Column " + std::to_string(index + 1)); };
                const IndexText key(index);
                rows = std::max(rows, d.add_key_value(key.view, element_value, &make_name));
            }
            break;
        }
        case sj::json_type::object: {
            std::size_t index = 0;
            for (auto field : _get(value.get_object())) {
                sj::field member = _get(std::move(field));
                position = state.at(member.key().raw() - 1);
                std::string_view key = _get(member.unescaped_key());
                if (key == "*") key = JSON_ESCAPED_STAR;
                failing_field = key;
                in_field = true;
                rows = std::max(rows, d.add_key_value(key, member.value(), nullptr, index++));
                in_field = false;
            }
            break;
        }
        default: break;
        }
        return rows;
    };

    // One record; true when the row limit is reached.
    const auto record = [&](sj::value value, sj::document_reference &document) {
        state.renew(position, document.current_location());
        const int rows = walk(value, document);
        d.finish_rows(static_cast<std::uint32_t>(rows));
        row_count += static_cast<std::uint32_t>(rows);
        return row_count >= limit;
    };

    try {
        bool stop = row_count >= limit || !state.has_content();
        for (auto it = state.stream.begin(); !stop && it != state.stream.end(); ++it) {
            sj::document_reference document = _get(*it);
            state.renew(position, document.current_location());
            ParentLookup lookup{d, state, position};
            sj::value parent = lookup.get(document);
            const auto parent_type = _get(parent.type());
            if (parent_type == sj::json_type::array) {
                if (d.single_row_object) throw VantrelError("Found an object-typed parent in is-single-object.");
                for (auto element : _get(parent.get_array())) {
                    sj::value element_value = _get(std::move(element));
                    if (record(element_value, document)) {
                        stop = true;
                        break;
                    }
                }
            } else if (d.single_row_object) {
                const int rows = walk(parent, document);
                d.finish_rows(static_cast<std::uint32_t>(rows));
                row_count += static_cast<std::uint32_t>(rows);
                stop = row_count >= limit;
            } else {
                // An object of records: each member is a record, its key the id.
                for (auto field : _get(parent.get_object())) {
                    sj::field member = _get(std::move(field));
                    position = state.at(member.key().raw() - 1);
                    record_key = _get(member.unescaped_key());
                    failing_record = &record_key;
                    d.add_id_value(record_key);
                    const int rows = walk(member.value(), document);
                    for (int r = 1; r < rows; ++r) d.add_id_value(record_key);
                    d.finish_rows(static_cast<std::uint32_t>(rows));
                    row_count += static_cast<std::uint32_t>(rows);
                    failing_record = nullptr;
                    if (row_count >= limit) {
                        stop = true;
                        break;
                    }
                }
            }
        }
        // A document cut short before its end is an error, never a shorter input.
        if (!stop && state.stream.truncated_bytes() > 0) {
            position = state.buffer.data() + state.length - state.stream.truncated_bytes();
            throw VantrelError("Invalid JSON syntax: the input ends inside a document");
        }
    } catch (const JsonLibraryError &e) {
        throw VantrelError(state.get_origin(position), _library_text(e.code) + failure_context(in_field, failing_field, failing_record));
    } catch (const VantrelError &e) {
        throw VantrelError(e.origin().is_generated() ? state.get_origin(position) : e.origin(),
                           e.what() + failure_context(in_field, failing_field, failing_record));
    }
    phase_timer.stop("Parsed JSON (phase 2)");

    if (d.filename_column) d.base.add_constant_string_column(*d.filename_column, d.path_origin(), d.path);
    if (d.modified_column) {
        const DateTimeValue value = d.modified_column->seconds ? DateTimeValue::from_unix_seconds(*d.modified_column->seconds)
                                                               : DateTimeValue::null();
        d.base.add_constant_datetime_column(d.modified_column->name, d.path_origin(), value);
    }
    ReaderBase::ReleasedColumns released = d.base.release_columns();
    read_timer.stop("Read " + d.path);

    ReadSplitResult result;
    result.properties = std::move(released.table_properties);
    for (ReaderBase::ReleasedColumn &column : released.columns) {
        result.column_names.insert(column.name);
        ReadSplitResultColumn out;
        out.name = column.name;
        out.properties = column.column_properties;
        if (auto *typed = std::get_if<std::unique_ptr<ChunkTable::TypedChunkVector>>(&column.data)) {
            std::vector<std::unique_ptr<ChunkTable::TypedChunkVector>> vectors;
            vectors.push_back(std::move(*typed));
            out.chunk_vectors = std::move(vectors);
        } else {
            std::vector<std::unique_ptr<ChunkTable::DynamicChunkVector>> vectors;
            vectors.push_back(std::move(std::get<std::unique_ptr<ChunkTable::DynamicChunkVector>>(column.data)));
            out.chunk_vectors = std::move(vectors);
        }
        result.columns.push_back(std::move(out));
    }
    return result;
}

CombinedSplitResultColumn JsonReader::combine_read_split_result_column(std::vector<ReadSplitResultColumn> bits, Env &env,
                                                                       CalendarManager &calendar_manager) const {
    VANTREL_ASSERT(!bits.empty());
    std::vector<ReaderBase::ReleasedColumn> parts;
    for (ReadSplitResultColumn &bit : bits) {
        VANTREL_ASSERT(bit.name == bits[0].name);
        std::visit(
            [&](auto &vectors) {
                for (auto &vector : vectors) {
                    ReaderBase::ReleasedColumn part;
                    part.name = bit.name;
                    part.data = std::move(vector);
                    parts.push_back(std::move(part));
                }
            },
            bit.chunk_vectors);
    }
    const Name name = bits[0].name;
    ReaderBase::FinalColumnBits combined =
        ReaderBase::combine({&_data->base}, name, std::move(parts), env, calendar_manager);
    CombinedSplitResultColumn out;
    out.name = std::move(combined.name);
    out.chunk_vectors = std::move(combined.bits);
    out.properties = std::move(combined.column_properties);
    return out;
}

ChunkTable::ChunkTable JsonReader::read(IO::Source &source, Env &env, CalendarManager &calendar_manager, Logger logger) const {
    (void)logger;
    ReadSplitResult split = read_split(source);
    std::vector<Name> names;
    std::vector<std::unique_ptr<ChunkTable::TypedChunkVector>> vectors;
    std::vector<Table::ColumnProperties> properties;
    for (ReadSplitResultColumn &column : split.columns) {
        std::vector<ReadSplitResultColumn> one;
        one.push_back(std::move(column));
        CombinedSplitResultColumn combined = combine_read_split_result_column(std::move(one), env, calendar_manager);
        VANTREL_ASSERT(combined.chunk_vectors.size() == 1);
        names.push_back(std::move(combined.name));
        vectors.push_back(std::move(combined.chunk_vectors[0]));
        properties.push_back(std::move(combined.properties));
    }
    return ChunkTable::ChunkTable(std::move(split.properties), std::move(names), std::move(vectors), std::move(properties));
}

} // namespace Vantrel::Reader
