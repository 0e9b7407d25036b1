#include "engine/base/input_source.hpp"

#include "engine/base/err_obj.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/fd_io.hpp"

namespace Vantrel::Base {

namespace {

constexpr std::size_t file_line_buffer = 32768;
constexpr std::int64_t lookahead_size = 30;

int end_of_input(err_obj *err) {
    if (err != nullptr) errobj_set(err, "source", __LINE__, ERR_SEVERITY_ERROR, ERR_END_OF_FILE);
    return ERR_END_OF_FILE;
}


// ---- C library file ----
struct FileSource {
    input_source base;
    std::FILE *file;
    char *line;
};

int file_rewind(input_source *s) {
    std::rewind(reinterpret_cast<FileSource *>(s)->file);
    return 0;
}
std::int64_t file_read(input_source *s, void *buffer, std::int64_t capacity) {
    if (buffer == nullptr || capacity <= 0) return -1;
    const std::size_t n = std::fread(buffer, 1, static_cast<std::size_t>(capacity), reinterpret_cast<FileSource *>(s)->file);
    return n == 0 ? -1 : static_cast<std::int64_t>(n);
}
int file_read_line(input_source *s, char **line, std::int64_t *length, err_obj *err) {
    auto *f = reinterpret_cast<FileSource *>(s);
    if (f->line == nullptr) {
        if (err != nullptr) errobj_set(err, "source", __LINE__, ERR_SEVERITY_CRITICAL, ERR_OUT_OF_MEMORY);
        return ERR_OUT_OF_MEMORY;
    }
    if (std::fgets(f->line, static_cast<int>(file_line_buffer), f->file) == nullptr) return end_of_input(err);
    if (line != nullptr) *line = f->line;
    if (length != nullptr) *length = static_cast<std::int64_t>(std::strlen(f->line));
    return 0;
}
int file_release(input_source *s) {
    auto *f = reinterpret_cast<FileSource *>(s);
    std::free(f->line);
    std::free(f);
    return 0;
}
int file_at_end(input_source *s) {
    std::FILE *file = reinterpret_cast<FileSource *>(s)->file;
    const int c = std::fgetc(file);
    if (c == EOF) return 1;
    std::ungetc(c, file);
    return 0;
}
int file_close(input_source *s) {
    auto *f = reinterpret_cast<FileSource *>(s);
    std::free(f->line);
    std::fclose(f->file);
    std::free(f);
    return 0;
}
const source_ops file_ops{file_rewind, file_read, file_read_line, file_release, file_at_end, file_close};

// ---- descriptor and socket ----
struct FdSource {
    input_source base;
    int fd;
};

int fd_rewind(input_source *s) {
    ::lseek(reinterpret_cast<FdSource *>(s)->fd, 0, SEEK_SET);
    return 0;
}
std::int64_t fd_read(input_source *s, void *buffer, std::int64_t capacity) {
    if (buffer == nullptr || capacity <= 0) return -1;
    const ssize_t n = Platform::read_some(reinterpret_cast<FdSource *>(s)->fd, buffer, static_cast<std::size_t>(capacity));
    return n <= 0 ? -1 : n;
}
int fd_release(input_source *s) {
    std::free(s);
    return 0;
}
int fd_close(input_source *s) {
    Platform::close_fd(reinterpret_cast<FdSource *>(s)->fd);
    std::free(s);
    return 0;
}
const source_ops fd_ops{fd_rewind, fd_read, nullptr, fd_release, nullptr, fd_close};

std::int64_t socket_read(input_source *s, void *buffer, std::int64_t capacity) {
    if (buffer == nullptr || capacity <= 0) return -1;
    for (;;) {
        const ssize_t n = ::recv(reinterpret_cast<FdSource *>(s)->fd, buffer, static_cast<std::size_t>(capacity), 0);
        if (n >= 0) return n;
        if (errno != EINTR) return -1;
    }
}
const source_ops socket_ops{nullptr, socket_read, nullptr, fd_release, nullptr, fd_close};

// ---- text in memory ----
struct TextSource {
    input_source base;
    char *text;
    std::size_t position;
    std::size_t cut; // where a line was cut, or SIZE_MAX
    char saved;
};

void text_restore(TextSource *t) {
    if (t->cut != SIZE_MAX) {
        t->text[t->cut] = t->saved;
        t->cut = SIZE_MAX;
    }
}
int text_rewind(input_source *s) {
    auto *t = reinterpret_cast<TextSource *>(s);
    text_restore(t);
    t->position = 0;
    return 0;
}
std::int64_t text_read(input_source *s, void *buffer, std::int64_t capacity) {
    auto *t = reinterpret_cast<TextSource *>(s);
    if (buffer == nullptr || capacity <= 0) return -1;
    text_restore(t);
    auto *out = static_cast<char *>(buffer);
    if (capacity == 1) {
        // No room for a terminator: one raw byte, so that a reader filling its last free byte
        // does not take the 0 for the end of the text.
        if (t->text[t->position] == '\0') return 0;
        out[0] = t->text[t->position++];
        return 1;
    }
    std::int64_t n = 0;
    while (n < capacity - 1 && t->text[t->position] != '\0') out[n++] = t->text[t->position++];
    out[n] = '\0';
    return n;
}
int text_read_line(input_source *s, char **line, std::int64_t *length, err_obj *err) {
    auto *t = reinterpret_cast<TextSource *>(s);
    text_restore(t);
    char *start = t->text + t->position;
    if (*start == '\0') return end_of_input(err);
    const char *lf = std::strchr(start, '\n');
    const std::size_t n = lf != nullptr ? static_cast<std::size_t>(lf - start) + 1 : std::strlen(start);
    t->position += n;
    if (t->text[t->position] != '\0') {
        t->cut = t->position;
        t->saved = t->text[t->position];
        t->text[t->position] = '\0';
    }
    if (line != nullptr) *line = start;
    if (length != nullptr) *length = static_cast<std::int64_t>(n);
    return 0;
}
int text_release(input_source *s) {
    text_restore(reinterpret_cast<TextSource *>(s));
    std::free(s);
    return 0;
}
int text_at_end(input_source *s) {
    auto *t = reinterpret_cast<TextSource *>(s);
    text_restore(t);
    return t->text[t->position] == '\0' ? 1 : 0;
}
int text_close(input_source *s) {
    std::free(reinterpret_cast<TextSource *>(s)->text);
    std::free(s);
    return 0;
}
const source_ops text_ops{text_rewind, text_read, text_read_line, text_release, text_at_end, text_close};

// ---- observing ----
struct ObservingSource {
    input_source base;
    input_source *inner;
    source_observer observer;
    void *user;
};

input_source *inner_of(input_source *s) { return reinterpret_cast<ObservingSource *>(s)->inner; }
int observe_rewind(input_source *s) { return source_rewind(inner_of(s)); }
std::int64_t observe_read(input_source *s, void *buffer, std::int64_t capacity) {
    auto *o = reinterpret_cast<ObservingSource *>(s);
    const std::int64_t n = source_read(o->inner, buffer, capacity);
    if (n != -1 && n > 0 && o->observer != nullptr) o->observer(static_cast<const char *>(buffer), n, o->user);
    return n;
}
int observe_read_line(input_source *s, char **line, std::int64_t *length, err_obj *err) {
    auto *o = reinterpret_cast<ObservingSource *>(s);
    char *l = nullptr;
    std::int64_t len = 0;
    const int rc = source_read_line(o->inner, &l, &len, err);
    if (rc == 0 && o->observer != nullptr) o->observer(l, len, o->user);
    if (line != nullptr) *line = l;
    if (length != nullptr) *length = len;
    return rc;
}
int observe_release(input_source *s) {
    source_release(inner_of(s));
    std::free(s);
    return 0;
}
int observe_at_end(input_source *s) { return source_at_end(inner_of(s)); }
int observe_close(input_source *s) {
    source_close(inner_of(s));
    std::free(s);
    return 0;
}
const source_ops observe_ops{observe_rewind, observe_read, observe_read_line, observe_release, observe_at_end, observe_close};

// ---- look-ahead ----
struct LookaheadSource {
    input_source base;
    input_source *inner;
    unsigned char buffer[lookahead_size];
    std::int64_t buffered;
    std::int64_t position;
    bool inner_ended;
};

int lookahead_rewind(input_source *s) {
    reinterpret_cast<LookaheadSource *>(s)->position = 0;
    return 0;
}
std::int64_t lookahead_read(input_source *s, void *buffer, std::int64_t capacity) {
    auto *l = reinterpret_cast<LookaheadSource *>(s);
    if (buffer == nullptr || capacity <= 0) return -1;
    if (l->position >= l->buffered && l->buffered < lookahead_size && l->position == l->buffered && !l->inner_ended) {
        const std::int64_t n = source_read(l->inner, l->buffer + l->buffered, lookahead_size - l->buffered);
        if (n <= 0) {
            l->inner_ended = true;
            return n;
        }
        l->buffered += n;
    }
    if (l->position < l->buffered) {
        const std::int64_t n = std::min(capacity, l->buffered - l->position);
        std::memcpy(buffer, l->buffer + l->position, static_cast<std::size_t>(n));
        l->position += n;
        return n;
    }
    return source_read(l->inner, buffer, capacity); // past the kept bytes: straight through
}
int lookahead_release(input_source *s) {
    source_release(reinterpret_cast<LookaheadSource *>(s)->inner);
    std::free(s);
    return 0;
}
int lookahead_close(input_source *s) {
    source_close(reinterpret_cast<LookaheadSource *>(s)->inner);
    std::free(s);
    return 0;
}
const source_ops lookahead_ops{lookahead_rewind, lookahead_read, nullptr, lookahead_release, nullptr, lookahead_close};

template <typename T> T *make(const source_ops *ops) {
    auto *s = static_cast<T *>(std::calloc(1, sizeof(T)));
    if (s != nullptr) s->base.ops = ops;
    return s;
}

} // namespace

int source_rewind(input_source *s) {
    if (s == nullptr || s->ops->rewind == nullptr) return -1;
    return s->ops->rewind(s);
}
std::int64_t source_read(input_source *s, void *buffer, std::int64_t capacity) {
    if (s == nullptr || s->ops->read == nullptr) return -1;
    return s->ops->read(s, buffer, capacity);
}
int source_read_line(input_source *s, char **line, std::int64_t *length, err_obj *err) {
    if (s == nullptr || s->ops->read_line == nullptr) {
        if (err != nullptr) errobj_set(err, "source", __LINE__, ERR_SEVERITY_ERROR, ERR_BAD_ARGUMENT);
        return ERR_BAD_ARGUMENT;
    }
    return s->ops->read_line(s, line, length, err);
}
int source_release(input_source *s) {
    if (s == nullptr || s->ops->release == nullptr) return -1;
    return s->ops->release(s);
}
int source_at_end(input_source *s) {
    if (s == nullptr || s->ops->at_end == nullptr) return -1;
    return s->ops->at_end(s);
}
int source_close(input_source *s) {
    if (s == nullptr || s->ops->close == nullptr) return -1;
    return s->ops->close(s);
}

input_source *source_from_file(std::FILE *file) {
    if (file == nullptr) return nullptr;
    auto *f = make<FileSource>(&file_ops);
    if (f == nullptr) return nullptr;
    f->file = file;
    f->line = static_cast<char *>(std::malloc(file_line_buffer));
    if (f->line == nullptr) {
        std::free(f);
        return nullptr;
    }
    return &f->base;
}

input_source *source_from_fd(int fd) {
    auto *f = make<FdSource>(&fd_ops);
    if (f == nullptr) return nullptr;
    f->fd = fd;
    return &f->base;
}

input_source *source_from_socket(int fd) {
    auto *f = make<FdSource>(&socket_ops);
    if (f == nullptr) return nullptr;
    f->fd = fd;
    return &f->base;
}

input_source *source_from_text(char *text) {
    if (text == nullptr) return nullptr;
    auto *t = make<TextSource>(&text_ops);
    if (t == nullptr) return nullptr;
    t->text = text;
    t->cut = SIZE_MAX;
    return &t->base;
}

input_source *source_observe(input_source *inner, source_observer observer, void *user) {
    if (inner == nullptr) return nullptr;
    auto *o = make<ObservingSource>(&observe_ops);
    if (o == nullptr) return nullptr;
    o->inner = inner;
    o->observer = observer;
    o->user = user;
    return &o->base;
}

input_source *source_lookahead(input_source *inner) {
    if (inner == nullptr) return nullptr;
    auto *l = make<LookaheadSource>(&lookahead_ops);
    if (l == nullptr) return nullptr;
    l->inner = inner;
    return &l->base;
}

} // namespace Vantrel::Base
