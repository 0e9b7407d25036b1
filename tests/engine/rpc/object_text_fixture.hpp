// A small object-language writer and reader for the tests of the KXVP runtime: enough of the text
// form (objects with integer, decimal, string, nested-list and array values; no conditional
// lines, no parameter strings) to carry error objects and plain objects through the "obj",
// "ofile", "errobj" and "error" codecs. The base library's own object-language layer replaces it.
#pragma once

namespace Vantrel::Rpc::Testing {

// Installs the fixture's services (once per test program).
void install_object_text_fixture();

} // namespace Vantrel::Rpc::Testing
