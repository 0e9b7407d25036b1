// Fuzz target of the SDL parser: any input either parses or fails with a VantrelError, and a
// parsed document survives writing: the text written without comments reads back to the same
// tree and is a fixpoint of the writer, and the text written with comments reads back too.
#include "sdl/sdl_parser.hpp"

#include "../sdl/sdl_test_util.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

using namespace Vantrel;
using namespace Vantrel::SDL;

[[noreturn]] void fail(const char *what, const std::string &detail) {
    std::fprintf(stderr, "%s\n%s\n", what, detail.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    std::string first_dump;
    std::string plain;
    std::string with_comments;
    try {
        SDLDocument document = parse_sdl_string(text, "fuzz.sdl", [](const Origin &, const std::string &) {});
        first_dump = sdl_test::dump(document, false);
        plain = document.to_string(true);
        with_comments = document.to_string(false);
    } catch (const VantrelError &) {
        return 0;
    }

    // The stream reader gives the same result as the string reader.
    std::istringstream in(text);
    try {
        if (sdl_test::dump(parse_sdl_file(in, "fuzz.sdl", {}), false) != first_dump &&
            text.compare(0, 3, "\xEF\xBB\xBF") != 0) {
            fail("file and string parses differ", text);
        }
    } catch (const VantrelError &e) {
        if (text.compare(0, 3, "\xEF\xBB\xBF") != 0) fail("file parse failed where the string parse did not", e.full_message());
    }

    try {
        SDLDocument again = parse_sdl_string(plain, "written.sdl");
        if (sdl_test::dump(again, false) != first_dump) fail("written text reads back differently", plain);
        if (again.to_string(true) != plain) fail("writer is not a fixpoint", plain);
        parse_sdl_string(with_comments, "commented.sdl");
    } catch (const VantrelError &e) {
        fail("written text does not read back", e.full_message() + "\n" + plain + "\n---\n" + with_comments);
    }
    return 0;
}
