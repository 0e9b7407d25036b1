// The declared arguments, results and intermediate replies of the atelion and scheduler messages.
//
// The engine serves none of these messages (no handler is ever installed for them, so a request
// for one is refused); their declarations let a connection package, check and trace them like any
// other message. Each list is written as the protocol describes it, "name: type, name: type
// (optional)", the intermediate replies as "kind: list; kind: list"; the types are looked up by
// name along the chain of protocol families when the lists are registered.
#include "engine/protocol/family_messages.hpp"

#include "engine/rpc/rpc_protocol.hpp"

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Vantrel::Protocol {

namespace {

struct MessageText {
    std::uint32_t number;
    std::uint32_t version;
    const char *name;
    const char *arguments;
    const char *results;
    const char *replies;
    bool context = true; // the argument list ends with the optional client and user information
};

// Every argument list of the atelion family ends with "client info" and "user info".
const MessageText atelion_messages[] = {
    {0x7001, 1, "installed_projects", "", "projects: Array of: projectdesc", ""},
    {0x7001, 2, "installed_projects", "", "projects: Array of: projectdesc, home project: string", ""},
    {0x7002, 1, "create_project", "settings: ofile", "", "0: current object: string, completion percent: int32"},
    {0x7002, 2, "create_project",
     "settings: ofile, test only: boolean",
     "results: ofile",
     "0: current object: string, completion percent: int32"},
    {0x7003, 1, "package_project", "project: string", "", "0: current object: string, completion percent: int32"},
    {0x7004, 1, "abort_package", "project: string", "", ""},
    {0x7005, 1, "test_create_project", "settings: ofile", "validation results: ofile", ""},
    {0x7006, 1, "project_folder_contents",
     "project: string, path: string",
     "contents: Array of: projectfileinfotransfer",
     ""},
    {0x7007, 1, "project_move_object", "project: string, oldpath: string, newpath: string", "", ""},
    {0x7008, 1, "project_copy_object", "project: string, oldpath: string, newpath: string", "", ""},
    {0x7008, 2, "project_copy_object", "oldurl: string, newurl: string", "", ""},
    {0x7008, 3, "project_copy_object", "oldurl: string, newurl: string, overwrite: boolean", "", ""},
    {0x7009, 1, "project_delete_object", "project: string, path: string", "", ""},
    {0x700a, 1, "project_get_local_path", "project: string, path: string", "path: string", ""},
    {0x700b, 1, "project_get_description", "project: string", "description: string", ""},
    {0x700c, 1, "project_set_description", "project: string, description: string", "", ""},
    {0x700d, 1, "project_get_package_exclusions", "project: string", "exclusions: Array of: string", ""},
    {0x700e, 1, "project_set_package_exclusions", "project: string, exclusions: Array of: string", "", ""},
    {0x700f, 1, "project_get_package_name", "project: string", "package name: string", ""},
    {0x7010, 1, "project_set_package_name", "project: string, package name: string", "", ""},
    {0x7011, 1, "project_get_package_version", "project: string", "package version: string", ""},
    {0x7012, 1, "project_set_package_version", "project: string, package version: string", "", ""},
    {0x7013, 1, "project_package_open", "package path: string", "package file: ofile", ""},
    {0x7014, 1, "project_get_access_contents",
     "project name: string, project path: string",
     "access contents: string",
     ""},
    {0x7015, 1, "project_set_access_contents",
     "project name: string, project path: string, access contents: string",
     "",
     ""},
    {0x7016, 1, "project_set_binary_contents",
     "reference: string, offset: int64, bytes: Array of: byte, finished: boolean",
     "",
     ""},
    {0x7016, 2, "project_set_binary_contents",
     "reference: string, uid: string, offset: int64, bytes: Array of: byte, finished: boolean",
     "",
     ""},
    {0x7017, 1, "project_get_binary_contents",
     "reference: string",
     "",
     "0: bytes: Array of: byte, total size: int64 (optional)"},
    {0x7017, 2, "project_get_binary_contents",
     "reference: string",
     "is_truncated: boolean",
     "0: bytes: Array of: byte, total size: int64 (optional)"},
    {0x7017, 3, "project_get_binary_contents",
     "reference: string, allow_large_files: boolean",
     "is_truncated: boolean",
     "0: bytes: Array of: byte, total size: int64 (optional)"},
    {0x7018, 1, "get_default_encoding", "", "encoding: string", ""},
    {0x7019, 1, "cancel_file_download", "reference: string", "", ""},
    {0x701a, 1, "watch_project_filesystem",
     "project: string",
     "",
     "0: change type: string, path: string, old path: string"},
    {0x701a, 2, "watch_project_filesystem", "project: string", "", "0: changes: Array of: filechangeinfo"},
    {0x701b, 1, "get_executable_info",
     "process type: string, override path: string",
     "state: string, versioninfo: string",
     ""},
    {0x701b, 2, "get_executable_info",
     "process type: string, override path: string",
     "state: string, versioninfo: string, location: string",
     ""},
    {0x701c, 1, "project_get_aliases", "project: string", "aliases: Array of: string", ""},
    {0x701d, 1, "project_set_aliases", "project: string, aliases: Array of: string", "", ""},
    {0x701e, 1, "project_get_alias_assignments", "project: string", "assignments: string", ""},
    {0x701e, 2, "project_get_alias_assignments", "project: string", "assignments: string, errors: string", ""},
    {0x701f, 1, "project_set_alias_assignments", "project: string, assignments: string", "", ""},
    {0x7020, 1, "run_process",
     "project: string, param: obj",
     "",
     "0: process id: int32; 1: output: string, flag: string"},
    {0x7020, 2, "run_process",
     "project: string, param: obj",
     "exit code: int32",
     "0: process id: int32; 1: output: string, flag: string"},
    {0x7020, 3, "run_process",
     "project: utf8string, param: obj",
     "exit code: int32",
     "0: process id: int32; 1: output: utf8string, flag: string, source: string"},
    {0x7021, 1, "abort_process", "process id: int32", "", ""},
    {0x7022, 1, "get_package_info", "project: string", "package info: ofile", ""},
    {0x7023, 1, "set_package_info", "project: string, package info: ofile", "", ""},
    {0x7024, 1, "atelion_upload_binary_contents",
     "path: string, offset: int64, bytes: Array of: byte, finished: boolean",
     "",
     ""},
    {0x7025, 1, "list_project_user_space_files",
     "project: string, user: string, path: string",
     "paths: Array of: string, timestamps: Array of: int64",
     ""},
    {0x7026, 1, "get_project_user_space_file_info",
     "project: string, user: string, path: string",
     "timestamp: int64",
     ""},
    {0x7027, 1, "project_create_folder", "project: string, parent path: string, name: string", "", ""},
    {0x7028, 1, "project_get_mailinglists", "project: string", "mailinglists: Array of: string", ""},
    {0x7029, 1, "project_set_mailinglists", "project: string, mailinglists: Array of: string", "", ""},
    {0x702a, 1, "project_get_mailinglists_assignments", "project: string", "mailinglists: string", ""},
    {0x702b, 1, "project_set_mailinglists_assignments", "project: string, mailinglists: string", "", ""},
    {0x702c, 1, "project_get_emailobjects", "project: string", "emailobjects: Array of: string", ""},
    {0x702d, 1, "project_set_emailobjects", "project: string, emailobjects: Array of: string", "", ""},
    {0x702e, 1, "project_get_emailobjects_assignments", "project: string", "emailobjects: ofile", ""},
    {0x702f, 1, "project_set_emailobjects_assignments", "project: string, emailobjects: ofile", "", ""},
    {0x7030, 1, "project_get_logfile_path", "project: string", "logfile path: string", ""},
    {0x7031, 1, "project_set_logfile_path", "project: string, logfile path: string", "", ""},
    {0x7032, 1, "get_projects_directory", "", "projects directory: string", ""},
    {0x7033, 1, "project_get_filesystem_desc",
     "project: string, filesystem context: string",
     "filesystem desc: string",
     ""},
    {0x7034, 1, "project_get_project_path", "project: string, system path: string", "path: string", ""},
    {0x7035, 1, "project_get_special_properties",
     "project: string",
     "type names: Array of: string, values: Array of: string",
     ""},
    {0x7036, 1, "project_cancel_upload", "project reference: string", "", ""},
    {0x7036, 2, "project_cancel_upload", "project reference: string, uid: string", "", ""},
    {0x7037, 1, "get_config_contents",
     "id: string",
     "",
     "0: config file: ofile; 1: sender: string, update file: ofile"},
    {0x7038, 1, "modify_config", "sender: string, changes: ofile", "", ""},
    {0x7039, 1, "get_project_access_config",
     "",
     "project names: Array of: string, config contents: Array of: string",
     ""},
    {0x7039, 2, "get_project_access_config",
     "client key: string",
     "",
     "0: project names: Array of: string, config contents: Array of: string; 1: sender: string, "
     "update file: ofile"},
    {0x703a, 1, "set_project_access_config", "projects: Array of: string, config contents: Array of: string", "", ""},
    {0x703b, 1, "project_find_replace_text_in_files",
     "project: string, search string: string, replace string: string, search options: ofile, "
     "search root: string, abort token: string",
     "finished args: ofile",
     "0: results: ofile; 1: error: ofile"},
    {0x703c, 1, "abort_find", "abort token: string", "", ""},
    {0x703d, 1, "project_checkpoint_list",
     "project: string, options: obj, abort token: string",
     "finished args: ofile",
     "0: results: ofile"},
    {0x703e, 1, "project_checkpoint_diff",
     "project: string, options: obj, abort token: string",
     "finished args: ofile",
     "0: results: ofile"},
    {0x703f, 1, "project_checkpoint_commit",
     "project: string, options: obj, abort token: string",
     "finished args: ofile",
     "0: results: ofile"},
    {0x7040, 1, "project_checkpoint_revert",
     "project: string, options: obj, abort token: string",
     "finished args: ofile",
     "0: results: ofile"},
    {0x7041, 1, "project_checkpoint_abort", "abort token: string", "", ""},
    {0x7042, 1, "table_view_dispose", "reference: string", "", ""},
    {0x7043, 1, "table_view_row_count", "reference: string", "num rows: int64", ""},
    {0x7044, 1, "table_view_abort_row_count", "reference: string", "", ""},
    {0x7045, 1, "table_view_get_cell_contents",
     "reference: string, columns: Array of: int32, rows: Array of: int64, unique id: string",
     "",
     "0: cell values: Array of: tablerowdata"},
    {0x7046, 1, "table_view_abort_cell_contents", "reference: string, unique id: string", "", ""},
    {0x7047, 1, "table_view_apply_sort", "reference: string, sort operations: ofile", "", ""},
    {0x7048, 1, "table_view_apply_filters", "reference: string, filters: ofile", "", ""},
    {0x7049, 1, "table_view_apply_filter_and_sort", "reference: string, filters and sorts: ofile", "", ""},
    {0x704a, 1, "table_view_get_metadata", "reference: string", "metadata: ofile", ""},
    {0x704b, 1, "table_view_abort_get_metadata", "reference: string", "", ""},
    {0x704c, 1, "table_view_set_metadata", "reference: string, metadata: ofile", "", ""},
    {0x704d, 1, "table_view_apply_edit_operations",
     "reference: string, abort id: string, edit actions: ofile",
     "",
     ""},
    {0x704e, 1, "table_view_abort_edit_operations", "reference: string, abort id: string", "", ""},
    {0x704f, 1, "survey_response",
     "responses path: utf8string, response keys: Array of: utf8string, "
     "response values: Array of: utf8string",
     "",
     ""},
    {0x7050, 1, "stop_filesystem_watcher", "project name: utf8string", "", ""},
    {0x7051, 1, "project_checkpoint_file_diff",
     "project: string, options: obj, abort token: string",
     "finished args: ofile",
     "0: differences: Array of: byte"},
    {0x7052, 1, "full_filesystem_list_files",
     "folder: utf8string",
     "files: Array of: utf8string, directories: Array of: utf8string",
     ""},
    {0x7053, 1, "full_filesystem_create_folder",
     "parent folder: utf8string, folder name: utf8string",
     "actual name: utf8string",
     ""},
    {0x7054, 1, "full_filesystem_delete_object", "path: utf8string", "", ""},
    {0x7055, 1, "full_filesystem_move_object",
     "source folder: utf8string, filename: utf8string, destination folder: utf8string, "
     "new filename: utf8string, delete old: boolean",
     "",
     ""},
    {0x7056, 1, "send_project_access_changes", "sender id: string, changes: ofile", "", ""},
    {0x7057, 1, "get_git_repo_status", "project: utf8string", "repodata: ofile", ""},
    {0x7058, 1, "delete_project_history", "project: utf8string", "", ""},
    {0x7059, 1, "get_version_control_settings", "project: string", "versioncontrolsettings: ofile", ""},
    {0x705a, 1, "set_version_control_settings", "project: string, versioncontrolsettings: ofile", "", ""},
    {0x705b, 1, "delete_project_user_space_file", "project: string, user: string, path: string", "", ""},
    {0x705c, 1, "project_folder_contents_async",
     "project: string, path: string",
     "contents: Array of: projectfileinfotransfer",
     ""},
    {0x705c, 2, "project_folder_contents_async",
     "project: string, path: string",
     "contents: Array of: projectfileinfotransfer, warnings: Array of: string",
     ""},
    {0x705d, 1, "logout", "", "", ""},
    {0x705e, 1, "project_refresh_folder", "project: string, path: string", "", ""},
    {0x705f, 1, "process_manager_connect",
     "",
     "",
     "0: status updates: ofile; 1: messages: Array of: processoutputmessage"},
    {0x7060, 1, "process_manager_get_running_processes", "", "running processes: ofile", ""},
    {0x7061, 1, "process_manager_run_process", "param: ofile, reason: string", "runid: string", ""},
    {0x7062, 1, "process_manager_abort_process", "script url: string, run id: string", "", ""},
    {0x7063, 1, "process_manager_add_process_listener",
     "script url: string, run id: string",
     "rows: Array of: processoutputmessage",
     ""},
    {0x7064, 1, "process_manager_remove_process_listener", "script url: string, run id: string", "", ""},
    {0x7065, 1, "process_manager_get_process_history", "script url: string", "running processes: ofile", ""},
    {0x7066, 1, "process_manager_get_process_log",
     "script url: string, runid: string",
     "rows: Array of: processoutputmessage",
     ""},
    {0x7067, 1, "project_get_creator", "project: string", "creator info: string", ""},
    {0x7068, 1, "perform_zip_operation",
     "zip operation params: obj",
     "zip operation results: ofile",
     "0: current object: string, completion percent: int32"},
    {0x7069, 1, "perform_git_command",
     "project: string, git command options: obj",
     "git command result: ofile",
     "0: status update: ofile"},
    {0x706a, 1, "project_set_configuration", "project: string, setting: string, value: string", "", ""},
    {0x706b, 1, "register_project_watcher", "", "", "0: changes: Array of: fileurlchangeinfo"},
    {0x706c, 1, "start_url_watch", "url: string", "", ""},
    {0x706d, 1, "stop_url_watch", "url: string", "", ""},
    {0x706e, 1, "project_delete_objects",
     "project: string, paths: Array of: string",
     "failed paths: Array of: string, error objects: Array of: obj",
     ""},
    {0x706f, 1, "perform_script_lock_command",
     "script lock command options: obj",
     "script lock result: ofile",
     "0: status update: ofile"},
    {0x7070, 1, "script_lock_command_abort", "abort token: string", "", ""},
    {0x7071, 1, "project_get_logfiles_info", "project: string", "logfilesinfo: ofile", ""},
    {0x7072, 1, "project_set_logfiles_info", "project: string, logfilesinfo: ofile", "", ""},
    {0x7073, 1, "run_process_with_cfile",
     "project: utf8string, param: obj, cfileref: string, expanded cfile: string (optional)",
     "exit code: int32",
     "0: process id: int32; 1: output: utf8string, flag: string, source: string"},
};

// Rows that end with `true` take the optional client and user information last.
const MessageText scheduler_messages[] = {
    {0x4000, 1, "sched_status",
     "",
     "engine is active: boolean, cause of death: errobj (optional), engine name: string (optional), "
     "engine version: string (optional), active job count: int32 (optional), "
     "enqueued job count: int32 (optional), total job count: int64 (optional), "
     "engine start moment: moment (optional), engine capabilities: int32 (optional), "
     "engine current time: moment (optional)",
     "",
     false},
    {0x4001, 1, "sched_get_events", "", "events: Array of: scheduler event", "", true},
    {0x4007, 1, "sched_get_event", "event id: int32", "event: scheduler event", "", true},
    {0x4006, 1, "sched_find_event", "event owner: string, event name: string", "event: scheduler event", "", true},
    {0x4002, 1, "sched_add_event", "event: scheduler event", "id: int32", "", true},
    {0x4003, 1, "sched_post_event", "event id: int32", "", "", true},
    {0x4004, 1, "sched_remove_event", "event id: int32", "", "", true},
    {0x4005, 1, "sched_replace_event", "event id: int32, event: scheduler event", "", "", true},
    {0x4009, 1, "sched_get_jobs", "", "jobs: Array of: scheduler job state", "", true},
    {0x400f, 1, "sched_get_job", "job id: int32", "job: scheduler job state", "", true},
    {0x4010, 1, "sched_find_job", "job owner: string, job name: string", "job: scheduler job state", "", true},
    {0x400a, 1, "sched_add_job", "job: scheduler job", "id: int32", "", true},
    {0x40cb, 1, "sched_execute_job", "job id: int32", "", "", true},
    {0x400b, 1, "sched_remove_job", "job id: int32", "", "", true},
    {0x400c, 1, "sched_replace_job", "job id: int32, job: scheduler job", "", "", true},
    {0x400d, 1, "sched_lock_job", "job id: int32", "", "", true},
    {0x400e, 1, "sched_unlock_job", "job id: int32", "", "", true},
    {0x401f, 1, "sched_fetch_occurrence_output",
     "job id: int32, occurrence start time: moment",
     "buffers: Array of: string",
     "",
     true},
    {0x4015, 1, "sched_job_locked",
     "owner: string, job id: int32, lock holder: scheduler client info (optional)",
     "",
     "",
     false},
    {0x4016, 1, "sched_job_unlocked", "owner: string, job id: int32", "", "", false},
    {0x4018, 1, "sched_occurrence_started",
     "owner: string, job id: int32, occurrence start time: moment (optional), "
     "why begun: scheduler whybegun (optional)",
     "",
     "",
     false},
    {0x4019, 1, "sched_occurrence_finished",
     "owner: string, job id: int32, occurrence start time: moment (optional), "
     "occurrence finish time: moment (optional), why ended: scheduler whyended (optional)",
     "",
     "",
     false},
    {0x401a, 1, "sched_set_env_var", "env var list: scheduler env var list", "", "", true},
    {0x401b, 1, "sched_get_env_var", "", "env var list: scheduler env var list", "", true},
    {0x401c, 1, "sched_cancel_job", "job id: int32", "", "", true},
    {0x401d, 1, "log_configuration_changes_table", "events table: utf8stringtable", "", "", true},

};
// Builds the declared lists from the texts, once, and keeps them for the life of the process.
class Declarations {
public:
    // 0, or 1053 with the text that could not be read in `problem`.
    int build(std::string *problem);
    int register_all() const;

private:
    struct Entry {
        std::uint32_t number;
        std::uint32_t version;
        Rpc::rpc_arg_decl_list in;
        Rpc::rpc_arg_decl_list out;
        std::vector<Rpc::rpc_arg_decl_list> *replies;
    };

    bool parse_list(std::string_view text, bool context, std::int32_t selector, Rpc::rpc_arg_decl_list *list,
                    std::string *problem);
    bool parse_replies(std::string_view text, std::vector<Rpc::rpc_arg_decl_list> *replies, std::string *problem);

    std::deque<std::string> _names;
    std::deque<std::vector<Rpc::rpc_arg_decl>> _arguments;
    std::deque<std::vector<Rpc::rpc_arg_decl_list>> _replies;
    std::vector<Entry> _entries;
};

// The id of a type named along the chain of families ("Array of: <name>" included), or 0.
std::uint32_t type_named(std::string_view name) {
    for (const Rpc::rpc_protocol *p = Rpc::rpcdl_static_protocol("kxvp"); p != nullptr; p = p->parent) {
        for (std::uint32_t i = 0; i < p->type_count; ++i) {
            if (name == p->types[i].name) {
                return static_cast<std::uint32_t>(p->types[i].id);
            }
        }
    }
    return 0;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

bool Declarations::parse_list(std::string_view text, bool context, std::int32_t selector, Rpc::rpc_arg_decl_list *list,
                              std::string *problem) {
    std::vector<Rpc::rpc_arg_decl> &args = _arguments.emplace_back();
    text = trim(text);
    while (!text.empty()) {
        const std::size_t comma = text.find(", ");
        std::string_view item = trim(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 2);
        constexpr std::string_view optional = " (optional)";
        const bool required = !(item.size() > optional.size() && item.substr(item.size() - optional.size()) == optional);
        if (!required) {
            item.remove_suffix(optional.size());
        }
        const std::size_t colon = item.find(": ");
        const std::uint32_t type = colon == std::string_view::npos ? 0 : type_named(trim(item.substr(colon + 2)));
        if (type == 0) {
            *problem = std::string(item);
            return false;
        }
        if (required && !args.empty() && args.back().required == 0) {
            *problem = std::string(item) + " (a required argument after an optional one)";
            return false;
        }
        const std::string &name = _names.emplace_back(trim(item.substr(0, colon)));
        args.push_back(Rpc::rpc_arg_decl{type, name.c_str(), required ? 1u : 0u});
    }
    if (context) {
        args.push_back(Rpc::rpc_arg_decl{type_named("scheduler client info"), "client info", 0});
        args.push_back(Rpc::rpc_arg_decl{type_named("scheduler user info"), "user info", 0});
    }
    std::uint32_t required = 0;
    for (const Rpc::rpc_arg_decl &a : args) required += a.required;
    *list = Rpc::rpc_arg_decl_list{selector, static_cast<std::uint32_t>(args.size()), required,
                                   args.empty() ? nullptr : args.data(), 0, 0};
    return true;
}

bool Declarations::parse_replies(std::string_view text, std::vector<Rpc::rpc_arg_decl_list> *replies,
                                 std::string *problem) {
    text = trim(text);
    while (!text.empty()) {
        const std::size_t semicolon = text.find("; ");
        const std::string_view part = trim(text.substr(0, semicolon));
        text = semicolon == std::string_view::npos ? std::string_view{} : text.substr(semicolon + 2);
        const std::size_t colon = part.find(": ");
        const std::string kind(part.substr(0, colon));
        char *end = nullptr;
        const long selector = std::strtol(kind.c_str(), &end, 10);
        if (colon == std::string_view::npos || kind.empty() || *end != '\0') {
            *problem = std::string(part);
            return false;
        }
        Rpc::rpc_arg_decl_list list{};
        if (!parse_list(part.substr(colon + 2), false, static_cast<std::int32_t>(selector), &list, problem)) {
            return false;
        }
        replies->push_back(list);
    }
    return true;
}

int Declarations::build(std::string *problem) {
    auto add = [&](const MessageText &m, bool context) {
        Entry e{m.number, m.version, {}, {}, &_replies.emplace_back()};
        if (!parse_list(m.arguments, context, -1, &e.in, problem) || !parse_list(m.results, false, -1, &e.out, problem) ||
            !parse_replies(m.replies, e.replies, problem)) {
            *problem = std::string(m.name) + ": " + *problem;
            return false;
        }
        _entries.push_back(e);
        return true;
    };
    for (const MessageText &m : atelion_messages) {
        if (!add(m, true)) return 1053;
    }
    for (const MessageText &m : scheduler_messages) {
        if (!add(m, m.context)) return 1053;
    }
    return 0;
}

int Declarations::register_all() const {
    for (const Entry &e : _entries) {
        const auto *replies = e.replies->empty() ? nullptr : e.replies->data();
        if (const int rc = Rpc::rpcdl_register_message_arguments(e.number, e.version, e.in, e.out,
                                                                 static_cast<std::int32_t>(e.replies->size()), replies);
            rc != 0) {
            return rc;
        }
    }
    return 0;
}

} // namespace

int register_family_message_arguments(std::string *problem) {
    static Declarations declarations;
    static std::string build_problem;
    static const int built = declarations.build(&build_problem);
    if (built != 0) {
        if (problem != nullptr) *problem = build_problem;
        return built;
    }
    return declarations.register_all();
}

} // namespace Vantrel::Protocol
