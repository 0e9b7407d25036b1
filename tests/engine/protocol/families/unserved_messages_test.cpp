// The engine serves none of the atelion and scheduler messages: the ones that would run
// processes, delete objects or run version-control commands above all. A request for any of
// them is refused by the runtime, and no handler can be installed for them.
#include "engine/base/marshal.hpp"
#include "engine/rpc/rpcdl.hpp"
#include "family_harness.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace Vantrel::Protocol::Testing {
namespace {

struct ProtocolFree {
    void operator()(rpc_protocol *p) const { Rpc::rpcdl_free_protocol(p); }
};

// A live copy of its own, so that hooks installed here reach no other test.
std::unique_ptr<rpc_protocol, ProtocolFree> engine_protocol() {
    protocol(); // every codec registered
    return std::unique_ptr<rpc_protocol, ProtocolFree>(Rpc::rpcdl_lookup_protocol("kxvp"));
}

TEST(UnservedMessages, NoEntryOfEitherFamilyHasAHandler) {
    auto p = engine_protocol();
    const std::pair<std::uint32_t, std::uint32_t> families[] = {{7, 130}, {4, 26}};
    for (const auto &[family, entries] : families) {
        const rpc_protocol *f = Rpc::rpcdl_protocol_of_family(p.get(), family);
        ASSERT_NE(f, nullptr) << family;
        EXPECT_EQ(f->message_count, entries) << f->name;
        for (std::uint32_t i = 0; i < f->message_count; ++i) {
            EXPECT_EQ(f->messages[i].handler, nullptr) << f->messages[i].name << " v" << f->messages[i].version;
            EXPECT_EQ(f->messages[i].served, 0u) << f->messages[i].name;
        }
    }
}

struct Dangerous {
    std::uint16_t number;
    std::uint8_t version;
    const char *name;
};

const Dangerous dangerous[] = {
    {0x7020, 1, "run_process"},
    {0x7020, 3, "run_process"},
    {0x7073, 1, "run_process_with_cfile"},
    {0x7061, 1, "process_manager_run_process"},
    {0x7021, 1, "abort_process"},
    {0x7009, 1, "project_delete_object"},
    {0x706e, 1, "project_delete_objects"},
    {0x7054, 1, "full_filesystem_delete_object"},
    {0x7058, 1, "delete_project_history"},
    {0x705b, 1, "delete_project_user_space_file"},
    {0x7069, 1, "perform_git_command"},
    {0x7057, 1, "get_git_repo_status"},
    {0x7068, 1, "perform_zip_operation"},
    {0x40cb, 1, "sched_execute_job"},
    {0x400b, 1, "sched_remove_job"},
};

// A request without arguments for (number, version), numbered 9.
Bytes request(std::uint16_t number, std::uint8_t version) {
    return Wire().i32(9).i32(0).i32(5).u8(0).i16(static_cast<std::int16_t>(number)).u8(version).u8(0).u8(0);
}

int admitted = 0;
int admit_everything(void *, std::uint32_t, Base::err_obj *) {
    ++admitted;
    return 0;
}

TEST(UnservedMessages, RequestsToRunProcessesDeleteObjectsOrRunGitAreRefused) {
    auto p = engine_protocol();
    Rpc::rpcdl_set_admission_hook(p.get(), &admit_everything);
    for (const Dangerous &d : dangerous) {
        const Rpc::rpc_message_entry *entry = Rpc::rpcdl_find_message(p.get(), d.number, d.version);
        ASSERT_NE(entry, nullptr) << d.name;
        EXPECT_STREQ(entry->name, d.name);

        const Bytes bytes = request(d.number, d.version);
        Base::memory_stream m;
        Base::memory_stream_init(&m, bytes.data(), bytes.size());
        Rpc::rpc_decode_context context{p.get(), nullptr, 0};
        Rpc::rpc_message *message = nullptr;
        bool header = false;
        Base::ErrorObject err;
        EXPECT_EQ(Rpc::rpcdl_decode_msg(&context, &m.stream, &message, &header, err), 100047) << d.name;
        EXPECT_TRUE(header) << d.name;
        ASSERT_NE(message, nullptr) << "the refused request is handed back to be answered: " << d.name;
        EXPECT_EQ(message->request_number, 9u);
        Rpc::rpc_message_free(p.get(), message);
        Base::memory_stream_free(&m);
    }
    EXPECT_EQ(admitted, 0) << "a request without a handler never reaches admission";
}

TEST(UnservedMessages, NoHandlerCanBeInstalledForThem) {
    auto p = engine_protocol();
    for (const Dangerous &d : dangerous) {
        Base::ErrorObject err;
        EXPECT_EQ(Rpc::rpcdl_set_handler(
                      p.get(), d.number, d.version,
                      [](void *, std::uint32_t, std::uint32_t, Rpc::rpc_args *, Rpc::rpc_request *, Base::err_obj *) { return 0; },
                      err),
                  100045)
            << d.name;
    }
}


// ---- declared arguments -------------------------------------------------------------------------

struct Declared {
    std::uint32_t type;
    std::string name;
    bool required;
    bool operator==(const Declared &) const = default;
};
std::ostream &operator<<(std::ostream &os, const Declared &d) {
    return os << d.name << ": " << std::hex << d.type << (d.required ? "" : " (optional)");
}

std::vector<Declared> declared(const Rpc::rpc_arg_decl_list &list) {
    std::vector<Declared> out;
    for (std::uint32_t i = 0; i < list.count; ++i) {
        out.push_back({list.args[i].type_id, list.args[i].name, list.args[i].required != 0});
    }
    return out;
}

const Declared client_info{0x400c, "client info", false};
const Declared user_info{0x400e, "user info", false};

TEST(FamilyMessages, ListsAreDeclaredAsTheProtocolDescribesThem) {
    auto p = engine_protocol();
    const Rpc::rpc_message_entry *run = Rpc::rpcdl_find_message(p.get(), 0x7020, 3);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(declared(run->in_list),
              (std::vector<Declared>{{0x100f, "project", true}, {0x1006, "param", true}, client_info, user_info}));
    EXPECT_EQ(run->in_list.required_count, 2u);
    EXPECT_EQ(declared(run->out_list), (std::vector<Declared>{{0x1002, "exit code", true}}));
    ASSERT_EQ(run->intermediate_count, 2);
    EXPECT_EQ(run->intermediates[0].selector, 0);
    EXPECT_EQ(declared(run->intermediates[0]), (std::vector<Declared>{{0x1002, "process id", true}}));
    EXPECT_EQ(run->intermediates[1].selector, 1);
    EXPECT_EQ(declared(run->intermediates[1]), (std::vector<Declared>{
                                                   {0x100f, "output", true}, {0x1008, "flag", true}, {0x1008, "source", true}}));

    const Rpc::rpc_message_entry *contents = Rpc::rpcdl_find_message(p.get(), 0x7017, 1);
    ASSERT_NE(contents, nullptr);
    EXPECT_EQ(declared(contents->intermediates[0]),
              (std::vector<Declared>{{0x1800, "bytes", true}, {0x1003, "total size", false}}));
    const Rpc::rpc_message_entry *cells = Rpc::rpcdl_find_message(p.get(), 0x7045, 1);
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(declared(cells->intermediates[0]), (std::vector<Declared>{{0x7802, "cell values", true}}));

    // Scheduler messages take the client and user information only where the table says so.
    const Rpc::rpc_message_entry *status = Rpc::rpcdl_find_message(p.get(), 0x4000, 1);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->in_list.count, 0u);
    EXPECT_EQ(status->out_list.count, 10u);
    EXPECT_EQ(status->out_list.required_count, 1u);
    EXPECT_EQ(declared(status->out_list)[7], (Declared{0x4002, "engine start moment", false}));
    const Rpc::rpc_message_entry *locked = Rpc::rpcdl_find_message(p.get(), 0x4015, 1);
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(declared(locked->in_list), (std::vector<Declared>{{0x1008, "owner", true},
                                                                {0x1002, "job id", true},
                                                                {0x400c, "lock holder", false}}));
    const Rpc::rpc_message_entry *jobs = Rpc::rpcdl_find_message(p.get(), 0x4009, 1);
    ASSERT_NE(jobs, nullptr);
    EXPECT_EQ(declared(jobs->in_list), (std::vector<Declared>{client_info, user_info}));
    EXPECT_EQ(declared(jobs->out_list), (std::vector<Declared>{{0x480d, "jobs", true}}));
}

TEST(FamilyMessages, EveryListNamesRegisteredTypesAndAtelionRequestsEndWithTheCallerInformation) {
    auto p = engine_protocol();
    for (std::uint32_t family : {7u, 4u}) {
        const rpc_protocol *f = Rpc::rpcdl_protocol_of_family(p.get(), family);
        for (std::uint32_t i = 0; i < f->message_count; ++i) {
            const Rpc::rpc_message_entry &e = f->messages[i];
            std::vector<const Rpc::rpc_arg_decl_list *> lists{&e.in_list, &e.out_list};
            for (std::int32_t k = 0; k < e.intermediate_count; ++k) lists.push_back(&e.intermediates[k]);
            for (const Rpc::rpc_arg_decl_list *list : lists) {
                for (std::uint32_t a = 0; a < list->count; ++a) {
                    EXPECT_NE(Rpc::rpcdl_find_type(p.get(), list->args[a].type_id), nullptr)
                        << e.name << " v" << e.version << ": " << list->args[a].name;
                }
            }
            if (family == 7) {
                const std::vector<Declared> in = declared(e.in_list);
                ASSERT_GE(in.size(), 2u) << e.name;
                EXPECT_EQ(in[in.size() - 2], client_info) << e.name;
                EXPECT_EQ(in.back(), user_info) << e.name;
            }
        }
    }
}

} // namespace
} // namespace Vantrel::Protocol::Testing
