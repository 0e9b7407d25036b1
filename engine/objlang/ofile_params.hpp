// Conditional visibility and parameter values of object contexts: resolving which objects,
// attributes and array elements the `#if` conditions leave visible, and the values behind
// parameter strings ($name references, lone references, list files).
//
// Parameters are trusted configuration: only code of this program adds them
// (ofile_add_parameter); contexts read from text, files or peers start with none, so a text can
// never make the program read an environment variable or a file. Environment values are taken
// only for variables on the context's allow-list, and list files are opened only inside the
// context's list directory (or through the opener the program installs).
#pragma once

#include "engine/base/object.hpp"

#include <cstdint>

namespace Vantrel::Base {

struct input_source;
struct ofile_message_sink;

// Parameter types: the attribute types 3, 8, 11, -4 and a boolean.
constexpr std::int16_t OPARAM_INTEGER = 3;
constexpr std::int16_t OPARAM_STRING = 8;
constexpr std::int16_t OPARAM_DECIMAL = 11;
constexpr std::int16_t OPARAM_ARRAY = -4;
constexpr std::int16_t OPARAM_BOOLEAN = -7;

enum ofile_parameter_flags : std::uint16_t {
    OPF_FROM_ENVIRONMENT = 1, // the value may be taken from the environment
    OPF_ENVIRONMENT_TAKEN = 2,
    OPF_LIST_READ = 4,
};

// One parameter; every part lives in the context's arena.
struct ofile_parameter {
    const char *environment_name;
    const char *name; // matched without regard to case
    std::int16_t type;
    std::uint16_t flags;
    const char *string_value; // a string's text; an array's list file name
    obj_inline_value value;   // i32 for integers and booleans (0 or 1), d for decimals
    ofile_parameter *next;
    obj_array *list; // the array read from the list file (arena)
};

// Opens a list file for reading: 0 and a source, or nonzero.
struct ofile_list_file_opener {
    int (*open)(void *user, const char *file_name, input_source **out_source);
    void *user;
};

// What `obj_context::parameters` points to (in the context's arena).
struct ofile_parameter_set {
    ofile_parameter *first;
    const char **environment_allowed; // names of environment variables that may be read
    std::int32_t environment_allowed_count;
    std::int32_t environment_allowed_capacity;
    const char *list_directory; // list files must lie inside it; none: no list file is opened
};

// Installs the parameter hooks of the object model (parameter types and texts on attribute reads,
// resolution on lookups). Idempotent; the readers call it.
void ofile_install_hooks();

// Adds a parameter (trusted configuration). `value`: a text for strings and arrays (the list file
// name), an int32 for integers and booleans, a double for decimals; may be null for an array
// or a string. `environment_name` (or null) names the variable that may supply the value; it is
// read only when also allowed. A context resolved before resolves again. 0, 1001 or 1053.
int ofile_add_parameter(obj_context *context, const char *name, int type, const void *value,
                        const char *environment_name);
// Allows the environment variable to supply parameter values. 0, 1001 or 1053.
int ofile_allow_environment(obj_context *context, const char *variable);
// Confines list files opened by name to the directory. 0, 1001 or 1053.
int ofile_set_list_directory(obj_context *context, const char *directory);
// Installs the list-file opener (kept by pointer) and the sink of resolution messages.
void ofile_set_list_file_opener(obj_context *context, const ofile_list_file_opener *opener);
void ofile_set_message_sink(obj_context *context, const ofile_message_sink *sink);

// The parameter with this name (compared without regard to case over exactly `length` bytes), or
// null.
ofile_parameter *ofile_find_parameter(obj_context *context, const char *name, std::size_t length);

// Decides what is visible. 0, 1001 or an evaluation error (1164, 1165, 1166).
int ofile_resolve(obj_context *context);
// The text with every $name, $(name) and $$ replaced (free with std::free). 0, 1001, 1162, 1166.
int ofile_expand_params(obj_context *context, const char *text, char **out_text);
// The parameter a text consisting of exactly one reference names. 0, 1002, 1073 or 1162.
int ofile_param_ref(obj_context *context, const char *text, ofile_parameter **out_parameter);
// The type of the parameter a lone reference names; 8 for a text that is no lone reference; 0
// on any other failure.
int ofile_param_type(obj_context *context, const char *text);
// The list of an array parameter named by a lone reference (held by the parameter).
// 0, 1162, 1166, 1181 or 1182.
int ofile_param_list(obj_context *context, const char *text, obj_array **out_array);
// Reads a list file, one string element per line, into an array in the context's arena.
// 0, 1001 or 1006.
int ofile_read_list_file(const char *file_name, obj_context *context, obj_array **out_array);

} // namespace Vantrel::Base
