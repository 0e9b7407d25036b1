#include "expression_semantics/simplifier/file_contents_rewrite.hpp"

#include "common/vantrel_error.hpp"
#include "expression_semantics/env.hpp"
#include "expression_semantics/project_files.hpp"
#include "expression_semantics/simplifier/constant_evaluator.hpp"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Vantrel::ExpressionSemantics {

using Expressions::Expression;
using Expressions::ExprGen;

namespace {

const char *const _required_suffix = "current-date.txt";

bool _ends_with_ignoring_ascii_case(const std::string &text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    const std::size_t start = text.size() - suffix.size();
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char c = text[start + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

std::string _quote(const std::string &text) { return "\"" + text + "\""; }

// The text of an evaluated argument; the messages name the argument's place.
std::string _argument_text(Env &env, const Expression &call, const Expression &argument, const std::string &which) {
    const ConstantValue value = evaluate_constant(env, nullptr, nullptr, argument);
    if (value.is_unknown())
        throw VantrelError(call.origin(), "The " + which + " argument to file_contents() evaluated to unknown");
    if (!value.is_string() || value.is_null())
        throw VantrelError(call.origin(),
                           "The " + which + " argument to file_contents() must evaluate to a non-empty literal string");
    return value.text();
}

struct _FileCloser {
    int fd;
    ~_FileCloser() {
        if (fd >= 0) ::close(fd);
    }
};

// The bytes of the file at the resolved path. The last part of the path must not be a symbolic
// link by the time the file is opened (it was resolved just before), and the file must be a
// regular one: a pipe or device would block or never end.
std::string _read(const std::string &path, const std::string &name, const Origin &origin) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) throw VantrelError("Couldn't read file " + _quote(name) + ": " + errno_message(errno));
    const _FileCloser closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0) throw VantrelError("Couldn't read file " + _quote(name) + ": " + errno_message(errno));
    if (!S_ISREG(status.st_mode)) throw VantrelError(origin, "File " + _quote(name) + " is not a regular file");
    if (static_cast<std::uint64_t>(status.st_size) > file_contents_limit)
        throw VantrelError(origin, "File " + _quote(name) + " is too large to be read by file_contents() function");
    // One byte more than the limit is asked for, so that a file that grew since is noticed.
    std::string data(static_cast<std::size_t>(status.st_size) + 1, '\0');
    std::size_t filled = 0;
    while (filled < data.size()) {
        const ssize_t got = ::read(fd, data.data() + filled, data.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw VantrelError(origin, "Error reading file " + _quote(name) + ": " + errno_message(errno));
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
        if (filled > file_contents_limit)
            throw VantrelError(origin, "File " + _quote(name) + " is too large to be read by file_contents() function");
    }
    data.resize(filled);
    return data;
}

struct _ConverterCloser {
    void operator()(UConverter *converter) const { ucnv_close(converter); }
};

std::string _decode(std::string data, const std::string &encoding, const Origin &origin) {
    // ICU reads a name with a path separator as a converter file to load: only plain names.
    if (encoding.find_first_of("/\\") != std::string::npos)
        throw VantrelError(origin, "Cannot handle encoding '" + encoding + "': a converter name holds no path separator");
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, _ConverterCloser> converter(ucnv_open(encoding.empty() ? nullptr : encoding.c_str(), &status));
    if (U_FAILURE(status))
        throw VantrelError(origin, "Cannot handle encoding '" + encoding + "': ICU error " + std::to_string(status));
    const UConverterType type = ucnv_getType(converter.get());
    std::size_t skip = 0;
    const auto starts_with = [&data](std::string_view bytes) { return std::string_view(data).starts_with(bytes); };
    if (data.size() >= 2 && (type == UCNV_UTF16 || type == UCNV_UTF16_BigEndian || type == UCNV_UTF16_LittleEndian) &&
        (starts_with("\xFE\xFF") || starts_with("\xFF\xFE")))
        skip = 2;
    else if (data.size() >= 3 && type == UCNV_UTF8 && starts_with("\xEF\xBB\xBF"))
        skip = 3;
    status = U_ZERO_ERROR;
    const icu::UnicodeString text(data.data() + skip, static_cast<std::int32_t>(data.size() - skip), converter.get(), status);
    if (U_FAILURE(status))
        throw VantrelError(origin,
                           "Cannot decode file contents with encoding '" + encoding + "': ICU error " + std::to_string(status));
    data.clear();
    text.toUTF8String(data);
    return data;
}

} // namespace

Expression rewrite_file_contents(Env &env, const Expression &call) {
    const std::vector<Expression> &args = call.as_function_call()->arguments();
    VANTREL_ASSERT(args.size() == 1 || args.size() == 2);
    const std::string name = _argument_text(env, call, args[0], "first");
    if (!_ends_with_ignoring_ascii_case(name, _required_suffix))
        throw VantrelError(call.origin(), "The first argument to file_contents() must end in \"current-date.txt\"");
    if (!env.project_files || !env.path || env.path->empty())
        throw VantrelError(call.origin(), "Cannot evaluate file_contents(), no filesystem is available in the current environment");
    const std::string encoding = args.size() == 2 ? _argument_text(env, call, args[1], "second") : std::string();

    const std::filesystem::path resolved = env.project_files->resolve(*env.path, name, call.origin());
    const std::filesystem::path existing = env.project_files->existing_path(resolved, call.origin());
    std::string text = _decode(_read(existing.string(), name, call.origin()), encoding, call.origin());
    return ExprGen(call.origin()).make_string_literal(text);
}

} // namespace Vantrel::ExpressionSemantics
