// Objects and attribute lists: named, numbered lists of typed attributes grouped in an object
// context. Object-language files are read into and written from contexts; error objects keep
// their parameters, sub-errors and secondary errors in them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vantrel::Base {

struct arena;
struct obj_context;
struct obj;
struct obj_array;
struct obj_condition; // a condition chain of conditional files (object-language layer)

// Attribute types. Other positive codes hold a value of that value-type code inline.
enum attr_type : std::int16_t {
    ATTR_INT32 = 3,
    ATTR_STRING = 8,
    ATTR_DOUBLE = 11,
    ATTR_OBJECT = -3,       // an owned object, detached from every object table
    ATTR_ARRAY = -4,        // an owned array
    ATTR_STRING2 = -5,      // a string of a second kind; reads as ATTR_STRING
    ATTR_PARAM_STRING = -6, // text whose value comes from the context's parameters
};

union obj_inline_value {
    std::int32_t i32;
    std::int64_t i64;
    double d;
    unsigned char bytes[8];
};

struct obj_attribute {
    std::uint32_t name_offset; // into the context's name pool
    std::int16_t type;
    void *value; // strings, objects, arrays
    obj_inline_value inline_value;
    obj_condition *condition;
    std::int32_t line; // line of the text form
};

struct obj_table_row {
    const char *name; // the object's own name
    std::int32_t number;
    obj *object;
};

struct obj_context {
    std::uint16_t changed; // 1 after any change
    std::int32_t object_count;
    char *name_pool; // attribute names, NUL-separated, referred to by offset
    std::uint32_t name_pool_used;
    std::uint32_t name_pool_capacity;
    obj_table_row *object_table;
    std::int32_t object_table_capacity;
    arena *list_arena; // visible-index lists are taken from here
    void *parameters;      // parameters of conditional files
    void *message_handler; // receives messages of the resolve step
    std::uint32_t flags;   // 1: holds conditions or parameter strings; 2: resolved
    std::int32_t *visible_objects; // null, or object-table indexes in visible order
    std::int32_t visible_count;
    std::int32_t charset; // 1208 = UTF-8, 0 = not stated
    void *list_file_handler;
    std::uint64_t list_file_user_data;
};

struct obj {
    obj_context *context;
    char *name; // owned copy or null
    std::int32_t number; // a four-character type code in the text form; 0 for anonymous objects
    std::int32_t attribute_count;
    std::int32_t last_found; // index of the attribute found last by name, -1 at first
    obj_attribute *attributes;
    std::int32_t attribute_capacity;
    obj_condition *condition; // in force while attributes are added
    std::uint16_t object_flags;
    std::int32_t visible_attribute_count;
    std::int32_t *visible_attributes; // null, or attribute indexes in visible order
};

struct obj_array_element {
    void *value;
    obj_inline_value inline_value;
    std::int16_t type;
    obj_condition *condition;
    std::int32_t line;
};

struct obj_array {
    obj_context *context; // null until the array is stored somewhere
    std::int32_t element_count;
    std::int32_t visible_element_count;
    std::uint16_t array_flags;
    std::int32_t *visible_elements; // null, or element indexes in visible order
    obj_array_element elements[1];  // element_count records (room for one more)
};

// Deepest nesting of objects and arrays that copies and error texts follow.
constexpr int obj_max_depth = 200;

obj_context *obj_context_new();
void obj_context_free(obj_context *context);
// The visible object with this number and name (case-insensitive), or a new one appended; a
// null name always makes a new object. Null when memory runs out or resolving fails.
obj *obj_context_get_object(obj_context *context, std::int32_t number, const char *name);
// The name's offset in the context's name pool (added when new), or -1.
std::int64_t obj_context_intern_name(obj_context *context, const char *name);
const char *obj_attribute_name(const obj *object, std::int32_t index);
int obj_context_set_utf8(obj_context *context, int flag);
int obj_context_is_utf8(const obj_context *context);

// Removes the object from its context's table; the object stays alive.
void obj_detach(obj *object);
// Detaches, destroys and frees the object. Returns 0.
int obj_free(obj *object);

// The storage index of the visible attribute with this name, or -1.
std::int32_t obj_find_attribute(obj *object, const char *name, int remember);
// The type (-5 reads as 8, a parameter string as its parameter's type); 0 when missing.
int obj_attribute_type(obj *object, const char *name);
// The buffer size reading as as_type needs; -1 (size 0) when missing or the type does not fit.
int obj_attribute_size(obj *object, const char *name, int as_type, std::int32_t *out_size);
// Reads the attribute into buffer[buffer_size]: strings truncated and terminated (out_size =
// copied length + 1); objects and arrays by pointer; inline values copied. -1 when missing, the
// buffer is too small or the type does not fit.
int obj_get_attribute(obj *object, const char *name, int as_type, void *buffer, std::int32_t buffer_size,
                      std::int32_t *out_size);
// Sets or replaces an attribute. `value`: a text for 8, -5 and -6; an obj_array* for -4 (taken
// over; may be null); an obj* for -3 (taken over, or deep-copied when it belongs to another
// context); else a pointer to the inline value. 0, -1 (no room), 1053 (bad value or type).
int obj_set_attribute(obj *object, const char *name, int type, const void *value);
// Removes the attribute (0 also when there is none).
int obj_remove_attribute(obj *object, const char *name);
// Deep copy into target_context as (number, name). 0 or 1001 (or 1053 beyond obj_max_depth).
int obj_copy(const obj *object, obj_context *target_context, std::int32_t number, const char *name,
             obj **out_object);

// Convenience readers for C++ callers: 0 and the value, or -1.
int obj_get_int32(obj *object, const char *name, std::int32_t *out);
// The stored text (type 8 or -5) without copying, or null.
const char *obj_get_string(obj *object, const char *name);
// The stored object or array pointer (the holder keeps it), or null.
obj *obj_get_object(obj *object, const char *name);
obj_array *obj_get_array(obj *object, const char *name);

obj_array *obj_array_new(std::int32_t count);
void obj_array_free(obj_array *array);
int obj_array_set(obj_array *array, std::int32_t index, int type, const void *value);
int obj_array_get(obj_array *array, std::int32_t index, int as_type, void *buffer, std::int32_t buffer_size,
                  std::int32_t *out_size);
int obj_array_element_size(obj_array *array, std::int32_t index, std::int32_t *out_size);
int obj_array_element_type(obj_array *array, std::int32_t index);
// The stored text of a visible string element without copying, or null.
const char *obj_array_get_string(const obj_array *array, std::int32_t index);
int obj_array_copy(const obj_array *array, obj_context *target_context, obj_array **out_array);

// Hooks of the conditional-visibility layer: resolving a context's conditions, and the type and
// text of a parameter string. Without hooks a context needs no resolving and a parameter string
// is its own text.
struct obj_parameter_hooks {
    int (*resolve)(obj_context *context);
    int (*type)(obj_context *context, const char *parameter_text);
    // A new text (free with std::free) for the parameter's value, or null.
    char *(*text)(obj_context *context, const char *parameter_text);
    // A new array for an array parameter, or null.
    obj_array *(*array)(obj_context *context, const char *parameter_text);
};
void obj_set_parameter_hooks(const obj_parameter_hooks *hooks);

} // namespace Vantrel::Base
