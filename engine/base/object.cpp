#include "engine/base/object.hpp"

#include "engine/base/arena.hpp"
#include "engine/base/err_obj.hpp"
#include "engine/base/text_utils.hpp"
#include "engine/base/value_conversion.hpp"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Vantrel::Base {

namespace {

constexpr std::size_t name_compare_limit = 1000;
constexpr std::size_t list_arena_block = 1024;

std::atomic<const obj_parameter_hooks *> g_hooks{nullptr};

const obj_parameter_hooks *hooks() { return g_hooks.load(std::memory_order_acquire); }

bool is_string_type(int type) { return type == ATTR_STRING || type == ATTR_STRING2; }
bool is_pointer_type(int type) {
    return is_string_type(type) || type == ATTR_PARAM_STRING || type == ATTR_OBJECT || type == ATTR_ARRAY;
}
// Types an attribute or element may hold: the pointer types and the inline value types.
bool is_storable_type(int type) { return is_pointer_type(type) || (is_value_type(type) && type != VT_TEXT); }

int parameter_type(obj_context *context, const char *text) {
    const obj_parameter_hooks *h = hooks();
    return h != nullptr && h->type != nullptr ? h->type(context, text) : ATTR_STRING;
}

// The text a parameter string reads as: a new copy, or null when memory runs out.
char *parameter_text(obj_context *context, const char *text) {
    const obj_parameter_hooks *h = hooks();
    if (h != nullptr && h->text != nullptr) return h->text(context, text);
    return copy_string(text);
}

obj_array *parameter_array(obj_context *context, const char *text) {
    const obj_parameter_hooks *h = hooks();
    return h != nullptr && h->array != nullptr ? h->array(context, text) : nullptr;
}

void destroy_contents(obj *o);

void release_value(int type, void *value) {
    if (value == nullptr) return;
    if (is_string_type(type) || type == ATTR_PARAM_STRING) {
        std::free(value);
    } else if (type == ATTR_ARRAY) {
        obj_array_free(static_cast<obj_array *>(value));
    } else if (type == ATTR_OBJECT) {
        auto *o = static_cast<obj *>(value);
        destroy_contents(o);
        std::free(o);
    }
}

void destroy_contents(obj *o) {
    std::free(o->name);
    o->name = nullptr;
    for (std::int32_t i = 0; i < o->attribute_count; ++i) release_value(o->attributes[i].type, o->attributes[i].value);
    std::free(o->attributes);
    o->attributes = nullptr;
    o->attribute_count = 0;
    o->attribute_capacity = 0;
    o->visible_attributes = nullptr; // arena memory of the context
    o->visible_attribute_count = 0;
}

std::int32_t *list_with(obj_context *context, const std::int32_t *list, std::int32_t count, std::int32_t added) {
    if (context == nullptr || context->list_arena == nullptr) return nullptr;
    auto *fresh = static_cast<std::int32_t *>(
        arena_alloc(context->list_arena, (static_cast<std::size_t>(count) + 1) * sizeof(std::int32_t)));
    if (fresh == nullptr) return nullptr;
    if (count > 0) std::memcpy(fresh, list, static_cast<std::size_t>(count) * sizeof(std::int32_t));
    fresh[count] = added;
    return fresh;
}

// Drops `index` from a visible-index list and renumbers the indexes above it. Returns the new
// count.
std::int32_t list_without(std::int32_t *list, std::int32_t count, std::int32_t index) {
    std::int32_t out = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        if (list[i] == index) continue;
        list[out++] = list[i] > index ? list[i] - 1 : list[i];
    }
    return out;
}

bool grow_array(void *&items, std::int32_t &capacity, std::int32_t needed, std::size_t item_size) {
    if (needed <= capacity) return true;
    if (needed > std::numeric_limits<std::int32_t>::max() / 2) return false;
    std::int32_t fresh = capacity < 8 ? 8 : capacity * 2;
    if (fresh < needed) fresh = needed;
    void *grown = std::realloc(items, static_cast<std::size_t>(fresh) * item_size);
    if (grown == nullptr) return false;
    items = grown;
    capacity = fresh;
    return true;
}

// The element a visible index designates, or null.
obj_array_element *visible_element(obj_array *a, std::int32_t index) {
    if (a == nullptr || index < 0 || index >= a->visible_element_count) return nullptr;
    const std::int32_t real = a->visible_elements != nullptr ? a->visible_elements[index] : index;
    if (real < 0 || real >= a->element_count) return nullptr;
    return &a->elements[real];
}

// The type a stored value reads as: -5 as 8, a parameter string as its parameter's type.
int reads_as(obj_context *context, int type, const void *value) {
    if (type == ATTR_STRING2) return ATTR_STRING;
    if (type == ATTR_PARAM_STRING) return parameter_type(context, static_cast<const char *>(value));
    return type;
}

int inline_size(int type) {
    if (type == ATTR_OBJECT || type == ATTR_ARRAY) return static_cast<int>(sizeof(void *));
    return value_type_size(type);
}

// The reading rule shared by attributes and array elements.
int read_value(obj_context *context, int type, void *value, const obj_inline_value &inline_value, int as_type,
               void *buffer, std::int32_t buffer_size, std::int32_t *out_size) {
    if (out_size != nullptr) *out_size = 0;
    if (buffer == nullptr || buffer_size <= 0) return -1;
    if (type == ATTR_PARAM_STRING) {
        const char *param = static_cast<const char *>(value);
        const int param_type = parameter_type(context, param);
        if (as_type != ATTR_STRING && as_type != param_type) return -1;
        if (as_type == ATTR_ARRAY) {
            obj_array *array = parameter_array(context, param);
            if (array == nullptr || buffer_size < static_cast<std::int32_t>(sizeof array)) {
                obj_array_free(array);
                return -1;
            }
            // The array belongs to the caller: nothing else holds it.
            std::memcpy(buffer, &array, sizeof array);
            if (out_size != nullptr) *out_size = sizeof array;
            return 0;
        }
        char *text = parameter_text(context, param);
        if (text == nullptr) return -1;
        int rc = 0;
        if (as_type == ATTR_STRING) {
            const std::size_t n = std::min(std::strlen(text), static_cast<std::size_t>(buffer_size) - 1);
            std::memcpy(buffer, text, n);
            static_cast<char *>(buffer)[n] = '\0';
            if (out_size != nullptr) *out_size = static_cast<std::int32_t>(n + 1);
        } else {
            rc = convert_value(CONV_FROM_TEXT, as_type, text, buffer, static_cast<std::size_t>(buffer_size), nullptr);
            if (rc == 0 && out_size != nullptr) *out_size = inline_size(as_type);
        }
        std::free(text);
        return rc;
    }
    const bool fits = as_type == type || (as_type == ATTR_STRING && type == ATTR_STRING2);
    if (!fits) return -1;
    if (is_string_type(type)) {
        const char *text = value != nullptr ? static_cast<const char *>(value) : "";
        const std::size_t n = std::min(std::strlen(text), static_cast<std::size_t>(buffer_size) - 1);
        std::memcpy(buffer, text, n);
        static_cast<char *>(buffer)[n] = '\0';
        if (out_size != nullptr) *out_size = static_cast<std::int32_t>(n + 1);
        return 0;
    }
    if (type == ATTR_OBJECT || type == ATTR_ARRAY) {
        if (buffer_size < static_cast<std::int32_t>(sizeof value)) return -1;
        std::memcpy(buffer, &value, sizeof value);
        if (out_size != nullptr) *out_size = sizeof value;
        return 0;
    }
    const int size = value_type_size(type);
    if (size <= 0 || buffer_size < size) return -1;
    if (convert_value(CONV_COPY, type, inline_value.bytes, buffer, static_cast<std::size_t>(buffer_size), nullptr) != 0)
        return -1;
    if (out_size != nullptr) *out_size = size;
    return 0;
}

int value_size(obj_context *context, int type, const void *value, int as_type, std::int32_t *out_size) {
    if (out_size != nullptr) *out_size = 0;
    std::int32_t size = -1;
    if (type == ATTR_PARAM_STRING) {
        const int param_type = parameter_type(context, static_cast<const char *>(value));
        if (as_type == ATTR_STRING) {
            char *text = parameter_text(context, static_cast<const char *>(value));
            if (text == nullptr) return -1;
            size = static_cast<std::int32_t>(std::strlen(text) + 1);
            std::free(text);
        } else if (as_type == param_type) {
            size = inline_size(as_type);
        }
    } else if (as_type == type || (as_type == ATTR_STRING && type == ATTR_STRING2)) {
        if (is_string_type(type))
            size = static_cast<std::int32_t>(std::strlen(value != nullptr ? static_cast<const char *>(value) : "") + 1);
        else
            size = inline_size(as_type);
    }
    if (size <= 0) return -1;
    if (out_size != nullptr) *out_size = size;
    return 0;
}

// A prepared value for a store: the pointer the record will hold, or the inline bytes.
struct Prepared {
    void *pointer = nullptr;
    obj_inline_value inline_value{};
    bool owns_new_copy = false; // a copy made here, to free if the store fails
};

int prepare_object(obj_context *context, obj *holder, obj *value, Prepared &out) {
    if (value == holder) return ERR_BAD_ARGUMENT; // an object cannot hold itself
    if (context == nullptr) return ERR_BAD_ARGUMENT;
    if (value->context == context) {
        obj_detach(value);
        out.pointer = value;
        return 0;
    }
    if (value->name != nullptr) return ERR_BAD_ARGUMENT;
    obj *copy = nullptr;
    if (obj_copy(value, context, 0, nullptr, &copy) != 0 || copy == nullptr) return ERR_BAD_ARGUMENT;
    obj_detach(copy);
    out.pointer = copy;
    out.owns_new_copy = true;
    return 0;
}

// Builds what the record will hold. Objects of the same context are detached here, which the
// caller keeps even if the store then fails for lack of memory.
int prepare(obj_context *context, obj *holder, int type, const void *value, Prepared &out) {
    if (!is_storable_type(type)) return ERR_BAD_ARGUMENT;
    if (value == nullptr && type != ATTR_ARRAY) return ERR_BAD_ARGUMENT;
    if (is_string_type(type) || type == ATTR_PARAM_STRING) {
        out.pointer = copy_string(static_cast<const char *>(value));
        if (out.pointer == nullptr) return -1;
        out.owns_new_copy = true;
        return 0;
    }
    if (type == ATTR_ARRAY) {
        auto *array = static_cast<obj_array *>(const_cast<void *>(value));
        if (array != nullptr && array->context == nullptr) array->context = context;
        out.pointer = array;
        return 0;
    }
    if (type == ATTR_OBJECT) return prepare_object(context, holder, static_cast<obj *>(const_cast<void *>(value)), out);
    return convert_value(CONV_COPY, type, value, out.inline_value.bytes, sizeof out.inline_value.bytes, nullptr) == 0
               ? 0
               : ERR_BAD_ARGUMENT;
}

void discard(int type, Prepared &p) {
    if (p.owns_new_copy) release_value(type, p.pointer);
    p.pointer = nullptr;
}

bool name_matches(const obj_context *context, const obj_attribute &a, const char *name) {
    return text_compare_nocase_n(context->name_pool + a.name_offset, name, name_compare_limit) == 0;
}

int copy_object_into(const obj *src, obj_context *target, obj *dst, int depth);
int copy_array(const obj_array *src, obj_context *target, obj_array **out_array, int depth);

// Copies one value into a new value of the target context. 0 and type/pointer/inline, a
// nonzero result on failure, or 1 (not an error) for values that are not copied.
int copy_value(obj_context *source_context, obj_context *target, int type, void *value,
               const obj_inline_value &inline_value, int depth, int &out_type, Prepared &out) {
    out_type = type;
    if (is_string_type(type)) {
        out_type = ATTR_STRING;
        out.pointer = copy_string(value != nullptr ? static_cast<const char *>(value) : "");
        out.owns_new_copy = true;
        return out.pointer != nullptr ? 0 : ERR_OUT_OF_MEMORY;
    }
    if (type == ATTR_PARAM_STRING) {
        const char *param = static_cast<const char *>(value);
        if (parameter_type(source_context, param) == ATTR_ARRAY) {
            obj_array *array = parameter_array(source_context, param);
            if (array == nullptr) return 1;
            obj_array *copy = nullptr;
            const int rc = copy_array(array, target, &copy, depth + 1);
            obj_array_free(array);
            if (rc != 0 && copy == nullptr) return ERR_OUT_OF_MEMORY;
            out_type = ATTR_ARRAY;
            out.pointer = copy;
            out.owns_new_copy = true;
            return 0;
        }
        out_type = ATTR_STRING; // resolved parameter strings become plain strings
        out.pointer = parameter_text(source_context, param);
        out.owns_new_copy = true;
        return out.pointer != nullptr ? 0 : ERR_OUT_OF_MEMORY;
    }
    if (type == ATTR_ARRAY) {
        if (value == nullptr) return 0;
        if (depth >= obj_max_depth) return ERR_BAD_ARGUMENT;
        obj_array *copy = nullptr;
        const int rc = copy_array(static_cast<const obj_array *>(value), target, &copy, depth + 1);
        if (copy == nullptr) return rc != 0 ? rc : ERR_OUT_OF_MEMORY;
        out.pointer = copy;
        out.owns_new_copy = true;
        return 0;
    }
    if (type == ATTR_OBJECT) {
        if (depth >= obj_max_depth) return ERR_BAD_ARGUMENT;
        obj *copy = obj_context_get_object(target, 0, nullptr);
        if (copy == nullptr) return ERR_OUT_OF_MEMORY;
        obj_detach(copy);
        const int rc = copy_object_into(static_cast<const obj *>(value), target, copy, depth + 1);
        out.pointer = copy;
        out.owns_new_copy = true;
        return rc;
    }
    if (is_value_type(type)) {
        out.inline_value = inline_value;
        return 0;
    }
    return 1;
}

// Stores a prepared value in record i of the object, releasing the old value.
void put(obj_attribute &a, int type, Prepared &p) {
    release_value(a.type, a.value);
    a.type = static_cast<std::int16_t>(type);
    a.value = is_pointer_type(type) ? p.pointer : nullptr;
    a.inline_value = is_pointer_type(type) ? obj_inline_value{} : p.inline_value;
}

// Appends a record named `name`; -1 when the pool or the records cannot grow.
int append_record(obj *o, const char *name, std::int32_t &index) {
    obj_context *c = o->context;
    const std::int64_t offset = obj_context_intern_name(c, name);
    if (offset < 0) return -1;
    void *items = o->attributes;
    if (!grow_array(items, o->attribute_capacity, o->attribute_count + 1, sizeof(obj_attribute))) return -1;
    o->attributes = static_cast<obj_attribute *>(items);
    if (o->visible_attributes != nullptr) {
        std::int32_t *list = list_with(c, o->visible_attributes, o->visible_attribute_count, o->attribute_count);
        if (list == nullptr) return -1;
        o->visible_attributes = list;
    }
    index = o->attribute_count++;
    ++o->visible_attribute_count;
    obj_attribute &a = o->attributes[index];
    a.name_offset = static_cast<std::uint32_t>(offset);
    a.type = ATTR_INT32;
    a.value = nullptr;
    a.inline_value = obj_inline_value{};
    a.condition = o->condition;
    a.line = 0;
    return 0;
}

int store_attribute(obj *o, const char *name, int type, Prepared &p) {
    const std::int32_t existing = obj_find_attribute(o, name, 0);
    std::int32_t index = existing;
    if (index < 0 && append_record(o, name, index) != 0) {
        discard(type, p);
        return -1;
    }
    put(o->attributes[index], type, p);
    o->context->changed = 1;
    return 0;
}

int copy_object_into(const obj *src, obj_context *target, obj *dst, int depth) {
    obj *s = const_cast<obj *>(src);
    const std::int32_t count = s->visible_attributes != nullptr ? s->visible_attribute_count : s->attribute_count;
    int result = 0;
    for (std::int32_t v = 0; v < count; ++v) {
        const std::int32_t i = s->visible_attributes != nullptr ? s->visible_attributes[v] : v;
        if (i < 0 || i >= s->attribute_count) continue;
        const obj_attribute &a = s->attributes[i];
        int out_type = 0;
        Prepared p;
        const int rc = copy_value(s->context, target, a.type, a.value, a.inline_value, depth, out_type, p);
        if (rc == 1) continue;
        if (rc != 0) {
            discard(out_type, p);
            if (result == 0) result = rc;
            continue;
        }
        const char *name = s->context->name_pool + a.name_offset;
        if (store_attribute(dst, name, out_type, p) != 0 && result == 0) result = ERR_OUT_OF_MEMORY;
    }
    return result;
}

int copy_array(const obj_array *src, obj_context *target, obj_array **out_array, int depth) {
    if (out_array != nullptr) *out_array = nullptr;
    if (src == nullptr || out_array == nullptr) return ERR_BAD_ARGUMENT;
    if (depth > obj_max_depth) return ERR_BAD_ARGUMENT;
    obj_array *a = obj_array_new(src->visible_element_count);
    if (a == nullptr) return ERR_OUT_OF_MEMORY;
    a->context = target;
    int result = 0;
    for (std::int32_t i = 0; i < a->element_count; ++i) {
        const obj_array_element *e = visible_element(const_cast<obj_array *>(src), i);
        if (e == nullptr) continue;
        int out_type = 0;
        Prepared p;
        const int rc = copy_value(src->context, target, e->type, e->value, e->inline_value, depth, out_type, p);
        if (rc == 1) continue;
        if (rc != 0) {
            discard(out_type, p);
            result = rc;
            continue;
        }
        obj_array_element &d = a->elements[i];
        d.type = static_cast<std::int16_t>(out_type);
        d.value = is_pointer_type(out_type) ? p.pointer : nullptr;
        d.inline_value = is_pointer_type(out_type) ? obj_inline_value{} : p.inline_value;
        result = 0;
    }
    *out_array = a;
    return result;
}

} // namespace

void obj_set_parameter_hooks(const obj_parameter_hooks *h) { g_hooks.store(h, std::memory_order_release); }

obj_context *obj_context_new() {
    auto *c = static_cast<obj_context *>(std::calloc(1, sizeof(obj_context)));
    if (c == nullptr) return nullptr;
    c->name_pool = static_cast<char *>(std::malloc(256));
    c->list_arena = arena_new(list_arena_block);
    void *table = nullptr;
    if (c->name_pool == nullptr || c->list_arena == nullptr ||
        !grow_array(table, c->object_table_capacity, 8, sizeof(obj_table_row))) {
        std::free(c->name_pool);
        arena_free(c->list_arena);
        std::free(c);
        return nullptr;
    }
    c->object_table = static_cast<obj_table_row *>(table);
    c->name_pool[0] = '\0'; // offset 0: the empty name
    c->name_pool_used = 1;
    c->name_pool_capacity = 256;
    c->changed = 1;
    return c;
}

void obj_context_free(obj_context *c) {
    if (c == nullptr) return;
    for (std::int32_t i = 0; i < c->object_count; ++i) {
        obj *o = c->object_table[i].object;
        destroy_contents(o);
        std::free(o);
    }
    std::free(c->object_table);
    std::free(c->name_pool);
    arena_free(c->list_arena);
    std::free(c);
}

std::int64_t obj_context_intern_name(obj_context *c, const char *name) {
    if (c == nullptr || c->name_pool == nullptr || name == nullptr) return -1;
    const std::size_t n = std::strlen(name);
    for (std::uint32_t at = 0; at < c->name_pool_used;) {
        const char *candidate = c->name_pool + at;
        const std::size_t len = std::strlen(candidate);
        if (len == n && std::memcmp(candidate, name, n) == 0) return at;
        at += static_cast<std::uint32_t>(len + 1);
    }
    if (n + 1 > std::numeric_limits<std::uint32_t>::max() - c->name_pool_used) return -1;
    const std::uint32_t needed = c->name_pool_used + static_cast<std::uint32_t>(n + 1);
    if (needed > c->name_pool_capacity) {
        std::uint64_t fresh = std::max<std::uint64_t>(needed, std::uint64_t{c->name_pool_capacity} * 2);
        if (fresh > std::numeric_limits<std::uint32_t>::max()) fresh = std::numeric_limits<std::uint32_t>::max();
        char *grown = static_cast<char *>(std::realloc(c->name_pool, fresh));
        if (grown == nullptr) return -1;
        c->name_pool = grown;
        c->name_pool_capacity = static_cast<std::uint32_t>(fresh);
    }
    const std::uint32_t at = c->name_pool_used;
    std::memcpy(c->name_pool + at, name, n + 1);
    c->name_pool_used = needed;
    return at;
}

const char *obj_attribute_name(const obj *o, std::int32_t index) {
    if (o == nullptr || o->context == nullptr || index < 0 || index >= o->attribute_count) return nullptr;
    return o->context->name_pool + o->attributes[index].name_offset;
}

int obj_context_set_utf8(obj_context *c, int flag) {
    if (c == nullptr || (flag != 0 && flag != 1)) return ERR_BAD_ARGUMENT;
    c->charset = flag == 1 ? 1208 : 0;
    return 0;
}

int obj_context_is_utf8(const obj_context *c) { return c != nullptr && c->charset == 1208 ? 1 : 0; }

obj *obj_context_get_object(obj_context *c, std::int32_t number, const char *name) {
    if (c == nullptr || c->name_pool == nullptr || c->object_table == nullptr) return nullptr;
    if ((c->flags & 1) != 0 && (c->flags & 2) == 0) {
        const obj_parameter_hooks *h = hooks();
        if (h == nullptr || h->resolve == nullptr || h->resolve(c) != 0) return nullptr;
    }
    if (name != nullptr) {
        const std::int32_t count = c->visible_objects != nullptr ? c->visible_count : c->object_count;
        for (std::int32_t v = 0; v < count; ++v) {
            const std::int32_t i = c->visible_objects != nullptr ? c->visible_objects[v] : v;
            if (i < 0 || i >= c->object_count) continue;
            const obj_table_row &row = c->object_table[i];
            if (row.number == number && row.name != nullptr &&
                text_compare_nocase_n(row.name, name, name_compare_limit) == 0)
                return row.object;
        }
    }
    void *table = c->object_table;
    if (!grow_array(table, c->object_table_capacity, c->object_count + 1, sizeof(obj_table_row))) return nullptr;
    c->object_table = static_cast<obj_table_row *>(table);
    auto *o = static_cast<obj *>(std::calloc(1, sizeof(obj)));
    if (o == nullptr) return nullptr;
    if (name != nullptr && (o->name = copy_string(name)) == nullptr) {
        std::free(o);
        return nullptr;
    }
    std::int32_t *list = nullptr;
    if (c->visible_objects != nullptr &&
        (list = list_with(c, c->visible_objects, c->visible_count, c->object_count)) == nullptr) {
        std::free(o->name);
        std::free(o);
        return nullptr;
    }
    o->context = c;
    o->number = number;
    o->last_found = -1;
    if (list != nullptr) c->visible_objects = list;
    c->object_table[c->object_count] = obj_table_row{o->name, number, o};
    ++c->object_count;
    ++c->visible_count;
    c->changed = 1;
    return o;
}

void obj_detach(obj *o) {
    if (o == nullptr || o->context == nullptr) return;
    obj_context *c = o->context;
    for (std::int32_t i = 0; i < c->object_count; ++i) {
        if (c->object_table[i].object != o) continue;
        std::memmove(&c->object_table[i], &c->object_table[i + 1],
                     static_cast<std::size_t>(c->object_count - i - 1) * sizeof(obj_table_row));
        --c->object_count;
        if (c->visible_objects != nullptr)
            c->visible_count = list_without(c->visible_objects, c->visible_count, i);
        else
            c->visible_count = c->object_count;
        c->changed = 1;
        return;
    }
}

int obj_free(obj *o) {
    if (o == nullptr) return 0;
    obj_detach(o);
    destroy_contents(o);
    std::free(o);
    return 0;
}

std::int32_t obj_find_attribute(obj *o, const char *name, int remember) {
    if (o == nullptr || name == nullptr || o->attributes == nullptr || o->context == nullptr ||
        o->context->name_pool == nullptr)
        return -1;
    const obj_context *c = o->context;
    if (o->visible_attributes != nullptr) {
        for (std::int32_t v = 0; v < o->visible_attribute_count; ++v) {
            const std::int32_t i = o->visible_attributes[v];
            if (i >= 0 && i < o->attribute_count && name_matches(c, o->attributes[i], name)) return i;
        }
        return -1;
    }
    if (o->last_found >= 0 && o->last_found < o->attribute_count && name_matches(c, o->attributes[o->last_found], name))
        return o->last_found;
    for (std::int32_t i = 0; i < o->attribute_count; ++i) {
        if (name_matches(c, o->attributes[i], name)) {
            if (remember) o->last_found = i;
            return i;
        }
    }
    return -1;
}

int obj_attribute_type(obj *o, const char *name) {
    const std::int32_t i = obj_find_attribute(o, name, 1);
    if (i < 0) return 0;
    return reads_as(o->context, o->attributes[i].type, o->attributes[i].value);
}

int obj_attribute_size(obj *o, const char *name, int as_type, std::int32_t *out_size) {
    if (out_size != nullptr) *out_size = 0;
    const std::int32_t i = obj_find_attribute(o, name, 1);
    if (i < 0) return -1;
    return value_size(o->context, o->attributes[i].type, o->attributes[i].value, as_type, out_size);
}

int obj_get_attribute(obj *o, const char *name, int as_type, void *buffer, std::int32_t buffer_size,
                      std::int32_t *out_size) {
    if (out_size != nullptr) *out_size = 0;
    const std::int32_t i = obj_find_attribute(o, name, 1);
    if (i < 0) return -1;
    const obj_attribute &a = o->attributes[i];
    return read_value(o->context, a.type, a.value, a.inline_value, as_type, buffer, buffer_size, out_size);
}

int obj_set_attribute(obj *o, const char *name, int type, const void *value) {
    if (o == nullptr || name == nullptr || o->context == nullptr || o->context->name_pool == nullptr) return -1;
    const std::int32_t existing = obj_find_attribute(o, name, 0);
    if (existing >= 0 && is_pointer_type(type) && o->attributes[existing].type == type &&
        o->attributes[existing].value == value && value != nullptr)
        return 0; // the very value it holds already
    Prepared p;
    const int rc = prepare(o->context, o, type, value, p);
    if (rc != 0) return rc;
    return store_attribute(o, name, type, p);
}

int obj_remove_attribute(obj *o, const char *name) {
    const std::int32_t i = obj_find_attribute(o, name, 0);
    if (i < 0) return 0;
    release_value(o->attributes[i].type, o->attributes[i].value);
    std::memmove(&o->attributes[i], &o->attributes[i + 1],
                 static_cast<std::size_t>(o->attribute_count - i - 1) * sizeof(obj_attribute));
    --o->attribute_count;
    if (o->visible_attributes != nullptr)
        o->visible_attribute_count = list_without(o->visible_attributes, o->visible_attribute_count, i);
    else
        o->visible_attribute_count = o->attribute_count;
    o->last_found = -1;
    o->context->changed = 1;
    return 0;
}

int obj_copy(const obj *o, obj_context *target, std::int32_t number, const char *name, obj **out_object) {
    if (out_object != nullptr) *out_object = nullptr;
    if (o == nullptr || target == nullptr) return ERR_BAD_ARGUMENT;
    obj *dst = obj_context_get_object(target, number, name);
    if (dst == nullptr) return ERR_OUT_OF_MEMORY;
    if (out_object != nullptr) *out_object = dst;
    if (dst == o) return 0;
    return copy_object_into(o, target, dst, 0);
}

int obj_get_int32(obj *o, const char *name, std::int32_t *out) {
    std::int32_t value = 0;
    if (obj_get_attribute(o, name, ATTR_INT32, &value, sizeof value, nullptr) != 0) return -1;
    if (out != nullptr) *out = value;
    return 0;
}

const char *obj_get_string(obj *o, const char *name) {
    const std::int32_t i = obj_find_attribute(o, name, 1);
    if (i < 0 || !is_string_type(o->attributes[i].type)) return nullptr;
    return static_cast<const char *>(o->attributes[i].value);
}

obj *obj_get_object(obj *o, const char *name) {
    const std::int32_t i = obj_find_attribute(o, name, 1);
    if (i < 0 || o->attributes[i].type != ATTR_OBJECT) return nullptr;
    return static_cast<obj *>(o->attributes[i].value);
}

obj_array *obj_get_array(obj *o, const char *name) {
    const std::int32_t i = obj_find_attribute(o, name, 1);
    if (i < 0 || o->attributes[i].type != ATTR_ARRAY) return nullptr;
    return static_cast<obj_array *>(o->attributes[i].value);
}

// ---- arrays --------------------------------------------------------------------------------

obj_array *obj_array_new(std::int32_t count) {
    if (count < 0) return nullptr;
    // The header holds one element record; `count` more give room for one beyond the count.
    const std::size_t bytes = sizeof(obj_array) + static_cast<std::size_t>(count) * sizeof(obj_array_element);
    auto *a = static_cast<obj_array *>(std::calloc(1, bytes));
    if (a == nullptr) return nullptr;
    a->element_count = count;
    a->visible_element_count = count;
    for (std::int32_t i = 0; i <= count; ++i) a->elements[i].type = ATTR_INT32;
    return a;
}

void obj_array_free(obj_array *a) {
    if (a == nullptr) return;
    for (std::int32_t i = 0; i < a->element_count; ++i) release_value(a->elements[i].type, a->elements[i].value);
    std::free(a);
}

int obj_array_set(obj_array *a, std::int32_t index, int type, const void *value) {
    if (a == nullptr || index < 0 || index >= a->element_count) return ERR_BAD_ARGUMENT;
    obj_array_element &e = a->elements[index];
    if (is_pointer_type(type) && e.type == type && e.value == value && value != nullptr) return 0;
    Prepared p;
    obj_context *context = a->context;
    if (type == ATTR_OBJECT && value != nullptr && context == nullptr) {
        // An array without a context takes the object's.
        auto *o = static_cast<obj *>(const_cast<void *>(value));
        context = o->context;
        a->context = context;
    }
    const int rc = prepare(context, nullptr, type, value, p);
    if (rc != 0) return rc == -1 ? -1 : ERR_BAD_ARGUMENT;
    release_value(e.type, e.value);
    e.type = static_cast<std::int16_t>(type);
    e.value = is_pointer_type(type) ? p.pointer : nullptr;
    e.inline_value = is_pointer_type(type) ? obj_inline_value{} : p.inline_value;
    return 0;
}

int obj_array_get(obj_array *a, std::int32_t index, int as_type, void *buffer, std::int32_t buffer_size,
                  std::int32_t *out_size) {
    if (out_size != nullptr) *out_size = 0;
    obj_array_element *e = visible_element(a, index);
    if (e == nullptr) return -1;
    return read_value(a->context, e->type, e->value, e->inline_value, as_type, buffer, buffer_size, out_size);
}

int obj_array_element_size(obj_array *a, std::int32_t index, std::int32_t *out_size) {
    if (out_size != nullptr) *out_size = 0;
    obj_array_element *e = visible_element(a, index);
    if (e == nullptr) return -1;
    return value_size(a->context, e->type, e->value, reads_as(a->context, e->type, e->value), out_size);
}

int obj_array_element_type(obj_array *a, std::int32_t index) {
    obj_array_element *e = visible_element(a, index);
    if (e == nullptr) return -1;
    if (e->type == ATTR_PARAM_STRING) return parameter_type(a->context, static_cast<const char *>(e->value));
    return e->type;
}

const char *obj_array_get_string(const obj_array *a, std::int32_t index) {
    const obj_array_element *e = visible_element(const_cast<obj_array *>(a), index);
    if (e == nullptr || !is_string_type(e->type)) return nullptr;
    return static_cast<const char *>(e->value);
}

int obj_array_copy(const obj_array *src, obj_context *target, obj_array **out_array) {
    return copy_array(src, target, out_array, 0);
}

} // namespace Vantrel::Base
