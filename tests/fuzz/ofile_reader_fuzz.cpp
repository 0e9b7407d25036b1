// Fuzz target of the object-language reader: any input reads without a crash, an over-read or a
// leak; whatever it yields resolves, writes and reads back without a message into the same
// objects; and reading one object from a byte stream never takes more bytes than there are.
#include "engine/base/object.hpp"
#include "engine/objlang/ofile_params.hpp"
#include "engine/objlang/ofile_reader.hpp"
#include "engine/objlang/ofile_writer.hpp"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace Vantrel::Base;

[[noreturn]] void fail(const char *what, const std::string &detail) {
    std::fprintf(stderr, "%s\n%s\n", what, detail.c_str());
    std::abort();
}

std::size_t append(const char *data, std::size_t length, void *user) {
    static_cast<std::string *>(user)->append(data, length);
    return length;
}

struct Counter {
    int messages = 0;
    ofile_message_sink sink{[](void *user, const char *) { ++static_cast<Counter *>(user)->messages; }, this};
};

// Reads a text, writes the context back (with its header, after which a charset line counts).
std::string read_and_write(const std::string &text, int header, int *result, int *objects, int *messages) {
    obj_context *context = obj_context_new();
    if (context == nullptr) std::abort();
    Counter counter;
    ofile_text_source source;
    ofile_text_source_init(&source, text.data(), text.size());
    *result = ofile_read(&source.base, &counter.sink, context, header, 0);
    *objects = context->object_count;
    *messages = counter.messages;
    // A text without a charset line reads as UTF-8: write what reading back will give.
    if (context->charset == 0) context->charset = 1208;
    std::string written;
    if (ofile_write(context, append, &written) != 0) fail("writer refused what the reader built", text);
    ofile_resolve(context); // no parameters: conditions hide or fail, never crash
    obj_context_free(context);
    return written;
}

bool same_without_case(const std::string &a, const std::string &b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    int result = 0, objects = 0, messages = 0;
    const std::string first = read_and_write(text, 0, &result, &objects, &messages);
    if (result != 0 && result != 1003) fail("unexpected reader result", text);

    int again_result = 0, again_objects = 0, again_messages = 0;
    const std::string second = read_and_write(first, 1, &again_result, &again_objects, &again_messages);
    if (again_result != 0 || again_messages != 0) fail("written text does not read back cleanly", first);
    if (again_objects != objects) fail("written text reads back to another number of objects", first);
    // Keywords share the name pool with attribute names, and the writer spells them in lower case,
    // so an attribute named "Object" may come back as "object": names match without regard to
    // case, and one round later the text is stable.
    if (!same_without_case(first, second))
        fail("writing what was read back gives another text", first + "\n----\n" + second);
    const std::string third = read_and_write(second, 1, &again_result, &again_objects, &again_messages);
    if (third != second) fail("the written text is no fixpoint", second + "\n----\n" + third);

    // One object from a byte stream: the reader asks for one byte at a time and never past the end.
    struct Stream {
        const std::string *bytes;
        std::size_t at;
    } stream{&text, 0};
    ofile_byte_source bytes;
    ofile_byte_source_init(
        &bytes,
        [](void *user, char *out) {
            auto *s = static_cast<Stream *>(user);
            if (s->at >= s->bytes->size()) return 0;
            *out = (*s->bytes)[s->at++];
            return 1;
        },
        &stream);
    obj_context *context = obj_context_new();
    ofile_read(&bytes.base, nullptr, context, 0, 1);
    if (context->object_count > 1) fail("one object asked for, more read", text);
    obj_context_free(context);
    return 0;
}
