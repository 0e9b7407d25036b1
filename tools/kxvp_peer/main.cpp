// kxvp-peer: starts zephra-engine on two pipes and runs a session against it, one action per
// argument, printing every reply.
//
//   kxvp-peer [--notice-delay MS] ENGINE BASE-DIR ACTION...
//
// Actions:
//   handshake
//   plov REQUEST [token=TOKEN] [wwt=N] [ignore-cache]
//   batch REQUEST... [tokens=T1,T2,...] [wwt=N] [ignore-cache]   (one empty token each by default)
//   qvset REQUEST [qvsr=N]
//   quit
//   close                      the peer closes its side; the engine's exit code is printed
//   crash                      a fault signal to the engine's main thread; then the peer waits
//                              for the engine to end (answering its client_term_notify)
// A REQUEST or TOKEN of the form @FILE is read from that file. The exit code is the engine's.
#include "tools/kxvp_peer/kxvp_peer.hpp"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

using Vantrel::Tools::EnginePeer;
using Vantrel::Tools::PeerReply;
using Vantrel::Tools::PeerTranscript;

namespace {

std::string text_of(const std::string &argument) {
    if (argument.empty() || argument[0] != '@') return argument;
    std::ifstream in(argument.substr(1), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + argument.substr(1));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool starts_with(const std::string &text, const char *prefix) { return text.rfind(prefix, 0) == 0; }

void print(const PeerTranscript &transcript) {
    for (const PeerReply &reply : transcript.replies) {
        switch (reply.type) {
        case PeerReply::VALUES:
            std::cout << "< reply kind " << reply.kind << ":";
            for (const auto &[name, value] : reply.values) std::cout << " " << name << "=\"" << value << "\"";
            std::cout << "\n";
            break;
        case PeerReply::RAW:
            std::cout << "< raw data kind " << reply.kind << ", " << reply.raw.size()
                      << " bytes: " << Vantrel::Tools::printable(reply.raw) << "\n";
            break;
        case PeerReply::FINAL:
            std::cout << "< final reply";
            for (const auto &[name, value] : reply.values) std::cout << " " << name << "=\"" << value << "\"";
            std::cout << "\n";
            break;
        case PeerReply::ERROR:
            std::cout << "< error reply " << reply.error_number << ": " << reply.error_text << "\n";
            break;
        }
    }
    if (!transcript.failure.empty()) std::cout << "! " << transcript.failure << "\n";
}

int usage() {
    std::cerr << "usage: kxvp-peer [--notice-delay MS] ENGINE BASE-DIR ACTION...\n"
                 "actions: handshake | plov REQUEST [token=T] [wwt=N] [ignore-cache] |\n"
                 "         batch REQUEST... [tokens=T1,T2] [wwt=N] | qvset REQUEST [qvsr=N] | quit | close | crash\n";
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    EnginePeer::Options options;
    std::size_t i = 0;
    if (i + 1 < args.size() && args[i] == "--notice-delay") {
        options.notice_delay = std::chrono::milliseconds(std::stol(args[i + 1]));
        i += 2;
    }
    if (args.size() < i + 2) return usage();
    options.engine = args[i];
    options.arguments = {"go", args[i + 1]};
    i += 2;

    try {
        EnginePeer peer(options);
        std::cout << "= started " << options.engine << " go " << options.arguments[1] << " (pid " << peer.pid()
                  << ")\n";
        while (i < args.size()) {
            const std::string action = args[i++];
            // The options of an action follow it up to the next action.
            std::vector<std::string> operands;
            while (i < args.size() && args[i] != "handshake" && args[i] != "plov" && args[i] != "batch" &&
                   args[i] != "qvset" && args[i] != "quit" && args[i] != "close" && args[i] != "crash")
                operands.push_back(args[i++]);

            std::optional<std::int32_t> version;
            std::optional<bool> ignore_cache;
            std::string token;
            std::vector<std::string> requests, tokens;
            bool tokens_given = false;
            for (const std::string &operand : operands) {
                if (starts_with(operand, "wwt=") || starts_with(operand, "qvsr="))
                    version = std::stoi(operand.substr(operand.find('=') + 1));
                else if (starts_with(operand, "token="))
                    token = text_of(operand.substr(6));
                else if (starts_with(operand, "tokens=")) {
                    tokens_given = true;
                    std::stringstream list(operand.substr(7));
                    for (std::string t; std::getline(list, t, ',');) tokens.push_back(text_of(t));
                    if (!operand.empty() && operand.back() == ',') tokens.emplace_back();
                } else if (operand == "ignore-cache")
                    ignore_cache = true;
                else
                    requests.push_back(text_of(operand));
            }

            if (action == "handshake") {
                std::cout << "> handshake\n< string charset \"" << peer.handshake() << "\"\n";
            } else if (action == "quit") {
                std::cout << "> quit\n";
                print(peer.quit());
            } else if (action == "plov") {
                if (requests.size() != 1) return usage();
                std::cout << "> vantrel_plov_request v6\n";
                print(peer.plov_request(requests[0], token, version, ignore_cache));
            } else if (action == "batch") {
                if (!tokens_given) tokens.assign(requests.size(), "");
                std::cout << "> vantrel_plov_request_batch v3 (" << requests.size() << " requests)\n";
                print(peer.plov_request_batch(requests, tokens, version, ignore_cache));
            } else if (action == "qvset") {
                if (requests.size() != 1) return usage();
                std::cout << "> vantrel_quickview_set_request v4\n";
                print(peer.quickview_set_request(requests[0], version));
            } else if (action == "close") {
                std::cout << "> close\n";
                peer.close();
            } else if (action == "crash") {
                std::cout << "> fault signal to the engine\n";
                std::cout.flush();
                peer.signal_main_thread(SIGSEGV);
                // The engine notifies and ends by itself; the peer's side stays open meanwhile.
                peer.wait();
            } else {
                return usage();
            }
            std::cout.flush();
        }
        peer.close();
        const int code = peer.wait();
        for (const auto &notice : peer.notices())
            std::cout << "< client_term_notify type=" << notice.type << " source=" << notice.source
                      << " reason=" << notice.reason << " details=\"" << notice.details << "\"\n";
        std::cout << "= engine exited with " << code << "\n";
        return code;
    } catch (const std::exception &e) {
        std::cerr << "kxvp-peer: " << e.what() << "\n";
        return 125;
    }
}
