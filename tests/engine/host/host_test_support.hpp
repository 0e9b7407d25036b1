// Shared fixtures of the engine host tests: a scratch directory, a session context with its
// locks and query log, a recorder of the replies a handler sends, and services that compute
// small results so that the handlers' sending paths can be exercised.
#pragma once

#include "common/byte_stream.hpp"
#include "engine/base/err_obj.hpp"
#include "engine/engine_session.hpp"
#include "engine/engine_services.hpp"
#include "engine/query_log.hpp"
#include "engine/request_environment.hpp"
#include "engine/request_replies.hpp"
#include "engine/session_context.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <optional>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Vantrel::Engine::Testing {

inline std::string make_scratch_dir() {
    std::string pattern = ::testing::TempDir() + "vantrel_engine_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

inline std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<std::string> split_lines(const std::string &text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// The text of a query-log line after its timestamp and tab.
inline std::string after_timestamp(const std::string &line) {
    const std::size_t tab = line.find('\t');
    return tab == std::string::npos ? line : line.substr(tab + 1);
}

// The query log's lines under the base directory, timestamps removed.
inline std::vector<std::string> log_texts_under(const std::string &base) {
    std::vector<std::string> texts;
    for (const std::string &line : split_lines(read_file(base + "/logs/query.log"))) texts.push_back(after_timestamp(line));
    return texts;
}

// For the child of a death test: the process's session context as `main` builds it (in static
// storage, with hooks, locks and the process session pointer), its query log under `base`, the
// fault filter installed.
inline kx_env &start_process_session(const std::string &base) {
    static session_state state;
    static kx_env env;
    Base::ErrorObject err;
    if (init_session_context(&env, &state, err) != 0) std::abort();
    state.base_directory = base;
    open_query_log(&env);
    install_fault_filter();
    return env;
}

// Another thread takes the session's log lock and never lets it go (stuck, or interrupted with
// the lock held); returns once the lock is held.
inline void hold_log_lock_for_good(session_state &state) {
    static std::atomic<bool> held{false};
    std::thread([&state] {
        Base::os_mutex_lock(&state.log_mutex);
        held.store(true);
        for (;;) ::pause();
    }).detach();
    while (!held.load()) std::this_thread::yield();
}

// A session context as `main` builds it, with its query log under a scratch base directory.
class TestSession {
public:
    explicit TestSession(bool with_log = true) {
        Base::os_mutex_create(&state.log_mutex);
        Base::os_mutex_create(&state.session_mutex);
        Base::os_event_create(&state.end_event);
        env.state = &state;
        state.debug_switch = 1;
        state.request_text_switch = 1;
        if (with_log) {
            state.base_directory = make_scratch_dir();
            open_query_log(&env);
        }
    }
    ~TestSession() {
        // The process-wide services belong to the session that made them.
        release_process_services();
        close_query_log(&env);
        Base::os_handle_close(&state.log_mutex);
        Base::os_handle_close(&state.session_mutex);
        Base::os_handle_close(&state.end_event);
    }

    std::string log_text() const { return read_file(state.query_log_path); }
    // The log's lines, timestamps removed.
    std::vector<std::string> log_texts() const {
        std::vector<std::string> texts;
        for (const std::string &line : split_lines(log_text())) texts.push_back(after_timestamp(line));
        return texts;
    }
    bool log_has(const std::string &text) const { return log_text().find(text) != std::string::npos; }

    session_state state;
    kx_env env;
};

// One reply as the recorder saw it.
struct RecordedReply {
    enum Type { INTERMEDIATE, RAW, FINAL } type;
    std::int32_t kind = -1;
    // Values by name: numbers in decimal, texts as they are, arrays as "[a,b]", errors as
    // "error <number>: <text>".
    std::map<std::string, std::string> values;
    std::string raw; // the raw data of a RAW reply
};

// Records what a handler sends. Raw phases must not overlap: an overlap is recorded as a fault.
class RecordingReplies : public RequestReplies {
public:
    int send_intermediate(std::int32_t kind, const std::vector<ReplyValue> &values, Base::err_obj *err) override {
        std::unique_lock lock(_mutex);
        if (fail_intermediate) {
            Base::errobj_set(err, "test", __LINE__, Base::ERR_SEVERITY_ERROR, 100057);
            return 100057;
        }
        // As on the connection: a reply waits while another thread writes raw data; the writer
        // itself sending one in the middle of its raw data would corrupt the stream.
        if (_raw_open && _raw_owner == std::this_thread::get_id()) overlapped = true;
        _free.wait(lock, [&] { return !_raw_open || _raw_owner == std::this_thread::get_id(); });
        replies.push_back({RecordedReply::INTERMEDIATE, kind, describe(values), {}});
        return 0;
    }
    int begin_raw(std::int32_t kind, IO::Sink **sink, Base::err_obj *err) override {
        std::unique_lock lock(_mutex);
        if (fail_raw) {
            Base::errobj_set(err, "test", __LINE__, Base::ERR_SEVERITY_ERROR, 100057);
            return 100057;
        }
        // The connection is held by one writer at a time.
        _free.wait(lock, [&] { return !_raw_open; });
        _raw_open = true;
        _raw_owner = std::this_thread::get_id();
        replies.push_back({RecordedReply::RAW, kind, {}, {}});
        _sink.target = &replies.back().raw;
        _sink.fail_after = fail_raw_after;
        *sink = &_sink;
        return 0;
    }
    int end_raw(Base::err_obj *) override {
        std::lock_guard lock(_mutex);
        if (!_raw_open) overlapped = true;
        _raw_open = false;
        _free.notify_all();
        return 0;
    }
    int set_final(const std::vector<ReplyValue> &values, Base::err_obj *) override {
        std::lock_guard lock(_mutex);
        replies.push_back({RecordedReply::FINAL, -1, describe(values), {}});
        return 0;
    }

    // The replies of a type and kind.
    std::vector<RecordedReply> of(RecordedReply::Type type, std::int32_t kind = -2) const {
        std::vector<RecordedReply> out;
        for (const RecordedReply &reply : replies)
            if (reply.type == type && (kind == -2 || reply.kind == kind)) out.push_back(reply);
        return out;
    }

    std::deque<RecordedReply> replies; // a deque: the open raw reply's text stays in place
    bool overlapped = false;
    bool fail_intermediate = false;
    bool fail_raw = false;
    long fail_raw_after = -1; // bytes a raw phase accepts before its writes fail; -1 never

private:
    struct StringSink : IO::Sink {
        std::string *target = nullptr;
        long fail_after = -1;
        void write(const void *bytes, std::uint64_t n) override {
            if (fail_after >= 0 && static_cast<long>(target->size() + n) > fail_after) throw VantrelError("I/O Error");
            target->append(static_cast<const char *>(bytes), n);
        }
        void pwrite(const void *, std::uint64_t, std::uint64_t) override { throw VantrelError("no pwrite"); }
    };

    static std::map<std::string, std::string> describe(const std::vector<ReplyValue> &values) {
        std::map<std::string, std::string> out;
        for (const ReplyValue &value : values) {
            std::string text;
            if (auto *i = std::get_if<std::int32_t>(&value.value)) text = std::to_string(*i);
            if (auto *s = std::get_if<std::string>(&value.value)) text = *s;
            if (auto *s = std::get_if<ReplyString>(&value.value)) text = s->text;
            if (auto *list = std::get_if<std::vector<std::int32_t>>(&value.value)) {
                text = "[";
                for (std::size_t k = 0; k < list->size(); ++k) text += (k ? "," : "") + std::to_string((*list)[k]);
                text += "]";
            }
            if (auto *e = std::get_if<const Base::err_obj *>(&value.value))
                text = "error " + std::to_string((*e)->number) + ": " + Base::errobj_text(*e, Base::ERRFMT_NO_NUMBER);
            out[value.name] = text;
        }
        return out;
    }

    std::mutex _mutex;
    std::condition_variable _free;
    bool _raw_open = false;
    std::thread::id _raw_owner;
    StringSink _sink;
};

// A result window that writes a recognisable byte pattern: "W<version>:<rows>x<columns>".
class PatternTable : public ResultTable {
public:
    PatternTable(std::uint64_t rows, std::uint64_t columns) : _rows(rows), _columns(columns) {}
    std::uint64_t row_count() const override { return _rows; }
    std::uint64_t column_count() const override { return _columns; }
    void write(IO::OutputStream &out, int version) const override {
        if (version != 2 && version != 3) throw VANTREL_INTERNAL_ERROR("unexpected zuv version");
        const std::string text = "W" + std::to_string(version) + ":" + std::to_string(_rows) + "x" +
                                 std::to_string(_columns);
        out.write(text.data(), 1, text.size());
    }

private:
    std::uint64_t _rows, _columns;
};

// Services that compute small pattern results; a batch's run is scripted by the test.
class ComputingServices : public EngineServices {
public:
    bool is_token_fresh(const std::string &token, std::string *) override { return token == "fresh"; }
    std::string resolve_reference_path(const std::string &raw) override { return raw; }
    std::shared_ptr<DataCache> open_data_cache(const Logger &, const std::string &) override {
        if (!data_cache_object) throw std::runtime_error("no cache here");
        return data_cache_object;
    }
    CompiledCodeCache *make_compiled_code_cache() override {
        ++compiled_code_caches_made;
        return &compiled_code_cache_object;
    }
    void free_compiled_code_cache(CompiledCodeCache *) override { ++compiled_code_caches_freed; }
    PlovRequestResult execute_plov(const PlovRequestView &, RequestEnv &, RequestEnv &) override {
        ++executed;
        return {std::make_unique<PatternTable>(rows, columns), "token-after-dfg"};
    }
    PlovRequestResult run_plov(const PlovRequestView &, RequestEnv &) override {
        ++window_path_runs;
        if (window_path_error) window_path_error();
        return {std::make_unique<PatternTable>(rows, columns), "token-after-window-path"};
    }
    std::unique_ptr<BatchRun> convert_batch(PendingRequests pending, RequestEnv &) override {
        auto run = std::make_unique<ScriptedRun>();
        for (auto &[index, request] : pending) run->indices.push_back(index);
        run->script = batch_script;
        run->failures = translation_failures;
        return run;
    }
    std::unique_ptr<QuickviewSetResult> run_quickview_set(const QuickviewSetRequestView &, RequestEnv &,
                                                          std::string &token) override {
        token = "qv-token";
        return std::make_unique<PatternQuickview>();
    }

    struct ScriptedRun : BatchRun {
        std::vector<std::size_t> indices;
        std::vector<std::pair<VantrelError, std::size_t>> failures;
        std::function<void(const std::vector<std::size_t> &, const BatchCallbacks &)> script;
        std::vector<std::pair<VantrelError, std::size_t>> take_failures() override { return std::move(failures); }
        std::size_t graph_count() const override { return indices.empty() ? 0 : 1; }
        void merge() override {}
        void run(const BatchCallbacks &callbacks) override {
            if (script) script(indices, callbacks);
        }
    };
    struct PatternQuickview : QuickviewSetResult {
        void write(IO::OutputStream &out, int version) const override {
            if (version < 1 || version > 3) throw AssertionFailureError("Assertion failed: qvs_version >= 1 && qvs_version <= 3", "", "");
            const std::string text = "Q" + std::to_string(version);
            out.write(text.data(), 1, text.size());
        }
    };

    std::uint64_t rows = 1, columns = 1;
    int executed = 0, window_path_runs = 0;
    std::function<void()> window_path_error;
    std::function<void(const std::vector<std::size_t> &, const BatchCallbacks &)> batch_script;
    std::vector<std::pair<VantrelError, std::size_t>> translation_failures;
    std::shared_ptr<DataCache> data_cache_object;
    CompiledCodeCache compiled_code_cache_object;
    std::atomic<int> compiled_code_caches_made{0}, compiled_code_caches_freed{0};
};

// Installs services for the lifetime of the scope.
class ServicesScope {
public:
    explicit ServicesScope(EngineServices &services) : _previous(set_engine_services(&services)) {}
    ~ServicesScope() { set_engine_services(_previous == &default_engine_services() ? nullptr : _previous); }

private:
    EngineServices *_previous;
};

// Plov request texts.
inline std::string plov_request_text(const std::string &osprel_body = "ledra-input \"sales.ledra\"",
                                     const std::string &operations = "") {
    return "plov-request {\n  reference-path \"/projects/demo/sales.plov\"\n  plov {\n    osprel {\n      " +
           osprel_body + "\n    }\n" + operations + "  }\n}\n";
}

} // namespace Vantrel::Engine::Testing
