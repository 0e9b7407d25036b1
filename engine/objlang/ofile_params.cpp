#include "engine/objlang/ofile_params.hpp"

#include "engine/base/arena.hpp"
#include "engine/base/input_source.hpp"
#include "engine/base/line_reader.hpp"
#include "engine/base/text_conversion.hpp"
#include "engine/base/text_utils.hpp"
#include "engine/base/value_conversion.hpp"
#include "engine/objlang/ofile_expr.hpp"
#include "engine/objlang/ofile_lexer.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <mutex>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace Vantrel::Base {

namespace {

constexpr int k_out_of_memory = 1001;
constexpr int k_bad_format = 1002;
constexpr int k_cannot_open = 1006;
constexpr int k_bad_argument = 1053;
constexpr int k_extra_character = 1073;
constexpr int k_undefined_parameter = 1162;
constexpr int k_bad_parameter_type = 1166;
constexpr int k_undefined_value = 1181;
constexpr int k_cannot_read_list = 1182;
constexpr std::size_t k_arena_block = 1024;
constexpr std::int64_t k_list_reader_buffer = 10240;

inline bool _is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

arena *_arena(obj_context *c) {
    if (c->list_arena == nullptr) c->list_arena = arena_new(k_arena_block);
    return c->list_arena;
}

ofile_parameter_set *_set(obj_context *c) { return static_cast<ofile_parameter_set *>(c->parameters); }

ofile_parameter_set *_make_set(obj_context *c) {
    if (c->parameters != nullptr) return _set(c);
    arena *a = _arena(c);
    auto *set = a != nullptr ? static_cast<ofile_parameter_set *>(arena_alloc(a, sizeof(ofile_parameter_set))) : nullptr;
    if (set == nullptr) return nullptr;
    *set = ofile_parameter_set{nullptr, nullptr, 0, 0, nullptr};
    c->parameters = set;
    return set;
}

bool _environment_allowed(const ofile_parameter_set *set, const char *name) {
    for (std::int32_t i = 0; i < set->environment_allowed_count; ++i)
        if (std::strcmp(set->environment_allowed[i], name) == 0) return true;
    return false;
}

// Environment values of the parameters that may take one, for allowed variables only. The
// values are never reported anywhere: they may be secrets.
void _take_environment(obj_context *c) {
    ofile_parameter_set *set = _set(c);
    if (set == nullptr) return;
    for (ofile_parameter *p = set->first; p != nullptr; p = p->next) {
        if ((p->flags & OPF_FROM_ENVIRONMENT) == 0 || (p->flags & OPF_ENVIRONMENT_TAKEN) != 0) continue;
        if (p->environment_name == nullptr || !_environment_allowed(set, p->environment_name)) continue;
        const char *text = std::getenv(p->environment_name);
        if (text == nullptr) continue;
        switch (p->type) {
        case OPARAM_BOOLEAN:
            // Read again at every resolution (the taken flag stays clear).
            p->value.i32 = text_compare_nocase_n(text, "false", 6) == 0 || std::strcmp(text, "0") == 0 ? 0 : 1;
            break;
        case OPARAM_INTEGER:
            if ((number_text_types(NTT_INT32, text) & NTT_INT32) != 0 &&
                parse_int32(text, &p->value.i32, sizeof p->value.i32, nullptr) == 0)
                p->flags |= OPF_ENVIRONMENT_TAKEN;
            break;
        case OPARAM_STRING:
            if (char *copy = arena_strdup(c->list_arena, text); copy != nullptr) {
                p->string_value = copy;
                p->flags |= OPF_ENVIRONMENT_TAKEN;
            }
            break;
        case OPARAM_DECIMAL:
            if ((number_text_types(NTT_DOUBLE, text) & NTT_DOUBLE) != 0 &&
                parse_double(text, &p->value.d, sizeof p->value.d, nullptr) == 0)
                p->flags |= OPF_ENVIRONMENT_TAKEN;
            break;
        default: break;
        }
    }
}

// Whether an item with this condition chain is visible: 0 and the answer, or an error.
int _visible(obj_context *c, obj_condition *condition, bool *visible) {
    if (condition == nullptr) {
        *visible = true;
        return 0;
    }
    int truth = 0;
    const int rc = ofile_eval_conditions(c, condition, &truth);
    *visible = truth != 0;
    return rc;
}

std::int32_t *_index_list(obj_context *c, std::int32_t count) {
    const std::size_t n = static_cast<std::size_t>(count > 0 ? count : 1);
    return static_cast<std::int32_t *>(arena_alloc(c->list_arena, n * sizeof(std::int32_t)));
}

int _resolve_array(obj_context *c, obj_array *a, int depth);

int _resolve_value(obj_context *c, int type, void *value, int depth) {
    if (value == nullptr) return 0;
    if (depth >= obj_max_depth) return k_bad_argument;
    if (type == ATTR_ARRAY) return _resolve_array(c, static_cast<obj_array *>(value), depth + 1);
    if (type != ATTR_OBJECT) return 0;
    obj *o = static_cast<obj *>(value);
    if ((o->object_flags & 1) != 0) {
        std::int32_t *list = _index_list(c, o->attribute_count);
        if (list == nullptr) return k_out_of_memory;
        std::int32_t n = 0;
        for (std::int32_t i = 0; i < o->attribute_count; ++i) {
            bool visible = false;
            if (const int rc = _visible(c, o->attributes[i].condition, &visible); rc != 0) return rc;
            if (visible) list[n++] = i;
        }
        o->visible_attributes = list;
        o->visible_attribute_count = n;
        o->object_flags |= 2;
    }
    for (std::int32_t i = 0; i < o->attribute_count; ++i)
        if (const int rc = _resolve_value(c, o->attributes[i].type, o->attributes[i].value, depth + 1); rc != 0)
            return rc;
    return 0;
}

int _resolve_array(obj_context *c, obj_array *a, int depth) {
    if ((a->array_flags & 1) != 0) {
        std::int32_t *list = _index_list(c, a->element_count);
        if (list == nullptr) return k_out_of_memory;
        std::int32_t n = 0;
        for (std::int32_t i = 0; i < a->element_count; ++i) {
            bool visible = false;
            if (const int rc = _visible(c, a->elements[i].condition, &visible); rc != 0) return rc;
            if (visible) list[n++] = i;
        }
        a->visible_elements = list;
        a->visible_element_count = n;
        a->array_flags |= 2;
    }
    for (std::int32_t i = 0; i < a->element_count; ++i)
        if (const int rc = _resolve_value(c, a->elements[i].type, a->elements[i].value, depth + 1); rc != 0) return rc;
    return 0;
}

// A reference's name: after "$(" up to ")", or the run of name characters after "$".
struct _Reference {
    const char *name;
    std::size_t length;
    const char *after; // the first character after the reference
};

// The name of the reference at text[0] == '$' (not "$$"); false for "$(" without ")".
bool _reference(const char *text, _Reference *out) {
    if (text[1] == '(') {
        const char *close = std::strchr(text + 2, ')');
        if (close == nullptr) return false;
        *out = _Reference{text + 2, static_cast<std::size_t>(close - (text + 2)), close + 1};
        return true;
    }
    const char *end = text + 1;
    while (_is_name_char(*end)) ++end;
    *out = _Reference{text + 1, static_cast<std::size_t>(end - (text + 1)), end};
    return true;
}

// A file inside `directory`: opened beneath it, refusing "..", absolute names and symbolic links
// that lead out. -1 when it cannot be opened or lies outside.
int _open_beneath(const char *directory, const char *file_name) {
    const int dir = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return -1;
    open_how how{};
    how.flags = O_RDONLY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    int fd = static_cast<int>(::syscall(SYS_openat2, dir, file_name, &how, sizeof how));
    if (fd < 0 && errno == ENOSYS) {
        // Without openat2: compare the real paths.
        char real_dir[PATH_MAX];
        char real_file[PATH_MAX];
        const std::string joined = std::string(directory) + "/" + file_name;
        if (file_name[0] != '/' && ::realpath(directory, real_dir) != nullptr &&
            ::realpath(joined.c_str(), real_file) != nullptr) {
            const std::size_t n = std::strlen(real_dir);
            if (std::strncmp(real_file, real_dir, n) == 0 && (real_file[n] == '/' || n == 1))
                fd = ::open(real_file, O_RDONLY | O_CLOEXEC);
        }
    }
    ::close(dir);
    return fd;
}

int _open_list_file(obj_context *c, const char *file_name, input_source **out) {
    *out = nullptr;
    if (const auto *opener = static_cast<const ofile_list_file_opener *>(c->list_file_handler);
        opener != nullptr && opener->open != nullptr)
        return opener->open(opener->user, file_name, out) == 0 && *out != nullptr ? 0 : k_cannot_open;
    const ofile_parameter_set *set = _set(c);
    if (set == nullptr || set->list_directory == nullptr || file_name[0] == '\0') return k_cannot_open;
    const int fd = _open_beneath(set->list_directory, file_name);
    if (fd < 0) return k_cannot_open;
    *out = source_from_fd(fd);
    if (*out == nullptr) {
        ::close(fd);
        return k_out_of_memory;
    }
    return 0;
}

const obj_parameter_hooks _hooks = {
    [](obj_context *c) { return ofile_resolve(c); },
    [](obj_context *c, const char *text) { return ofile_param_type(c, text); },
    [](obj_context *c, const char *text) -> char * {
        char *out = nullptr;
        return ofile_expand_params(c, text, &out) == 0 ? out : nullptr;
    },
    [](obj_context *c, const char *text) -> obj_array * {
        // The list stays with its parameter; the caller receives a copy of its own.
        obj_array *list = nullptr;
        if (ofile_param_list(c, text, &list) != 0 || list == nullptr) return nullptr;
        obj_array *copy = nullptr;
        if (obj_array_copy(list, c, &copy) != 0) {
            obj_array_free(copy);
            return nullptr;
        }
        return copy;
    },
};

} // namespace

void ofile_install_hooks() {
    static std::once_flag once;
    std::call_once(once, [] { obj_set_parameter_hooks(&_hooks); });
}

int ofile_add_parameter(obj_context *context, const char *name, int type, const void *value,
                        const char *environment_name) {
    if (context == nullptr || name == nullptr || name[0] == '\0') return k_bad_argument;
    if (type != OPARAM_INTEGER && type != OPARAM_STRING && type != OPARAM_DECIMAL && type != OPARAM_ARRAY &&
        type != OPARAM_BOOLEAN)
        return k_bad_argument;
    ofile_install_hooks();
    ofile_parameter_set *set = _make_set(context);
    if (set == nullptr) return k_out_of_memory;
    auto *p = static_cast<ofile_parameter *>(arena_alloc(context->list_arena, sizeof(ofile_parameter)));
    if (p == nullptr) return k_out_of_memory;
    *p = ofile_parameter{};
    p->type = static_cast<std::int16_t>(type);
    if ((p->name = arena_strdup(context->list_arena, name)) == nullptr) return k_out_of_memory;
    if (environment_name != nullptr) {
        if ((p->environment_name = arena_strdup(context->list_arena, environment_name)) == nullptr)
            return k_out_of_memory;
        p->flags |= OPF_FROM_ENVIRONMENT;
    }
    if (value != nullptr) {
        switch (type) {
        case OPARAM_STRING:
        case OPARAM_ARRAY:
            if ((p->string_value = arena_strdup(context->list_arena, static_cast<const char *>(value))) == nullptr)
                return k_out_of_memory;
            break;
        case OPARAM_INTEGER: std::memcpy(&p->value.i32, value, sizeof p->value.i32); break;
        case OPARAM_BOOLEAN: {
            std::int32_t v = 0;
            std::memcpy(&v, value, sizeof v);
            p->value.i32 = v != 0 ? 1 : 0;
            break;
        }
        default: std::memcpy(&p->value.d, value, sizeof p->value.d); break;
        }
    }
    ofile_parameter **tail = &set->first;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = p;
    // What is visible may change with the new parameter: resolve again on the next lookup.
    context->flags &= ~2u;
    return 0;
}

int ofile_allow_environment(obj_context *context, const char *variable) {
    if (context == nullptr || variable == nullptr || variable[0] == '\0') return k_bad_argument;
    ofile_parameter_set *set = _make_set(context);
    if (set == nullptr) return k_out_of_memory;
    if (_environment_allowed(set, variable)) return 0;
    if (set->environment_allowed_count == set->environment_allowed_capacity) {
        const std::int32_t fresh = set->environment_allowed_capacity == 0 ? 4 : set->environment_allowed_capacity * 2;
        auto **grown = static_cast<const char **>(
            arena_alloc(context->list_arena, static_cast<std::size_t>(fresh) * sizeof(const char *)));
        if (grown == nullptr) return k_out_of_memory;
        for (std::int32_t i = 0; i < set->environment_allowed_count; ++i) grown[i] = set->environment_allowed[i];
        set->environment_allowed = grown;
        set->environment_allowed_capacity = fresh;
    }
    const char *copy = arena_strdup(context->list_arena, variable);
    if (copy == nullptr) return k_out_of_memory;
    set->environment_allowed[set->environment_allowed_count++] = copy;
    return 0;
}

int ofile_set_list_directory(obj_context *context, const char *directory) {
    if (context == nullptr || directory == nullptr || directory[0] == '\0') return k_bad_argument;
    ofile_parameter_set *set = _make_set(context);
    if (set == nullptr) return k_out_of_memory;
    const char *copy = arena_strdup(context->list_arena, directory);
    if (copy == nullptr) return k_out_of_memory;
    set->list_directory = copy;
    return 0;
}

void ofile_set_list_file_opener(obj_context *context, const ofile_list_file_opener *opener) {
    if (context != nullptr) context->list_file_handler = const_cast<ofile_list_file_opener *>(opener);
}

void ofile_set_message_sink(obj_context *context, const ofile_message_sink *sink) {
    if (context != nullptr) context->message_handler = const_cast<ofile_message_sink *>(sink);
}

ofile_parameter *ofile_find_parameter(obj_context *context, const char *name, std::size_t length) {
    if (context == nullptr || name == nullptr) return nullptr;
    const ofile_parameter_set *set = _set(context);
    for (ofile_parameter *p = set != nullptr ? set->first : nullptr; p != nullptr; p = p->next)
        if (std::strlen(p->name) == length && text_compare_nocase_n(p->name, name, length) == 0) return p;
    return nullptr;
}

int ofile_resolve(obj_context *context) {
    if (context == nullptr) return k_bad_argument;
    if (_arena(context) == nullptr) return k_out_of_memory;
    _take_environment(context);
    // A fresh list each time: objects may have been added since the last resolution.
    std::int32_t *list = _index_list(context, context->object_count);
    if (list == nullptr) return k_out_of_memory;
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < context->object_count; ++i) {
        obj *o = context->object_table[i].object;
        bool visible = false;
        if (const int rc = _visible(context, o->condition, &visible); rc != 0) return rc;
        if (visible) list[n++] = i;
        if (const int rc = _resolve_value(context, ATTR_OBJECT, o, 0); rc != 0) return rc;
    }
    context->visible_objects = list;
    context->visible_count = n;
    context->flags |= 2;
    return 0;
}

int ofile_expand_params(obj_context *context, const char *text, char **out_text) {
    *out_text = nullptr;
    if (context == nullptr || text == nullptr) return k_undefined_parameter;
    std::string out;
    out.reserve(std::strlen(text) + 10);
    for (const char *s = text; *s != '\0';) {
        if (*s != '$') {
            out.push_back(*s++);
            continue;
        }
        if (s[1] == '\0') { // a final '$' is kept
            out.push_back('$');
            break;
        }
        if (s[1] == '$') {
            out.push_back('$');
            s += 2;
            continue;
        }
        _Reference ref{};
        if (!_reference(s, &ref)) { // "$(" without ")": the rest stays as it is
            out.append(s);
            break;
        }
        if (s[1] == '(' && ref.length == 0) { // "$()" stays as it is
            out.append("$()");
            s = ref.after;
            continue;
        }
        const ofile_parameter *p = ofile_find_parameter(context, ref.name, ref.length);
        if (p == nullptr || p->type == OPARAM_BOOLEAN) return k_undefined_parameter;
        if (p->type == OPARAM_ARRAY) return k_bad_parameter_type;
        if (p->type == OPARAM_STRING) {
            if (p->string_value != nullptr) out.append(p->string_value);
        } else {
            char formatted[value_text_capacity];
            formatted[0] = '\0';
            if (convert_value(CONV_TO_TEXT, p->type, &p->value, formatted, sizeof formatted, nullptr) != 0)
                return k_bad_parameter_type;
            out.append(formatted);
        }
        s = ref.after;
    }
    *out_text = copy_string(out.c_str());
    return *out_text != nullptr ? 0 : k_out_of_memory;
}

int ofile_param_ref(obj_context *context, const char *text, ofile_parameter **out_parameter) {
    *out_parameter = nullptr;
    if (text == nullptr || text[0] != '$') return k_extra_character;
    if (context == nullptr) return k_undefined_parameter;
    if (text[1] == '$') return k_extra_character;
    _Reference ref{};
    if (!_reference(text, &ref)) return k_bad_format;
    if (*ref.after != '\0' || ref.length == 0) return k_extra_character;
    *out_parameter = ofile_find_parameter(context, ref.name, ref.length);
    return *out_parameter != nullptr ? 0 : k_undefined_parameter;
}

int ofile_param_type(obj_context *context, const char *text) {
    ofile_parameter *p = nullptr;
    const int rc = ofile_param_ref(context, text, &p);
    if (rc == 0) return p->type;
    return rc == k_extra_character ? OPARAM_STRING : 0;
}

int ofile_param_list(obj_context *context, const char *text, obj_array **out_array) {
    *out_array = nullptr;
    ofile_parameter *p = nullptr;
    const int rc = ofile_param_ref(context, text, &p);
    if (rc == k_bad_format || rc == k_extra_character) return k_bad_parameter_type;
    if (rc != 0) return rc;
    if (p->type != OPARAM_ARRAY) return k_bad_parameter_type;
    if (p->string_value == nullptr || (p->flags & OPF_LIST_READ) != 0) {
        *out_array = p->list;
        return p->list != nullptr ? 0 : k_undefined_value;
    }
    // Read at most once, also when reading fails.
    p->flags |= OPF_LIST_READ;
    if (ofile_read_list_file(p->string_value, context, &p->list) != 0) {
        p->list = nullptr;
        return k_cannot_read_list;
    }
    *out_array = p->list;
    return 0;
}

int ofile_read_list_file(const char *file_name, obj_context *context, obj_array **out_array) {
    *out_array = nullptr;
    if (context == nullptr || file_name == nullptr) return k_cannot_open;
    if (_arena(context) == nullptr) return k_out_of_memory;
    input_source *file = nullptr;
    if (const int rc = _open_list_file(context, file_name, &file); rc != 0) return rc;
    input_source *reader = line_reader_new(file, k_list_reader_buffer);
    if (reader == nullptr) {
        source_close(file);
        return k_out_of_memory;
    }
    std::vector<char *> lines;
    int result = 0;
    for (;;) {
        char *line = nullptr;
        std::int64_t length = 0;
        const int rc = source_read_line(reader, &line, &length, nullptr);
        if (rc == 1004) break;
        if (rc != 0) {
            result = rc == k_out_of_memory ? k_out_of_memory : k_cannot_open;
            break;
        }
        if (length > 0 && line[length - 1] == '\n') --length;
        char *copy = static_cast<char *>(arena_alloc(context->list_arena, static_cast<std::size_t>(length) + 1));
        if (copy == nullptr) {
            result = k_out_of_memory;
            break;
        }
        std::memcpy(copy, line, static_cast<std::size_t>(length));
        copy[length] = '\0';
        lines.push_back(copy);
    }
    source_close(reader);
    if (result != 0) return result;
    // The array lives in the arena with its parameter (room for one element more than the count).
    const std::size_t bytes = sizeof(obj_array) + lines.size() * sizeof(obj_array_element);
    auto *a = static_cast<obj_array *>(arena_alloc(context->list_arena, bytes));
    if (a == nullptr) return k_out_of_memory;
    std::memset(static_cast<void *>(a), 0, bytes);
    a->context = context;
    a->element_count = a->visible_element_count = static_cast<std::int32_t>(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        a->elements[i].value = lines[i];
        a->elements[i].type = ATTR_STRING;
    }
    *out_array = a;
    return 0;
}

} // namespace Vantrel::Base
