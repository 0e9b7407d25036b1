#include "engine/base/message_table.hpp"

#include "engine/base/err_obj.hpp"
#include "engine/base/object.hpp"
#include "engine/base/text_utils.hpp"
#include "engine/base/textbuf.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace Vantrel::Base {

namespace {
#include "engine/base/message_texts.inc"

constexpr std::int32_t table_a_first = 1000;
constexpr std::int32_t table_a_size = static_cast<std::int32_t>(std::size(message_table_a));
static_assert(std::size(message_table_a) == 191, "table A covers 1000 to 1190");
} // namespace

const char *errobj_message_text(std::int32_t number) {
    if (number >= table_a_first && number < table_a_first + table_a_size) return message_table_a[number - table_a_first];
    if (number <= 100000) return nullptr;
    const auto *end = std::end(message_table_b);
    const auto *it = std::lower_bound(std::begin(message_table_b), end, number,
                                      [](const message_pair &p, std::int32_t n) { return p.number < n; });
    return it != end && it->number == number ? it->text : nullptr;
}

std::size_t message_table_b_size() { return std::size(message_table_b); }
const message_pair *message_table_b_pairs() { return message_table_b; }

int errobj_substitute(const char *template_text, obj *attributes, int indent, char **out_text) {
    if (out_text == nullptr) return ERR_BAD_ARGUMENT;
    *out_text = nullptr;
    const char *t = template_text != nullptr ? template_text : "";
    obj_array *params = attributes != nullptr ? obj_get_array(attributes, "parameters") : nullptr;
    if (indent < 0) indent = 0;
    if (params == nullptr && indent == 0 && std::strchr(t, '$') == nullptr) {
        *out_text = copy_string(t);
        return *out_text != nullptr ? 0 : ERR_OUT_OF_MEMORY;
    }
    textbuf *b = textbuf_new();
    if (b == nullptr) return ERR_OUT_OF_MEMORY;
    for (int i = 0; i < indent; ++i) textbuf_append(b, " ", 1);
    for (const char *p = t; *p != '\0';) {
        const char *dollar = std::strchr(p, '$');
        if (dollar == nullptr) {
            textbuf_append_string(b, p);
            break;
        }
        textbuf_append(b, p, static_cast<std::size_t>(dollar - p));
        const char c = dollar[1];
        if (c == '\0') {
            textbuf_append(b, "$", 1);
            break;
        }
        if (c >= '1' && c <= '9') {
            // Only string elements substitute; others, and missing ones, produce nothing.
            textbuf_append_string(b, obj_array_get_string(params, c - '1'));
        } else {
            textbuf_append(b, &c, 1); // "$$" gives "$"; "$x" gives "x"
        }
        p = dollar + 2;
    }
    *out_text = textbuf_take(b);
    return *out_text != nullptr ? 0 : ERR_OUT_OF_MEMORY;
}

} // namespace Vantrel::Base
