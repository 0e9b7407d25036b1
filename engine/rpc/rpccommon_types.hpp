// The basic KXVP types of the common family: their codecs live in the registry (reached by type
// id); this header gives the typed argument accessors.
#pragma once

#include "engine/rpc/rpc_args.hpp"

#include <cstdint>

namespace Vantrel::Rpc {

// Getters take the argument (exact type id, name without regard to case) and set its taken mark,
// so the caller owns a pointer value. 0, or -1 when there is no such argument.
int arg_get_boolean(rpc_args *list, const char *name, std::int32_t *out);
int arg_get_int32(rpc_args *list, const char *name, std::int32_t *out);
int arg_get_error(rpc_args *list, const char *name, rpc_error_block **out);
int arg_get_string(rpc_args *list, const char *name, char **out);
int arg_get_utf8string(rpc_args *list, const char *name, char **out);

// Constructors: a new argument with a copy of the name; a pointer value is taken over (whoever
// frees the list releases it unless it is marked taken). Null when memory runs out.
rpc_arg *arg_new_boolean(const char *name, std::int32_t value);
rpc_arg *arg_new_int32(const char *name, std::int32_t value);
rpc_arg *arg_new_errobj(const char *name, Base::err_obj *value);
rpc_arg *arg_new_error(const char *name, rpc_error_block *value);
rpc_arg *arg_new_string(const char *name, char *value);
rpc_arg *arg_new_utf8string(const char *name, char *value);

// A new error block (leading word 0) holding a copy of `error`; null when memory runs out.
rpc_error_block *rpc_error_block_new(const Base::err_obj *error);

} // namespace Vantrel::Rpc
