#include "common/name.hpp"

#include "common/unicode.hpp"
#include "common/vantrel_error.hpp"

#include <unicode/coll.h>
#include <unicode/stringpiece.h>

namespace Vantrel {

std::string Name::make_key(std::string_view text) {
    std::string key(text);
    for (char &c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return key;
}

int Name::compare_with_collator(const Name &other, const std::shared_ptr<const icu::Collator> &collator) const {
    UErrorCode err = U_ZERO_ERROR;
    const UCollationResult result =
        collator->compareUTF8(icu::StringPiece(_key.data(), static_cast<std::int32_t>(_key.size())),
                              icu::StringPiece(other._key.data(), static_cast<std::int32_t>(other._key.size())), err);
    VANTREL_ASSERT(U_SUCCESS(err));
    if (result == UCOL_LESS) return -1;
    if (result == UCOL_GREATER) return 1;
    const int bytes = _key.compare(other._key);
    return bytes < 0 ? -1 : bytes > 0 ? 1 : 0;
}

int Name::compare(const Name &a, const Name &b) {
    return a.compare_with_collator(b, get_collator(std::string(), StringOrdering::natural));
}

std::string quoted(const Name &name) { return "\"" + name.text() + "\""; }

} // namespace Vantrel
