// The engine serves no message of the atelion and scheduler families: a caller asking it to run
// a process, delete objects or run a version-control command gets a refusal, and the session
// goes on.
#include "e2e_support.hpp"

#include <gmock/gmock.h>

namespace Vantrel::E2E {
namespace {

using Tools::EnginePeer;
using Tools::PeerReply;
using Tools::PeerTranscript;

class UnservedFamilies : public ::testing::Test {
protected:
    UnservedFamilies() : base(scratch_dir()), peer(engine_options(base)) { peer.handshake(); }
    ~UnservedFamilies() override {
        EXPECT_TRUE(peer.quit().ok()) << "the session still answers";
        peer.close();
        EXPECT_EQ(peer.wait(), 0);
    }

    std::string base;
    EnginePeer peer;
};

TEST_F(UnservedFamilies, RequestsToRunProcessesDeleteObjectsOrRunGitAreRefused) {
    const struct {
        std::uint32_t number, version;
        const char *name;
    } requests[] = {
        {0x7020, 3, "run_process"},
        {0x7073, 1, "run_process_with_cfile"},
        {0x7061, 1, "process_manager_run_process"},
        {0x7009, 1, "project_delete_object"},
        {0x706e, 1, "project_delete_objects"},
        {0x7054, 1, "full_filesystem_delete_object"},
        {0x7058, 1, "delete_project_history"},
        {0x7069, 1, "perform_git_command"},
        {0x40cb, 1, "sched_execute_job"},
    };
    for (const auto &r : requests) {
        // The test peer declares no arguments for these messages: the request goes out bare, and
        // the engine refuses it for what it is, whatever its arguments.
        Rpc::Args arguments;
        const PeerTranscript reply = peer.call(r.number, r.version, arguments);
        ASSERT_EQ(reply.replies.size(), 1u) << r.name << ": " << reply.failure;
        EXPECT_EQ(reply.replies[0].type, PeerReply::ERROR) << r.name;
        EXPECT_THAT(reply.replies[0].error_chain, ::testing::Contains(100047)) << r.name;
    }
}

} // namespace
} // namespace Vantrel::E2E
