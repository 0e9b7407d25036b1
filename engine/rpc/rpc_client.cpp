#include "engine/rpc/rpc_client.hpp"

#include "engine/base/object.hpp"
#include "engine/rpc/rpc_internal.hpp"
#include "engine/rpc/rpccommon_types.hpp"
#include "engine/rpc/session_internal.hpp"

#include <cstdlib>
#include <cstring>

namespace Vantrel::Rpc {

using namespace Base;

namespace {

[[noreturn]] void raise(const err_obj *err, int fallback) {
    const int number = err != nullptr && err->number != 0 ? err->number : fallback;
    throw RpcError(number, errobj_text(err, ERRFMT_NO_NUMBER));
}

char *copy_text(const std::string &text) {
    auto *p = static_cast<char *>(std::malloc(text.size() + 1));
    if (p == nullptr) throw std::bad_alloc();
    std::memcpy(p, text.c_str(), text.size() + 1);
    return p;
}

const rpc_arg *find_text(rpc_args *values, const char *name) {
    for (std::uint16_t type : {RPC_TYPE_UTF8STRING, RPC_TYPE_STRING, RPC_TYPE_PASSWORD})
        if (const rpc_arg *a = rpc_args_find(values, name, type)) return a;
    return nullptr;
}

int sync_reply(rpc_session *session, std::uint32_t, rpc_result *result, void *data, message_stream **) {
    const auto *callback = static_cast<const Session::ReplyCallback *>(data);
    // The call keeps the result: the view must not free it.
    Result view(rpc_session_protocol(session), result);
    int rc = 0;
    try {
        rc = (*callback)(view);
    } catch (...) {
        view.release();
        throw;
    }
    view.release();
    return rc;
}

struct AsyncCallback {
    Session::ReplyCallback callback;
};

int async_reply(rpc_session *session, std::uint32_t, rpc_result *result, void *data, message_stream **raw) {
    auto *holder = static_cast<AsyncCallback *>(data);
    const bool final = result->final != 0;
    rpc_result_take_stream(result, raw);
    Result owned(rpc_session_protocol(session), result);
    int rc = 0;
    try {
        rc = holder->callback(owned);
    } catch (...) {
        rc = 1;
    }
    if (owned.raw_stream() != nullptr) {
        // What the callback left unread is skipped by the dispatcher.
        *raw = owned.raw_stream();
        owned.get()->raw_stream = nullptr;
    }
    if (final || rc != 0) delete holder;
    return final ? 0 : rc;
}

void async_forget(rpc_session *, rpc_pending_call *call) { delete static_cast<AsyncCallback *>(call->reply_data); }

} // namespace

RpcError::RpcError(int number, const std::string &text)
    : std::runtime_error(text.empty() ? "error " + std::to_string(number) : text), _number(number) {}

// ---- Args -------------------------------------------------------------------------------------

Args::~Args() { release(); }

Args::Args(Args &&other) noexcept : _list(other._list), _blocks(std::move(other._blocks)), _errors(std::move(other._errors)) {
    other._list = rpc_args{};
}

Args &Args::operator=(Args &&other) noexcept {
    if (this != &other) {
        release();
        _list = other._list;
        _blocks = std::move(other._blocks);
        _errors = std::move(other._errors);
        other._list = rpc_args{};
    }
    return *this;
}

void Args::release() {
    rpc_args_set_borrowed(&_list, false);
    for (std::uint32_t i = 0; i < _list.count; ++i) rpc_args_set_taken(&_list, i, true);
    rpc_args_clear(nullptr, &_list); // records and names; the values are ours
    for (void *block : _blocks) std::free(block);
    for (err_obj *e : _errors) {
        errobj_free(e);
        delete e;
    }
    _blocks.clear();
    _errors.clear();
}

rpc_arg *Args::add(const std::string &name, std::uint16_t type) {
    rpc_arg *a = rpc_arg_new(name.c_str(), type);
    if (a == nullptr || rpc_args_append(&_list, a, true, nullptr) != 0) {
        rpc_arg_free_record(a);
        throw std::bad_alloc();
    }
    return a;
}

Args &Args::int32(const std::string &name, std::int32_t value) {
    add(name, RPC_TYPE_INT32)->inline_word.i32 = value;
    return *this;
}

Args &Args::boolean(const std::string &name, bool value) {
    add(name, RPC_TYPE_BOOLEAN)->inline_word.i32 = value ? 1 : 0;
    return *this;
}

Args &Args::string(const std::string &name, const std::string &value) {
    char *text = copy_text(value);
    keep(text);
    add(name, RPC_TYPE_STRING)->value = text;
    return *this;
}

Args &Args::utf8(const std::string &name, const std::string &value) {
    char *text = copy_text(value);
    keep(text);
    add(name, RPC_TYPE_UTF8STRING)->value = text;
    return *this;
}

Args &Args::password(const std::string &name, const std::string &value) {
    char *text = copy_text(value);
    keep(text);
    add(name, RPC_TYPE_PASSWORD)->value = text;
    return *this;
}

Args &Args::null_string(const std::string &name) {
    add(name, RPC_TYPE_STRING);
    return *this;
}

Args &Args::int32_array(const std::string &name, const std::vector<std::int32_t> &values) {
    std::int32_t *storage = nullptr;
    if (!values.empty()) {
        storage = static_cast<std::int32_t *>(std::malloc(values.size() * sizeof(std::int32_t)));
        if (storage == nullptr) throw std::bad_alloc();
        std::memcpy(storage, values.data(), values.size() * sizeof(std::int32_t));
        keep(storage);
    }
    rpc_arg *a = add(name, RPC_TYPE_INT32_ARRAY);
    a->inline_word.i32 = static_cast<std::int32_t>(values.size());
    a->value = storage;
    return *this;
}

namespace {
char **text_array(const std::vector<std::string> &values, std::vector<void *> &blocks) {
    if (values.empty()) return nullptr;
    auto **array = static_cast<char **>(std::calloc(values.size(), sizeof(char *)));
    if (array == nullptr) throw std::bad_alloc();
    blocks.push_back(array);
    for (std::size_t i = 0; i < values.size(); ++i) {
        array[i] = copy_text(values[i]);
        blocks.push_back(array[i]);
    }
    return array;
}
} // namespace

Args &Args::utf8_array(const std::string &name, const std::vector<std::string> &values) {
    char **array = text_array(values, _blocks);
    rpc_arg *a = add(name, RPC_TYPE_UTF8STRING_ARRAY);
    a->inline_word.i32 = static_cast<std::int32_t>(values.size());
    a->value = array;
    return *this;
}

Args &Args::string_array(const std::string &name, const std::vector<std::string> &values) {
    char **array = text_array(values, _blocks);
    rpc_arg *a = add(name, RPC_TYPE_STRING_ARRAY);
    a->inline_word.i32 = static_cast<std::int32_t>(values.size());
    a->value = array;
    return *this;
}

Args &Args::errobj(const std::string &name, const err_obj *error) {
    auto *copy = new err_obj;
    errobj_init(copy, nullptr);
    if (error != nullptr && errobj_copy(copy, error) != 0) {
        errobj_free(copy);
        delete copy;
        throw std::bad_alloc();
    }
    _errors.push_back(copy);
    add(name, RPC_TYPE_ERROBJ)->value = copy;
    return *this;
}

// ---- Result -----------------------------------------------------------------------------------

Result::~Result() { rpc_result_free(_protocol, _result); }

Result::Result(Result &&other) noexcept : _protocol(other._protocol), _result(other._result) { other._result = nullptr; }

Result &Result::operator=(Result &&other) noexcept {
    if (this != &other) {
        rpc_result_free(_protocol, _result);
        _protocol = other._protocol;
        _result = other._result;
        other._result = nullptr;
    }
    return *this;
}

rpc_result *Result::release() {
    rpc_result *r = _result;
    _result = nullptr;
    return r;
}

int Result::error_number() const {
    const err_obj *e = error();
    return e != nullptr ? e->number : 0;
}

std::string Result::error_text(int flags) const { return errobj_text(error(), flags); }

std::vector<int> Result::error_chain() const {
    std::vector<int> numbers;
    const err_obj *e = error();
    if (e == nullptr) return numbers;
    numbers.push_back(e->number);
    obj *sub = e->attrs != nullptr ? obj_get_object(e->attrs, "suberror") : nullptr;
    for (int depth = 0; sub != nullptr && depth < obj_max_depth; ++depth) {
        std::int32_t n = 0;
        if (obj_get_int32(sub, "error_number", &n) != 0) break;
        numbers.push_back(n);
        sub = obj_get_object(sub, "suberror");
    }
    return numbers;
}

std::optional<std::int32_t> Result::int32(const char *name) const {
    const rpc_arg *a = rpc_args_find(values(), name, RPC_TYPE_INT32);
    if (a == nullptr) return std::nullopt;
    return a->inline_word.i32;
}

std::optional<bool> Result::boolean(const char *name) const {
    const rpc_arg *a = rpc_args_find(values(), name, RPC_TYPE_BOOLEAN);
    if (a == nullptr) return std::nullopt;
    return a->inline_word.i32 != 0;
}

std::optional<std::string> Result::text(const char *name) const {
    const rpc_arg *a = find_text(values(), name);
    if (a == nullptr) return std::nullopt;
    return a->value != nullptr ? std::string(static_cast<const char *>(a->value)) : std::string();
}

std::optional<std::vector<std::int32_t>> Result::int32_array(const char *name) const {
    const rpc_arg *a = rpc_args_find(values(), name, RPC_TYPE_INT32_ARRAY);
    if (a == nullptr) return std::nullopt;
    const auto *p = static_cast<const std::int32_t *>(a->value);
    return p != nullptr ? std::vector<std::int32_t>(p, p + a->inline_word.i32) : std::vector<std::int32_t>();
}

std::optional<std::vector<std::string>> Result::text_array(const char *name) const {
    const rpc_arg *a = nullptr;
    for (std::uint16_t type : {RPC_TYPE_UTF8STRING_ARRAY, RPC_TYPE_STRING_ARRAY})
        if (a == nullptr) a = rpc_args_find(values(), name, type);
    if (a == nullptr) return std::nullopt;
    std::vector<std::string> out;
    const auto *p = static_cast<char *const *>(a->value);
    for (std::int32_t i = 0; p != nullptr && i < a->inline_word.i32; ++i) out.emplace_back(p[i] != nullptr ? p[i] : "");
    return out;
}

bool Result::errobj(const char *name, err_obj *copy) const {
    const rpc_arg *a = rpc_args_find(values(), name, RPC_TYPE_ERROBJ);
    if (a == nullptr || a->value == nullptr) return false;
    return errobj_copy(copy, static_cast<const err_obj *>(a->value)) == 0;
}

std::size_t Result::read_raw(void *buffer, std::size_t capacity) const {
    message_stream *s = raw_stream();
    if (s == nullptr) return 0;
    ErrorObject err;
    const std::int64_t n = rpc_raw_read_some(s, buffer, capacity, err);
    if (n < 0) raise(err, 100044);
    return static_cast<std::size_t>(n);
}

std::string Result::read_raw_all() const {
    std::string out;
    char buffer[65536];
    for (;;) {
        const std::size_t n = read_raw(buffer, sizeof buffer);
        if (n == 0) return out;
        out.append(buffer, n);
    }
}

// ---- Session ----------------------------------------------------------------------------------

std::unique_ptr<Session> Session::open(int kind, const void *params, Options options) {
    ErrorObject err;
    rpc_protocol *protocol = rpcdl_lookup_protocol("kxvp");
    if (protocol == nullptr) throw RpcError(100079, "the kxvp protocol definition is missing");
    std::unique_ptr<Session> s(new Session);
    s->_charset = options.charset;
    rpcdl_set_string_charset(protocol, s->_charset.c_str());
    if (options.admission != nullptr) rpcdl_set_admission_hook(protocol, options.admission);
    s->_session = rpc_new_session(options.owner != nullptr ? options.owner : s.get(), protocol, err);
    if (s->_session == nullptr) {
        rpcdl_free_protocol(protocol);
        raise(err, 100062);
    }
    rpc_transport *t = nullptr;
    if (rpc_init_transport(kind, &t, err) != 0) raise(err, 100127);
    transport_set_lost_callback(t, options.lost);
    rpc_arg *responder = arg_new_boolean("responder", options.responder ? 1 : 0);
    rpc_arg *const all[] = {responder, nullptr};
    rpc_args *list = rpc_args_from_array(false, all, err);
    const int rc = rpc_open(s->_session, params, list, t, err);
    rpc_args_free(protocol, list);
    if (rc != 0) raise(err, rc);
    return s;
}

std::unique_ptr<Session> Session::over_handles(int read_fd, int write_fd, Options options) {
    const rpc_handles_params params{read_fd, write_fd};
    return open(RPC_TRANSPORT_HANDLES, &params, std::move(options));
}

std::unique_ptr<Session> Session::over_socket(int socket_fd, Options options) {
    rpc_socket_params params;
    params.socket = socket_fd;
    return open(RPC_TRANSPORT_SOCKET, &params, std::move(options));
}

std::unique_ptr<Session> Session::connect(const std::string &host, std::uint32_t port, Options options) {
    rpc_socket_params params;
    params.host = host.c_str();
    params.port = port;
    return open(RPC_TRANSPORT_SOCKET, &params, std::move(options));
}

std::unique_ptr<Session> Session::over_stream(bytestream *stream, Options options) {
    const rpc_bytestream_params params{stream};
    return open(RPC_TRANSPORT_BYTESTREAM, &params, std::move(options));
}

std::unique_ptr<Session> Session::multi_channel(Options options) {
    std::unique_ptr<Session> s = open(RPC_TRANSPORT_MULTI_HANDLE, nullptr, std::move(options));
    ErrorObject err;
    if (transport_set_readiness(s->transport(), true, err) != 0) raise(err, 100041);
    return s;
}

Session::~Session() { rpc_free_session(_session); }

void Session::serve(std::uint32_t number, std::uint32_t version, rpc_handler_fn handler) {
    ErrorObject err;
    if (rpcdl_set_handler(protocol(), number, version, handler, err) != 0) raise(err, 100045);
}

std::uintptr_t Session::add_channel(int read_fd, int write_fd) {
    const rpc_multi_handle_params params{read_fd, write_fd};
    std::uintptr_t channel = 0;
    ErrorObject err;
    if (transport_connect(transport(), &params, &channel, err) != 0) raise(err, 100128);
    return channel;
}

std::string Session::handshake(std::int32_t reference, std::uintptr_t channel) {
    return handshake(reference, rpc_default_offers(protocol(), reference), channel);
}

std::string Session::handshake(std::int32_t reference, const std::vector<rpc_version_offer> &offers,
                               std::uintptr_t channel) {
    std::string charset;
    ErrorObject err;
    if (rpc_handshake(_session, channel, reference, offers, &charset, err) != 0) raise(err, 100132);
    return charset;
}

Result Session::call(std::uint32_t number, std::uint32_t version, Args &args, const ReplyCallback &on_reply,
                     std::optional<std::chrono::milliseconds> timeout, std::uintptr_t channel) {
    ErrorObject err;
    rpc_result *result = nullptr;
    const int rc = rpc_remote_call_timed(_session, channel, number, version, args.list(), on_reply ? sync_reply : nullptr,
                                         on_reply ? const_cast<ReplyCallback *>(&on_reply) : nullptr, timeout, &result,
                                         err);
    if (rc != 0) {
        if (err.number() == 0) throw RpcError(rc, "the reply callback cancelled the request");
        raise(err, rc);
    }
    return Result(protocol(), result);
}

std::uint32_t Session::call_async(std::uint32_t number, std::uint32_t version, Args &args, ReplyCallback on_reply,
                                  std::uintptr_t channel) {
    auto *holder = new AsyncCallback{std::move(on_reply)};
    std::uint32_t request_number = 0;
    ErrorObject err;
    if (detail::remote_call_async(_session, channel, number, version, args.list(), async_reply, holder, nullptr, nullptr,
                                  async_forget, &request_number, err) != 0) {
        delete holder;
        raise(err, 100042);
    }
    return request_number;
}

void Session::abort(std::uint32_t request_number) {
    ErrorObject err;
    if (rpc_abort(_session, request_number, err) != 0) raise(err, 100043);
}

void Session::shutdown() {
    ErrorObject err;
    rpc_shutdown(_session, err);
}

} // namespace Vantrel::Rpc
