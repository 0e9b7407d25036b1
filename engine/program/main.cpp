// zephra-engine: the engine worker. It serves one KXVP session on its standard input and output
// ("zephra-engine go <base directory>") and exits with the reason the session ended.
#include "engine/engine_session.hpp"

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv) {
    const int code = Vantrel::Engine::engine_main(argc, argv);
    std::fflush(nullptr);
    // Request threads that still run belong to a session that is over: the process ends without
    // waiting for them or running the destructors they might still need.
    ::_exit(code);
}
