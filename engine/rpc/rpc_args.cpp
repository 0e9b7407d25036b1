#include "engine/rpc/rpc_args.hpp"

#include "engine/base/err_obj.hpp"
#include "engine/rpc/rpc_internal.hpp"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace Vantrel::Rpc {

using namespace Base;

namespace {

bool name_matches(const rpc_arg *a, const char *name) {
    if (name == nullptr) return true;
    return a->name != nullptr && strcasecmp(a->name, name) == 0;
}

int oom(err_obj *err, const char *routine, int line) {
    return detail::set_error(err, routine, line, ERR_SEVERITY_CRITICAL, ERR_OUT_OF_MEMORY);
}

// Makes room for one more argument and its mark.
bool reserve_one(rpc_args *list) {
    if (list->count < list->capacity) return true;
    const std::uint32_t capacity = list->capacity == 0 ? 4 : list->capacity * 2;
    auto *grown = static_cast<rpc_arg **>(std::realloc(list->args, capacity * sizeof(rpc_arg *)));
    if (grown == nullptr) return false;
    list->args = grown;
    list->capacity = capacity;
    if (list->taken == nullptr) {
        list->taken = bitset_new(static_cast<std::int32_t>(capacity));
        if (list->taken == nullptr) return false;
    } else if (list->taken->nbits < static_cast<std::int32_t>(capacity)) {
        if (bitset_grow(&list->taken, static_cast<std::int32_t>(capacity) - list->taken->nbits) != 0) return false;
    }
    return true;
}

} // namespace

rpc_arg *rpc_arg_new(const char *name, std::uint16_t type_id) {
    auto *a = static_cast<rpc_arg *>(std::calloc(1, sizeof(rpc_arg)));
    if (a == nullptr) return nullptr;
    if (name != nullptr) {
        a->name = strdup(name);
        if (a->name == nullptr) {
            std::free(a);
            return nullptr;
        }
    }
    a->type_id = type_id;
    return a;
}

void rpc_arg_free_record(rpc_arg *arg) {
    if (arg == nullptr) return;
    std::free(arg->name);
    std::free(arg);
}

rpc_args *rpc_args_new(std::int32_t n) {
    if (n <= 0) return nullptr;
    auto *list = static_cast<rpc_args *>(std::calloc(1, sizeof(rpc_args)));
    if (list == nullptr) return nullptr;
    list->args = static_cast<rpc_arg **>(std::calloc(static_cast<std::size_t>(n), sizeof(rpc_arg *)));
    list->taken = bitset_new(n);
    if (list->args == nullptr || list->taken == nullptr) {
        std::free(list->args);
        bitset_free(list->taken);
        std::free(list);
        return nullptr;
    }
    list->count = static_cast<std::uint32_t>(n);
    list->capacity = static_cast<std::uint32_t>(n);
    return list;
}

rpc_args *rpc_args_new_empty() { return static_cast<rpc_args *>(std::calloc(1, sizeof(rpc_args))); }

int rpc_args_append(rpc_args *list, rpc_arg *arg, bool taken, err_obj *err) {
    if (list == nullptr) return detail::set_error(err, "rpc_args_append", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
    if (!reserve_one(list)) return oom(err, "rpc_args_append", __LINE__);
    list->args[list->count] = arg;
    if (taken)
        bitset_set(list->taken, static_cast<std::int32_t>(list->count));
    else
        bitset_clear(list->taken, static_cast<std::int32_t>(list->count));
    ++list->count;
    return 0;
}

int rpc_args_make_array(rpc_args *storage, err_obj *err, rpc_arg *const *arguments) {
    if (storage == nullptr) return detail::set_error(err, "rpc_args_make", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
    *storage = rpc_args{};
    for (rpc_arg *const *a = arguments; a != nullptr && *a != nullptr; ++a) {
        if (rpc_args_append(storage, *a, true, nullptr) != 0) return oom(err, "rpc_args_make", __LINE__);
    }
    return 0;
}

rpc_args *rpc_args_from_array(bool all_taken, rpc_arg *const *arguments, err_obj *err) {
    rpc_args *list = rpc_args_new_empty();
    if (list == nullptr) {
        oom(err, "rpc_args_from_array", __LINE__);
        return nullptr;
    }
    for (rpc_arg *const *a = arguments; a != nullptr && *a != nullptr; ++a) {
        if (rpc_args_append(list, *a, all_taken, nullptr) != 0) {
            std::free(list->args);
            bitset_free(list->taken);
            std::free(list);
            oom(err, "rpc_args_from_array", __LINE__);
            return nullptr;
        }
    }
    return list;
}

rpc_arg *rpc_args_find(const rpc_args *list, const char *name, std::uint32_t type_id) {
    const std::int32_t i = rpc_args_index(list, name, type_id);
    return i < 0 ? nullptr : list->args[i];
}

rpc_arg *rpc_args_take(rpc_args *list, const char *name, std::uint32_t type_id) {
    const std::int32_t i = rpc_args_index(list, name, type_id);
    if (i < 0) return nullptr;
    bitset_set(list->taken, i);
    return list->args[i];
}

std::int32_t rpc_args_index(const rpc_args *list, const char *name, std::uint32_t type_id) {
    if (list == nullptr) return -1;
    for (std::uint32_t i = 0; i < list->count; ++i) {
        const rpc_arg *a = list->args[i];
        if (a != nullptr && a->type_id == type_id && name_matches(a, name)) return static_cast<std::int32_t>(i);
    }
    return -1;
}

int rpc_args_untake(rpc_args *list, const char *name) {
    if (list == nullptr) return 1;
    int result = 1;
    for (std::uint32_t i = 0; i < list->count; ++i) {
        const rpc_arg *a = list->args[i];
        if (a == nullptr || a->name == nullptr || name == nullptr || strcasecmp(a->name, name) != 0) continue;
        bitset_clear(list->taken, static_cast<std::int32_t>(i));
        result = 0;
    }
    return result;
}

void rpc_args_set_borrowed(rpc_args *list, bool flag) {
    if (list != nullptr) list->borrowed = flag ? 1 : 0;
}

bool rpc_args_is_taken(const rpc_args *list, std::uint32_t index) {
    return list != nullptr && bitset_test(list->taken, static_cast<std::int32_t>(index));
}

void rpc_args_set_taken(rpc_args *list, std::uint32_t index, bool taken) {
    if (list == nullptr) return;
    if (taken)
        bitset_set(list->taken, static_cast<std::int32_t>(index));
    else
        bitset_clear(list->taken, static_cast<std::int32_t>(index));
}

void rpc_args_clear(const rpc_protocol *protocol, rpc_args *list) {
    if (list == nullptr) return;
    if (!list->borrowed) {
        for (std::uint32_t i = 0; i < list->count; ++i) {
            rpc_arg *a = list->args[i];
            if (a == nullptr) continue;
            const bool taken = bitset_test(list->taken, static_cast<std::int32_t>(i));
            if (!taken && a->value != nullptr && rpcdl_type_flags(protocol, a->type_id) != 0)
                rpcdl_free_value_with(protocol, a->decoded_with, a->type_id, 0, a->inline_word.i32, a->value);
            rpc_arg_free_record(a);
            list->args[i] = nullptr;
        }
    }
    std::free(list->args);
    bitset_free(list->taken);
    list->args = nullptr;
    list->taken = nullptr;
    list->count = 0;
    list->capacity = 0;
}

void rpc_args_free(const rpc_protocol *protocol, rpc_args *list) {
    if (list == nullptr) return;
    rpc_args_clear(protocol, list);
    std::free(list);
}

rpc_arg *arg_new_int32_array(const char *name, std::int32_t count, std::int32_t *storage) {
    rpc_arg *a = rpc_arg_new(name, RPC_TYPE_INT32_ARRAY);
    if (a == nullptr) return nullptr;
    a->inline_word.i32 = count;
    a->value = storage;
    return a;
}

rpc_arg *arg_new_type_encodings(const char *name, std::int32_t count, rpc_type_offer **array) {
    rpc_arg *a = rpc_arg_new(name, RPC_TYPE_ENCODING_DATA_ARRAY);
    if (a == nullptr) return nullptr;
    a->inline_word.i32 = count;
    a->value = array;
    return a;
}

int arg_take_type_encodings(rpc_args *list, const char *name, std::int32_t *count, rpc_type_offer ***array) {
    rpc_arg *a = rpc_args_take(list, name, RPC_TYPE_ENCODING_DATA_ARRAY);
    if (a == nullptr) return -1;
    if (count != nullptr) *count = a->inline_word.i32;
    if (array != nullptr) *array = static_cast<rpc_type_offer **>(a->value);
    return 0;
}

int arg_take_utf8string_array(rpc_args *list, const char *name, std::int32_t *count, char ***array) {
    rpc_arg *a = rpc_args_take(list, name, RPC_TYPE_UTF8STRING_ARRAY);
    if (a == nullptr) return -1;
    if (count != nullptr) *count = a->inline_word.i32;
    if (array != nullptr) *array = static_cast<char **>(a->value);
    return 0;
}

void rpc_release_error_value(const rpc_protocol *protocol, rpc_error_block *value) {
    if (value != nullptr) rpcdl_free_value(protocol, RPC_TYPE_ERROR, 0, 0, value);
}

void rpc_release_string_value(const rpc_protocol *protocol, char *value) {
    if (value != nullptr) rpcdl_free_value(protocol, RPC_TYPE_STRING, 0, 0, value);
}

void rpc_release_type_encodings(const rpc_protocol *protocol, std::int32_t count, rpc_type_offer **array) {
    if (array == nullptr) return;
    for (std::int32_t i = 0; i < count; ++i) {
        if (array[i] == nullptr) continue;
        rpcdl_free_value(protocol, RPC_TYPE_ENCODING_DATA, 0, 0, array[i]);
        array[i] = nullptr;
    }
    std::free(array);
}

void rpc_release_string_array(const rpc_protocol *protocol, std::int32_t count, char **array) {
    if (array == nullptr) return;
    for (std::int32_t i = 0; i < count; ++i) {
        if (array[i] == nullptr) continue;
        rpcdl_free_value(protocol, RPC_TYPE_STRING, 0, 0, array[i]);
        array[i] = nullptr;
    }
    std::free(array);
}

// ---- results ----------------------------------------------------------------------------------

rpc_result *rpc_result_new() { return static_cast<rpc_result *>(std::calloc(1, sizeof(rpc_result))); }

void rpc_result_init_values(rpc_result *result, bool final, std::uint32_t reply_kind, rpc_args *list) {
    if (result == nullptr) return;
    result->kind = RPC_RESULT_VALUES;
    result->final = final ? 1 : 0;
    result->reply_kind = reply_kind;
    result->payload = list;
}

int rpc_result_init_error(rpc_result *result, const err_obj *error, bool final) {
    if (result == nullptr) return ERR_BAD_ARGUMENT;
    auto *block = static_cast<rpc_error_block *>(std::calloc(1, sizeof(rpc_error_block)));
    if (block == nullptr) return ERR_OUT_OF_MEMORY;
    errobj_init(&block->error, nullptr);
    if (error != nullptr) {
        if (errobj_copy(&block->error, error) != 0) {
            errobj_free(&block->error);
            std::free(block);
            return ERR_OUT_OF_MEMORY;
        }
    } else {
        errobj_set(&block->error, "rpc_result_init_error", 264, ERR_SEVERITY_ERROR, 0);
    }
    rpc_result_init_error_block(result, final, block);
    return 0;
}

void rpc_result_init_error_block(rpc_result *result, bool final, rpc_error_block *block) {
    if (result == nullptr) return;
    result->kind = RPC_RESULT_ERROR;
    result->final = final ? 1 : 0;
    result->reply_kind = 0;
    result->payload = block;
}

void rpc_result_take_stream(rpc_result *result, message_stream **message_raw_stream) {
    if (result == nullptr || message_raw_stream == nullptr) return;
    result->raw_stream = *message_raw_stream;
    *message_raw_stream = nullptr;
}

message_stream *rpc_result_stream(const rpc_result *result) { return result != nullptr ? result->raw_stream : nullptr; }

const err_obj *rpc_result_error(const rpc_result *result) {
    if (result == nullptr || result->kind != RPC_RESULT_ERROR || result->payload == nullptr) return nullptr;
    return &static_cast<const rpc_error_block *>(result->payload)->error;
}

rpc_args *rpc_result_values(const rpc_result *result) {
    if (result == nullptr || result->kind != RPC_RESULT_VALUES) return nullptr;
    return static_cast<rpc_args *>(result->payload);
}

void rpc_result_free(const rpc_protocol *protocol, rpc_result *result) {
    if (result == nullptr) return;
    if (result->kind == RPC_RESULT_VALUES) {
        rpc_args_free(protocol, static_cast<rpc_args *>(result->payload));
    } else if (result->payload != nullptr) {
        auto *block = static_cast<rpc_error_block *>(result->payload);
        errobj_free(&block->error);
        std::free(block);
    }
    std::free(result);
}

} // namespace Vantrel::Rpc
