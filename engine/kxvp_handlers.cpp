#include "engine/kxvp_handlers.hpp"

#include "engine/batch_request_handler.hpp"
#include "engine/bytestream_helper.hpp"
#include "engine/plov_request_handler.hpp"
#include "engine/quickview_set_handler.hpp"
#include "engine/rpc/rpc_args.hpp"
#include "engine/rpc/rpccommon_types.hpp"

#include <cstdlib>
#include <cstring>

namespace Vantrel::Engine {

namespace {

using namespace Rpc;

kx_env *env_of(void *owner) { return static_cast<kx_env *>(owner); }

std::optional<std::string> text_argument(rpc_args *ordered, const char *name, std::uint32_t type) {
    const rpc_arg *a = rpc_args_find(ordered, name, type);
    if (a == nullptr) return std::nullopt;
    return a->value != nullptr ? std::string(static_cast<const char *>(a->value)) : std::string();
}

std::optional<std::int32_t> int32_argument(rpc_args *ordered, const char *name) {
    const rpc_arg *a = rpc_args_find(ordered, name, RPC_TYPE_INT32);
    if (a == nullptr) return std::nullopt;
    return a->inline_word.i32;
}

std::optional<bool> boolean_argument(rpc_args *ordered, const char *name) {
    const rpc_arg *a = rpc_args_find(ordered, name, RPC_TYPE_BOOLEAN);
    if (a == nullptr) return std::nullopt;
    return a->inline_word.i32 != 0;
}

std::optional<std::vector<std::string>> text_array_argument(rpc_args *ordered, const char *name) {
    const rpc_arg *a = rpc_args_find(ordered, name, RPC_TYPE_UTF8STRING_ARRAY);
    if (a == nullptr) return std::nullopt;
    std::vector<std::string> texts;
    const auto *array = static_cast<char *const *>(a->value);
    for (std::int32_t i = 0; array != nullptr && i < a->inline_word.i32; ++i)
        texts.emplace_back(array[i] != nullptr ? array[i] : "");
    return texts;
}

char *copy_text(const std::string &text) {
    auto *p = static_cast<char *>(std::malloc(text.size() + 1));
    if (p != nullptr) std::memcpy(p, text.c_str(), text.size() + 1);
    return p;
}

// Reply arguments and the storage of their values. `owned`: the values go with the reply (the
// runtime releases them after sending); otherwise they stay here and are freed with this object.
class ReplyArguments {
public:
    ReplyArguments(const std::vector<ReplyValue> &values, bool owned) : _owned(owned) {
        for (const ReplyValue &value : values) {
            rpc_arg *a = nullptr;
            if (const auto *i = std::get_if<std::int32_t>(&value.value)) {
                a = arg_new_int32(value.name.c_str(), *i);
            } else if (const auto *s = std::get_if<std::string>(&value.value)) {
                a = rpc_arg_new(value.name.c_str(), RPC_TYPE_UTF8STRING);
                if (a != nullptr) a->value = keep(copy_text(*s));
            } else if (const auto *s = std::get_if<ReplyString>(&value.value)) {
                a = rpc_arg_new(value.name.c_str(), RPC_TYPE_STRING);
                if (a != nullptr) a->value = keep(copy_text(s->text));
            } else if (const auto *list = std::get_if<std::vector<std::int32_t>>(&value.value)) {
                a = rpc_arg_new(value.name.c_str(), RPC_TYPE_INT32_ARRAY);
                if (a != nullptr) {
                    a->inline_word.i32 = static_cast<std::int32_t>(list->size());
                    if (!list->empty()) {
                        auto *storage = static_cast<std::int32_t *>(std::malloc(list->size() * sizeof(std::int32_t)));
                        if (storage != nullptr) std::memcpy(storage, list->data(), list->size() * sizeof(std::int32_t));
                        a->value = keep(storage);
                    }
                }
            } else if (const auto *e = std::get_if<const Base::err_obj *>(&value.value)) {
                // Allocated as the runtime releases it (errobj_free, then free).
                auto *copy = static_cast<Base::err_obj *>(std::calloc(1, sizeof(Base::err_obj)));
                if (copy != nullptr) {
                    Base::errobj_init(copy, nullptr);
                    if (*e != nullptr && Base::errobj_copy(copy, *e) != 0) _failed = true;
                    _errors.push_back(copy);
                } else {
                    _failed = true;
                }
                a = rpc_arg_new(value.name.c_str(), RPC_TYPE_ERROBJ);
                if (a != nullptr) a->value = copy;
            }
            _arguments.push_back(a);
            if (a == nullptr) _failed = true;
        }
        _arguments.push_back(nullptr);
    }
    ~ReplyArguments() {
        if (!_handed_over) {
            for (rpc_arg *a : _arguments) rpc_arg_free_record(a);
        }
        if (!_owned || !_handed_over) {
            for (void *block : _blocks) std::free(block);
            for (Base::err_obj *e : _errors) {
                Base::errobj_free(e);
                std::free(e);
            }
        }
    }
    ReplyArguments(const ReplyArguments &) = delete;
    ReplyArguments &operator=(const ReplyArguments &) = delete;

    // Sends them as an intermediate reply of the kind. 0 or an error number.
    int send(rpc_request *request, std::int32_t reply_kind, Base::err_obj *err) {
        if (_failed) {
            Base::errobj_set(err, "kxvp_reply", __LINE__, Base::ERR_SEVERITY_CRITICAL, Base::ERR_OUT_OF_MEMORY);
            return Base::ERR_OUT_OF_MEMORY;
        }
        const int rc = rpc_send_intermediate_values(request, reply_kind, _arguments.data(), !_owned, err);
        _handed_over = true;
        return rc;
    }

    // Sets them as the values of the request's next reply. 0 or an error number.
    int set(rpc_request *request, Base::err_obj *err) {
        if (_failed) {
            Base::errobj_set(err, "kxvp_reply", __LINE__, Base::ERR_SEVERITY_CRITICAL, Base::ERR_OUT_OF_MEMORY);
            return Base::ERR_OUT_OF_MEMORY;
        }
        const int rc = _owned ? rpc_returns_owned_array(request, err, _arguments.data())
                              : rpc_returns_kept_array(request, err, _arguments.data());
        // The list now holds the argument records, whatever became of it.
        _handed_over = true;
        return rc;
    }

private:
    void *keep(void *block) {
        if (block == nullptr) _failed = true;
        else _blocks.push_back(block);
        return block;
    }

    bool _owned;
    bool _failed = false;
    bool _handed_over = false;
    std::vector<rpc_arg *> _arguments;
    std::vector<void *> _blocks;
    std::vector<Base::err_obj *> _errors;
};

} // namespace

int KxvpReplies::send_intermediate(std::int32_t reply_kind, const std::vector<ReplyValue> &values,
                                   Base::err_obj *err) {
    // One step, leaving the final reply's pending values alone: the batch replies from several
    // threads at once.
    ReplyArguments arguments(values, false);
    return arguments.send(_request, reply_kind, err);
}

int KxvpReplies::begin_raw(std::int32_t reply_kind, IO::Sink **sink, Base::err_obj *err) {
    message_stream *stream = nullptr;
    if (int rc = rpc_begin_raw_reply(_request, reply_kind, &stream, err); rc != 0) return rc;
    // The connection is this writer's until end_raw: the sink can be kept in one place.
    _raw_sink = std::make_unique<Client::KXBytestreamSink>(stream, err);
    *sink = _raw_sink.get();
    return 0;
}

int KxvpReplies::end_raw(Base::err_obj *err) {
    _raw_sink.reset();
    return rpc_end_raw_reply(_request, err);
}

int KxvpReplies::set_final(const std::vector<ReplyValue> &values, Base::err_obj *err) {
    ReplyArguments arguments(values, true);
    return arguments.set(_request, err);
}

int kxvp_handler_quit(void *owner, std::uint32_t, std::uint32_t, rpc_args *, rpc_request *request,
                      Base::err_obj *err) {
    KxvpReplies replies(request);
    return serve_quit(env_of(owner), replies, err);
}

int kxvp_handler_vantrel_plov_request(void *owner, std::uint32_t, std::uint32_t, rpc_args *ordered,
                                      rpc_request *request, Base::err_obj *err) {
    PlovRequestArguments arguments;
    arguments.request = text_argument(ordered, "request", RPC_TYPE_UTF8STRING);
    arguments.freshness_token = text_argument(ordered, "freshness token", RPC_TYPE_UTF8STRING);
    arguments.wwt_version = int32_argument(ordered, "wwt version");
    arguments.ignore_cache = boolean_argument(ordered, "ignore cache");
    KxvpReplies replies(request);
    return serve_plov_request(env_of(owner), arguments, replies, err);
}

int kxvp_handler_vantrel_plov_request_batch(void *owner, std::uint32_t, std::uint32_t, rpc_args *ordered,
                                            rpc_request *request, Base::err_obj *err) {
    BatchRequestArguments arguments;
    arguments.requests = text_array_argument(ordered, "requests");
    arguments.freshness_tokens = text_array_argument(ordered, "freshness tokens");
    arguments.wwt_version = int32_argument(ordered, "wwt version");
    arguments.ignore_cache = boolean_argument(ordered, "ignore cache");
    KxvpReplies replies(request);
    return serve_plov_request_batch(env_of(owner), arguments, replies, err);
}

int kxvp_handler_vantrel_quickview_set_request(void *owner, std::uint32_t, std::uint32_t, rpc_args *ordered,
                                               rpc_request *request, Base::err_obj *err) {
    QuickviewSetArguments arguments;
    arguments.request = text_argument(ordered, "request", RPC_TYPE_UTF8STRING);
    arguments.qvsr_version = int32_argument(ordered, "qvsr version");
    KxvpReplies replies(request);
    return serve_quickview_set_request(env_of(owner), arguments, replies, err);
}

int install_engine_handlers(rpc_protocol *protocol, Base::err_obj *err) {
    struct Entry {
        std::uint32_t number, version;
        rpc_handler_fn handler;
    };
    const Entry entries[] = {
        {RPC_MSG_QUIT, 1, &kxvp_handler_quit},
        {RPC_MSG_PLOV_REQUEST, 6, &kxvp_handler_vantrel_plov_request},
        {RPC_MSG_PLOV_REQUEST_BATCH, 3, &kxvp_handler_vantrel_plov_request_batch},
        {RPC_MSG_QUICKVIEW_SET_REQUEST, 4, &kxvp_handler_vantrel_quickview_set_request},
    };
    for (const Entry &entry : entries)
        if (int rc = rpcdl_set_handler(protocol, entry.number, entry.version, entry.handler, err); rc != 0) return rc;
    return 0;
}

} // namespace Vantrel::Engine
