// Registration of every codec of the protocol families that the engine's KXVP definition chains
// to: the generated types of the kxvp, atelion and scheduler families, the hand-written kxvp
// types and the scheduler's database records; and the declared arguments of the atelion and
// scheduler messages.
#pragma once

namespace Vantrel::Protocol {

// Installs them all in the type registry, once at start-up before any session is opened (a
// second call changes nothing). The engine registers without the versions that only the
// command-line client holds. 0, or the registry's error number for the first entry it refuses.
int register_protocol_codecs(bool with_client_versions);

} // namespace Vantrel::Protocol
