// Argument lists, values and results of the KXVP runtime, with the marks that say who releases
// which value: an argument list owns its arguments unless it is borrowed, and releases the value
// of each argument whose taken mark is clear.
#pragma once

#include "engine/rpc/rpc_protocol.hpp"

#include <cstdint>

namespace Vantrel::Rpc {

union rpc_inline_word {
    std::int64_t i64;
    std::int32_t i32;
    std::int16_t i16;
    std::uint8_t byte;
    float f;
    double d;
    unsigned char bytes[8];
};

struct rpc_arg {
    char *name;             // owned (unless the list holding it is borrowed)
    std::uint16_t type_id;  // registry type id
    rpc_inline_word inline_word; // scalar value, or the element count of an array
    void *value;            // pointer types: the value, null for a null value
    // The encoding the value was decoded with, so that its release follows what the decoder
    // allocated whatever encodings the releasing thread is bound to; null for local values.
    const rpc_type_version *decoded_with;
};

struct rpc_args {
    std::uint32_t count;
    rpc_arg **args;
    bitset *taken;          // bit i set: argument i's value is not released with the list
    std::uint8_t borrowed;  // the list owns only its array, not the arguments
    std::uint32_t capacity; // slots allocated in `args`
};

// An error value: a leading word (0 locally, 1 when decoded) followed by the error object.
struct rpc_error_block {
    std::uint32_t word;
    err_obj error;
};

enum rpc_result_kind : std::uint8_t { RPC_RESULT_VALUES = 0, RPC_RESULT_ERROR = 1 };

struct rpc_result {
    std::uint8_t kind;
    std::uint8_t final;
    std::uint8_t progress;
    void *payload; // values: the ordered rpc_args (owning) or null; error: an rpc_error_block
    std::uint32_t reply_kind;
    message_stream *raw_stream;
};

// ---- arguments -----------------------------------------------------------------------------

// A new argument with a copy of the name; null when memory runs out.
rpc_arg *rpc_arg_new(const char *name, std::uint16_t type_id);
void rpc_arg_free_record(rpc_arg *arg); // frees the name and the record, never the value

// ---- argument lists --------------------------------------------------------------------------

// A list of n empty slots; null for n <= 0.
rpc_args *rpc_args_new(std::int32_t n);
// An empty list (count 0) that grows as arguments are added.
rpc_args *rpc_args_new_empty();
// Appends an argument; `taken` says whether the list leaves its value alone. 0 or 1001.
int rpc_args_append(rpc_args *list, rpc_arg *arg, bool taken, err_obj *err);
// Fills the caller's storage from a null-terminated series of arguments, every taken mark set.
int rpc_args_make_array(rpc_args *storage, err_obj *err, rpc_arg *const *arguments);
template <typename... A> int rpc_args_make(rpc_args *storage, err_obj *err, A *...arguments) {
    rpc_arg *const list[] = {arguments..., nullptr};
    return rpc_args_make_array(storage, err, list);
}
// A new list from a null-terminated array; every mark set (all_taken) or every mark clear.
rpc_args *rpc_args_from_array(bool all_taken, rpc_arg *const *arguments, err_obj *err);
rpc_arg *rpc_args_find(const rpc_args *list, const char *name, std::uint32_t type_id);
rpc_arg *rpc_args_take(rpc_args *list, const char *name, std::uint32_t type_id);
std::int32_t rpc_args_index(const rpc_args *list, const char *name, std::uint32_t type_id);
int rpc_args_untake(rpc_args *list, const char *name);
void rpc_args_set_borrowed(rpc_args *list, bool flag);
bool rpc_args_is_taken(const rpc_args *list, std::uint32_t index);
void rpc_args_set_taken(rpc_args *list, std::uint32_t index, bool taken);
// Unless borrowed: frees names, releases untaken present values of pointer types, frees the
// arguments. Then frees the array and the marks; count becomes 0. The list record stays.
void rpc_args_clear(const rpc_protocol *protocol, rpc_args *list);
// rpc_args_clear, then frees the list record itself.
void rpc_args_free(const rpc_protocol *protocol, rpc_args *list);

// Typed constructors of the arrays this runtime uses.
rpc_arg *arg_new_int32_array(const char *name, std::int32_t count, std::int32_t *storage);
rpc_arg *arg_new_type_encodings(const char *name, std::int32_t count, rpc_type_offer **array);
int arg_take_type_encodings(rpc_args *list, const char *name, std::int32_t *count, rpc_type_offer ***array);
int arg_take_utf8string_array(rpc_args *list, const char *name, std::int32_t *count, char ***array);
void rpc_release_error_value(const rpc_protocol *protocol, rpc_error_block *value);
void rpc_release_string_value(const rpc_protocol *protocol, char *value);
void rpc_release_type_encodings(const rpc_protocol *protocol, std::int32_t count, rpc_type_offer **array);
void rpc_release_string_array(const rpc_protocol *protocol, std::int32_t count, char **array);

// ---- results ----------------------------------------------------------------------------------

rpc_result *rpc_result_new();
void rpc_result_init_values(rpc_result *result, bool final, std::uint32_t reply_kind, rpc_args *list);
// An error result holding a copy of the error (number 0 when none is given). 0 or 1001.
int rpc_result_init_error(rpc_result *result, const err_obj *error, bool final);
void rpc_result_init_error_block(rpc_result *result, bool final, rpc_error_block *block);
void rpc_result_take_stream(rpc_result *result, message_stream **message_raw_stream);
message_stream *rpc_result_stream(const rpc_result *result);
// The error object of an error result, or null.
const err_obj *rpc_result_error(const rpc_result *result);
// The ordered values of a values result, or null.
rpc_args *rpc_result_values(const rpc_result *result);
void rpc_result_free(const rpc_protocol *protocol, rpc_result *result);

} // namespace Vantrel::Rpc
