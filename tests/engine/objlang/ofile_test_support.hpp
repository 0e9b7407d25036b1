// Helpers shared by the object-language tests: message capture, line sources that cut the input
// into pieces of a chosen size, reading and writing through strings, and scrambling.
#pragma once

#include "engine/base/object.hpp"
#include "engine/objlang/ofile_lexer.hpp"
#include "engine/objlang/ofile_reader.hpp"
#include "engine/objlang/ofile_writer.hpp"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Vantrel::Base::Testing {

// Collects every message of a read or a resolution.
struct Messages {
    std::vector<std::string> texts;
    ofile_message_sink sink{[](void *user, const char *text) { static_cast<Messages *>(user)->texts.emplace_back(text); },
                            this};
    Messages() = default;
    Messages(const Messages &) = delete;
    Messages &operator=(const Messages &) = delete;

    bool contains(const std::string &text) const {
        for (const std::string &t : texts)
            if (t == text) return true;
        return false;
    }
    std::string joined() const {
        std::string all;
        for (const std::string &t : texts) all += t + "\n";
        return all;
    }
};

// Hands out a text in pieces of at most `piece` characters (and no more than the lexer asks for).
struct PieceSource {
    ofile_line_source base{read};
    std::string text;
    std::size_t piece;
    std::size_t position = 0;
    PieceSource(std::string t, std::size_t p) : text(std::move(t)), piece(p) {}
    static int read(char *buffer, int capacity, ofile_line_source *self) {
        auto *s = reinterpret_cast<PieceSource *>(self);
        std::size_t n = 0;
        while (n + 1 < static_cast<std::size_t>(capacity) && n < s->piece && s->position < s->text.size())
            buffer[n++] = s->text[s->position++];
        buffer[n] = '\0';
        return static_cast<int>(n);
    }
};

struct ContextDeleter {
    void operator()(obj_context *c) const { obj_context_free(c); }
};
using ContextPtr = std::unique_ptr<obj_context, ContextDeleter>;

inline ContextPtr new_context() { return ContextPtr(obj_context_new()); }

struct ReadResult {
    ContextPtr context;
    int result = 0;
};

// Reads a text (no header required unless asked) into a new context, in pieces of `piece`.
inline ReadResult read_text(const std::string &text, Messages *messages = nullptr, bool header = false,
                            std::size_t piece = 1999, int max_items = 0) {
    ReadResult r{new_context(), 0};
    PieceSource source(text, piece);
    r.result = ofile_read(&source.base, messages != nullptr ? &messages->sink : nullptr, r.context.get(),
                          header ? 1 : 0, max_items);
    return r;
}

inline std::size_t append_to_string(const char *data, std::size_t length, void *user) {
    static_cast<std::string *>(user)->append(data, length);
    return length;
}

inline std::string write_context(const obj_context *context) {
    std::string out;
    ofile_write(context, append_to_string, &out);
    return out;
}

inline std::string write_object(const obj *object, int flags = OWF_RAW_HIGH_BYTES) {
    std::string out;
    ofile_write_object(object, append_to_string, &out, flags);
    return out;
}

// The object in row i of the table.
inline obj *object_at(const obj_context *context, std::int32_t i) { return context->object_table[i].object; }

inline std::string attribute_name(const obj *o, std::int32_t i) { return obj_attribute_name(o, i); }

// The text that reads as `plain` when scrambled: the inverse of the substitution, applied to
// every byte.
inline std::string scramble(const std::string &plain) {
    char table[256];
    for (int i = 0; i < 256; ++i) table[i] = static_cast<char>(i);
    ofile_translate_chars(table, 256);
    char inverse[256];
    for (int i = 0; i < 256; ++i) inverse[static_cast<unsigned char>(table[i])] = static_cast<char>(i);
    std::string out = plain;
    for (char &c : out) c = inverse[static_cast<unsigned char>(c)];
    return out;
}

} // namespace Vantrel::Base::Testing
