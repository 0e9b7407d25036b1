// JSON paths: the chain of object keys (and array positions) that names a value inside a JSON
// document, written as text in input declarations ("items.*.price", "'a.b'.c").
//
// A parsed path is a non-empty list of components. A component is a key; the wildcard "*" (at
// most one per path: each element of an array, or member of an object, at that level becomes a
// row of its own); the escaped star (backslash, asterisk), which stands for a literal key named
// "*"; or the empty component.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Vantrel::Reader {

// The component a quoted asterisk becomes, and the key under which a record's top-level key "*"
// is looked up.
extern const std::string JSON_ESCAPED_STAR;

// Parses a path text (up to its first NUL byte). VantrelError without an origin on malformed
// text: "Invalid JSON path: <detail>", or "UTF-8 ERROR" for malformed UTF-8 in an identifier.
std::vector<std::string> json_path_parse(std::string_view text);

// Prints a path: components joined by ".", written bare or between single quotes. InternalError
// "empty json path components" for an empty list; VantrelError "special character found in JSON
// key" for a component that needs quotes and holds a control byte or a non-ASCII character.
std::string json_path_unparse(const std::vector<std::string> &components);

// The text a key is shown by in messages when json_path_unparse cannot print it: quoted as the
// printer quotes, with control bytes written as \xNN and UTF-8 kept as it is. Never fails.
std::string json_path_display(const std::vector<std::string> &components);

} // namespace Vantrel::Reader
