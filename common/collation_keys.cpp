#include "common/collation_keys.hpp"

#include "common/ascii_sort_keys.hpp"
#include "common/parallelism.hpp"
#include "common/timer.hpp"
#include "common/vantrel_error.hpp"

#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <string_view>

namespace Vantrel {

namespace {

constexpr std::size_t MAX_INT32 = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

struct ChunkBlock {
    void *data = nullptr;
    ~ChunkBlock() { std::free(data); }
    void *release() { return std::exchange(data, nullptr); }
};

// Appends the UTF-8 text to the scratch area as UTF-16 (malformed sequences become U+FFFD).
std::size_t append_utf16(std::u16string &scratch, std::size_t used, const char *text, std::size_t length) {
    if (length > MAX_INT32) throw VantrelError("String too long");
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t written = 0;
    const std::size_t room = std::min(scratch.size() - used, MAX_INT32);
    u_strFromUTF8WithSub(reinterpret_cast<UChar *>(scratch.data() + used), static_cast<std::int32_t>(room), &written,
                         text, static_cast<std::int32_t>(length), 0xFFFD, nullptr, &status);
    VANTREL_ASSERT(U_SUCCESS(status));
    return used + static_cast<std::size_t>(written);
}

// From this many texts on, the keys of texts of ASCII and Latin-1 characters are written from the
// collator's per-character weights; the table is made (and checked against ICU) once per collator.
constexpr std::uint32_t ASCII_TABLE_TEXTS = 20000;

// The collator of a locale and ordering, opened once per process (each chunk works on its own
// clone), with its table for ASCII and Latin-1 texts once that is made.
struct KeyCollator {
    UCollatorPtr collator;
    std::once_flag ascii_once;
    std::unique_ptr<AsciiSortKeys> ascii;

    std::atomic<bool> ascii_made{false};

    // The table when it is made (or made now, for a call with many texts), else null.
    const AsciiSortKeys *ascii_table(std::uint32_t texts) {
        if (texts >= ASCII_TABLE_TEXTS)
            std::call_once(ascii_once, [&] {
                ascii = AsciiSortKeys::for_collator(collator.get());
                ascii_made.store(true, std::memory_order_release);
            });
        return ascii_made.load(std::memory_order_acquire) ? ascii.get() : nullptr;
    }
};

std::shared_ptr<KeyCollator> key_collator(const std::string &locale, StringOrdering ordering) {
    const std::string name = locale.empty() ? default_locale_name() : normalize_locale_name(locale);
    const std::string key = name + (ordering == StringOrdering::natural ? "/natural" : "/lexical");
    static std::mutex mutex;
    static auto *collators = new std::map<std::string, std::shared_ptr<KeyCollator>>; // lives to the end
    std::lock_guard lock(mutex);
    std::shared_ptr<KeyCollator> &entry = (*collators)[key];
    if (!entry) {
        auto made = std::make_shared<KeyCollator>();
        made->collator = get_ucollator(name, ordering);
        entry = std::move(made);
    }
    return entry;
}

void key_chunk(std::uint32_t first, std::uint32_t count, std::uint64_t chunk, KeyCollator &shared,
               const AsciiSortKeys *ascii, const CollationTextFunction &text, const CollationPrefixFunction &prefix,
               const boost::dynamic_bitset<std::uint64_t> *selection, CollationKeys &result) {
    UErrorCode clone_status = U_ZERO_ERROR;
    UCollatorPtr collator(ucol_clone(shared.collator.get(), &clone_status));
    VANTREL_ASSERT(U_SUCCESS(clone_status) && collator);
    const std::uint32_t end = first + count;
    auto selected = [&](std::uint32_t i) { return !selection || (i < selection->size() && selection->test(i)); };

    // One pass over the texts: the block grows as keys are written (doubling; the first guess
    // is 32 bytes a text, and pages not written are never touched).
    std::size_t block_size = std::size_t(count) * 32 + 64;
    ChunkBlock block;
    block.data = std::malloc(block_size);
    if (!block.data) throw std::bad_alloc();
    std::u16string scratch;

    // Offsets are turned into pointers once the block has its final place.
    constexpr std::size_t NOT_SELECTED = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> offsets(count, NOT_SELECTED);
    std::size_t offset = 0;
    auto grow = [&] {
        block_size *= 2;
        void *grown = std::realloc(block.data, block_size);
        if (!grown) throw std::bad_alloc();
        block.data = grown;
    };
    std::string ascii_text;
    // Texts often lie scattered in memory: each is asked for and fetched this many texts ahead of
    // its key, and kept in a ring until then.
    constexpr std::uint32_t AHEAD = 16;
    std::array<const char *, AHEAD> ahead{};
    auto fetch = [&](std::uint32_t i) {
        if (i >= end || !selected(i)) return;
        const char *t = text(i);
        __builtin_prefetch(t);
        ahead[i % AHEAD] = t;
    };
    for (std::uint32_t i = first; i < end && i < first + AHEAD; ++i) fetch(i);
    for (std::uint32_t i = first; i < end; ++i) {
        const char *t = ahead[i % AHEAD];
        fetch(i + AHEAD); // into the slot just read
        if (!selected(i)) continue;
        const std::size_t length = std::strlen(t);
        const char *p = prefix ? prefix(i) : nullptr;
        if (ascii) {
            // Texts of ASCII and Latin-1 characters: the key is written from the table, as ICU would.
            std::string_view whole(t, length);
            if (p) {
                ascii_text.assign(p);
                ascii_text += '\t';
                ascii_text += whole;
                whole = ascii_text;
            }
            if (ascii->covers(whole)) {
                while (offset + AsciiSortKeys::key_bound(whole.size()) >= block_size) grow();
                offsets[i - first] = offset;
                offset += ascii->write_key(whole, static_cast<std::uint8_t *>(block.data) + offset);
                continue;
            }
        }
        // UTF-16 takes at most one code unit per UTF-8 byte.
        const std::size_t prefix_length = p ? std::strlen(p) : 0;
        const std::size_t units = length + (p ? prefix_length + 1 : 0);
        if (scratch.size() < units + 2) scratch.resize(std::max(units + 2, 2 * scratch.size()));
        std::size_t used = 0;
        if (p) {
            used = append_utf16(scratch, used, p, prefix_length);
            scratch[used++] = u'\t';
        }
        used = append_utf16(scratch, used, t, length);
        if (used > MAX_INT32) throw VantrelError("String too long");

        auto sort_key = [&] {
            const std::size_t room = std::min(block_size - offset, MAX_INT32);
            const std::int32_t key_length =
                ucol_getSortKey(collator.get(), reinterpret_cast<const UChar *>(scratch.data()),
                                static_cast<std::int32_t>(used), static_cast<std::uint8_t *>(block.data) + offset,
                                static_cast<std::int32_t>(room));
            VANTREL_ASSERT(key_length);
            return static_cast<std::size_t>(key_length);
        };
        std::size_t key_length = sort_key();
        while (offset + key_length >= block_size) {
            grow();
            key_length = sort_key();
        }
        offsets[i - first] = offset;
        offset += key_length;
    }

    auto *base = static_cast<const std::uint8_t *>(block.data);
    for (std::uint32_t k = 0; k < count; ++k)
        if (offsets[k] != NOT_SELECTED) result.keys[first + k] = base + offsets[k];
    result.buffers[chunk] = block.release();
}

} // namespace

CollationKeys make_coll_keys(std::uint32_t n, const std::string &locale, const CollationTextFunction &text,
                             const CollationPrefixFunction &prefix,
                             const boost::dynamic_bitset<std::uint64_t> *selection, StringOrdering ordering,
                             const Env &env) {
    TimerGuard timer;
    CollationKeys result;
    if (n != 0) {
        VANTREL_ASSERT(text);
        result.buffers.assign(max_thread_count(env), nullptr);
        result.keys.assign(n, nullptr);
        std::shared_ptr<KeyCollator> collator = key_collator(locale, ordering);
        const AsciiSortKeys *ascii = collator->ascii_table(n);
        try {
            parallel_for_rows(n, env, [&](std::uint64_t chunk, std::uint32_t first, std::uint32_t count) {
                VANTREL_ASSERT(chunk < result.buffers.size());
                key_chunk(first, count, chunk, *collator, ascii, text, prefix, selection, result);
            });
        } catch (...) {
            for (void *block : result.buffers) std::free(block);
            throw;
        }
    }
    timer.stop("Make collation keys");
    return result;
}

} // namespace Vantrel
