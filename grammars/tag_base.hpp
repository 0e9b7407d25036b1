// The common base of the typed views of SDL tags, one class per tag kind of each grammar.
#pragma once

#include "grammars/sdl_error.hpp"
#include "grammars/tag_logger.hpp"
#include "sdl/sdl_tag.hpp"

#include <boost/noncopyable.hpp>

#include <functional>
#include <memory>
#include <string>

namespace Vantrel::Grammars {

class TagBase : private boost::noncopyable {
public:
    // Marks the constructor for a tag that the new object owns alone (builders and do_new).
    struct TakeOwnership {};

    // Views a tag: shares its data, does not own it.
    explicit TagBase(const SDL::SDLTag &tag);
    // Holds a tag nobody else refers to and may hand it out once with `release`.
    TagBase(SDL::SDLTag tag, TakeOwnership);
    virtual ~TagBase();

    // Whether the tag is valid; problems go to the logger's warning and error callbacks.
    virtual bool try_validate(const TagLogger &logger) const = 0;
    // A new object of the same class holding a deep copy of the tag, owned.
    virtual std::unique_ptr<TagBase> do_new() const = 0;

    // Hands the owned tag on (a handle to the same data) and clears the owned flag; throws
    // InternalError "sdl not owned" when the object does not own its tag (any more).
    SDL::SDLTag release();

    // The tag as SDL text, comments kept.
    std::string to_string() const;

    // Validates with the given warning callback (may be empty); the first error is thrown as an
    // SDLError with its origin and message.
    void validate(const TagLogger::Callback &warning) const;

    const SDL::SDLTag &tag() const { return _tag; }
    bool owned() const { return _owned; }

private:
    SDL::SDLTag _tag;
    bool _owned;
};

} // namespace Vantrel::Grammars
