// Binary strings: a 32-bit little-endian length L (the text's bytes plus one), then the text and
// a terminating zero byte. The empty text is L = 1 and one zero byte; L = 0 is invalid.
//
// The readers refuse a length of 0, a length beyond the bytes left and a last byte that is not
// zero (CorruptStreamError), so a corrupt file never makes them allocate or read past its data.
#pragma once

#include "common/input_stream.hpp"
#include "common/output_stream.hpp"

#include <string>

namespace Vantrel::IO {

// Writes the text up to its first zero byte. A text of 4 GiB or more throws
// boost::numeric::positive_overflow.
void binwrite_string(OutputStream &stream, const char *str);
// Writes the whole string, zero bytes inside it included.
void binwrite_string(OutputStream &stream, const std::string &str);

// The stored text, whole (zero bytes inside it included).
std::string binread_string(InputStream &stream);
// The stored bytes in memory from malloc; the caller releases it with free. Read as a C string
// it ends at its first zero byte.
char *binread_cstr_malloc(InputStream &stream);
// A pointer to the stored bytes in place: only for a LOCAL stream over a memory source. Valid as
// long as the memory under the source.
const char *binread_cstr_const(InputStream &stream);

} // namespace Vantrel::IO
