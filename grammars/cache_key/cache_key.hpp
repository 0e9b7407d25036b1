// Cache keys: everything on which the result of a cacheable piece of work depends, written as
// one "key" tag. Two pieces of work meet the same cache entry exactly when their key texts are
// equal, so the setters here replace a child in place (rule R) and the adders keep the children
// of one kind together in call order (rule A): the same builder calls always give the same text.
//
//     key {
//         quickview-set-request { ... }
//         extra "qvsr_version" "3"
//         extra "user" "alice"
//         referenced-properties "\"Region\": values: \"North\"\n"
//         acl-part "..."
//     }
//     key {
//         ccache version="r1234 000306a9 00100800 bfebfbff" {
//             token { ... }
//             expressions `'a + 1`
//             expression-names "e1"
//             column-names "a"
//             column-types "3"
//             working-set false
//             dont-scan
//         }
//         extra "what" "filter"
//     }
//
// The caches file results under `key_text`, never under the tag's plain text: the requests a key
// holds may carry secrets (passwords, connection strings), and `key_text` replaces each of them
// by its keyed hash under the installation's key, so that different secrets still give different
// keys and no secret can be read back from a key stored on disk.
#pragma once

#include "grammars/build/build_request.hpp"
#include "grammars/cache_token/token.hpp"
#include "grammars/dfg/dfg.hpp"
#include "grammars/plov/ledra_input.hpp"
#include "grammars/plov/plov_request.hpp"
#include "grammars/quickviewer/quickview_request.hpp"
#include "grammars/tag_class.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vantrel::Grammars::CacheKey {

// The text that stands for a secret in a key text: "hmac-sha256:" and the lower-case hex digits
// of the HMAC-SHA-256 of the secret under `hash_key` (which must not be empty).
std::string keyed_secret_hash(std::string_view hash_key, const std::string &secret);

// "expressions": the compiled expressions of a compiled function, in order.
class Expressions : public TagClass<Expressions> {
public:
    static inline const std::string keyword = "expressions";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // Replaces every value by one expression value per element, in order (empty origins, no
    // source text: the expression printer writes them).
    void set_expressions(std::vector<Vantrel::Expressions::Expression> expressions);

    static std::unique_ptr<Expressions> create(const Origin &origin = Origin());
};

// "expression-names", "column-names", "column-types": lists of texts.
class ExpressionNames : public TagClass<ExpressionNames> {
public:
    static inline const std::string keyword = "expression-names";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    void set_names(const std::vector<std::string> &names);
    static std::unique_ptr<ExpressionNames> create(const Origin &origin = Origin());
};

class ColumnNames : public TagClass<ColumnNames> {
public:
    static inline const std::string keyword = "column-names";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    void set_names(const std::vector<std::string> &names);
    static std::unique_ptr<ColumnNames> create(const Origin &origin = Origin());
};

class ColumnTypes : public TagClass<ColumnTypes> {
public:
    static inline const std::string keyword = "column-types";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The 16-bit type codes as decimal texts.
    void set_types(const std::vector<std::string> &types);
    static std::unique_ptr<ColumnTypes> create(const Origin &origin = Origin());
};

// "dont-scan": a flag, present when the caller switches scanning off.
class DontScan : public TagClass<DontScan> {
public:
    static inline const std::string keyword = "dont-scan";
    using TagClass::TagClass;

    static std::unique_ptr<DontScan> create();
};

// "extra": a named extra of a key (k = v), such as a format version or the requesting user.
class Extra : public TagClass<Extra> {
public:
    static inline const std::string keyword = "extra";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string k() const { return _text(0); }
    std::string v() const { return _text(1); }

    static std::unique_ptr<Extra> create(const std::string &k, const std::string &v);
};

// "ccache": the description of a compiled function.
class Ccache : public TagClass<Ccache> {
public:
    static inline const std::string keyword = "ccache";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // Each replaces its child by rule R (where the first stood, at the end when there was none).
    // The object must own its tag (InternalError "sdl not owned"); it is consumed. The four lists
    // must be given; an empty "dont-scan" pointer only removes the flag.
    void set_expressions(std::unique_ptr<Expressions> expressions);
    void set_expression_names(std::unique_ptr<ExpressionNames> names);
    void set_column_names(std::unique_ptr<ColumnNames> names);
    void set_column_types(std::unique_ptr<ColumnTypes> types);
    void set_dont_scan(std::unique_ptr<DontScan> dont_scan) { _set_single_child<DontScan>(dont_scan); }

    // A complete "ccache": the version attribute, the token (taken over), empty lists and the
    // working-set flag.
    static std::unique_ptr<Ccache> create(const std::string &version, std::unique_ptr<CacheToken::Token> &&token,
                                          const bool &working_set);
};

// "key": the key of one cached result.
class Key : public TagClass<Key> {
public:
    static inline const std::string keyword = "key";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The text the caches file the result under: the key's SDL text (comments left out) in which
    // every secret item of the requests it holds is replaced by keyed_secret_hash under
    // `hash_key`, the installation's key that the cache keeps (not empty).
    std::string key_text(std::string_view hash_key) const;
    // The plain text would write the secrets of the requests as they are: use key_text.
    std::string to_string() const = delete;

    // Each replaces the child of its kind by rule R (where the first stood, at the end when
    // there was none); an empty pointer only removes. The object must own its tag (InternalError
    // "sdl not owned", the old children removed by then); it is consumed.
    void set_plov_request(std::unique_ptr<Plov::PlovRequest> request) {
        _set_single_child<Plov::PlovRequest>(request);
    }
    void set_dfg(std::unique_ptr<DFG::Dfg> dfg) { _set_single_child<DFG::Dfg>(dfg); }
    void set_build_request(std::unique_ptr<Build::BuildRequest> request) {
        _set_single_child<Build::BuildRequest>(request);
    }
    void set_quickview_set_request(std::unique_ptr<Quickviewer::QuickviewSetRequest> request) {
        _set_single_child<Quickviewer::QuickviewSetRequest>(request);
    }
    void set_ccache(std::unique_ptr<Ccache> ccache) { _set_single_child<Ccache>(ccache); }
    // Replaces the "acl-part" children (rule R) by one holding the text; no text only removes.
    void set_acl_part(const std::optional<std::string> &acl_part);

    // Each inserts its child right after the last child of its kind, or at the end (rule A).
    void add_referenced_properties(const std::string &text);
    void add_extra(std::unique_ptr<Extra> extra) { _add_child<Extra>(std::move(extra)); }
    void add_extra(const std::string &k, const std::string &v) { add_extra(Extra::create(k, v)); }

    // A view of the first "dfg" child, or null.
    std::unique_ptr<DFG::Dfg> dfg() const { return _first_child<DFG::Dfg>(); }

    // An empty key.
    static std::unique_ptr<Key> create();
};

} // namespace Vantrel::Grammars::CacheKey
