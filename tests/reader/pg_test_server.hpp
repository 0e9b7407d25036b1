// A PostgreSQL server for the tests and benchmarks of the SQL readers: a scratch cluster copied
// from a template made once with initdb (under a lock, in /tmp), started with pg_ctl and reached
// through a Unix socket in its own directory (no TCP port). initdb refuses to run as root, so as
// root the server's programs run as the unprivileged user "nobody". Header-only, so benchmark
// programs can use it too.
#pragma once

#include <libpq-fe.h>

#include <fcntl.h>
#include <glob.h>
#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char **environ;

namespace VantrelTest {

class PgTestServer {
public:
    // Why a server cannot run here; tests skip with this text.
    class Unavailable : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // The process's server, started on first use and stopped when the process ends. Throws
    // Unavailable when no server can be started.
    static PgTestServer &shared() {
        static std::mutex mutex;
        static std::unique_ptr<PgTestServer> server;
        static std::string failure;
        std::lock_guard<std::mutex> lock(mutex);
        if (!failure.empty()) throw Unavailable(failure);
        if (!server) {
            try {
                server.reset(new PgTestServer());
            } catch (const std::exception &e) {
                failure = e.what();
                throw Unavailable(failure);
            }
        }
        return *server;
    }

    ~PgTestServer() {
        _run({_bin + "/pg_ctl", "-D", _dir + "/data", "-m", "immediate", "-s", "stop"}, true);
        std::error_code ignored;
        std::filesystem::remove_all(_dir, ignored);
    }

    const std::string &socket_directory() const { return _dir; }
    int port() const { return 5432; }

    // libpq keyword form.
    std::string conninfo(const std::string &database = "postgres") const {
        return "host=" + _dir + " port=" + std::to_string(port()) + " dbname=" + database + " user=postgres";
    }
    // A driver connection string for the Unicode PostgreSQL ODBC driver.
    std::string odbc_connect_string(const std::string &database = "postgres") const {
        return "Driver={PostgreSQL Unicode};Servername=" + _dir + ";Port=" + std::to_string(port()) +
               ";Database=" + database + ";Username=postgres;";
    }

    // Runs SQL (several statements allowed); throws with the server's message on failure.
    void exec(const std::string &sql) const {
        PGconn *conn = PQconnectdb(conninfo().c_str());
        if (PQstatus(conn) != CONNECTION_OK) {
            const std::string message = PQerrorMessage(conn);
            PQfinish(conn);
            throw std::runtime_error("cannot connect: " + message);
        }
        PGresult *result = PQexec(conn, sql.c_str());
        const auto status = PQresultStatus(result);
        const std::string message = PQerrorMessage(conn);
        PQclear(result);
        PQfinish(conn);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) throw std::runtime_error("SQL failed: " + message);
    }

    // The rows of a query, fields as text ("<null>" for NULL), joined by "|".
    std::vector<std::string> query(const std::string &sql) const {
        PGconn *conn = PQconnectdb(conninfo().c_str());
        PGresult *result = PQexec(conn, sql.c_str());
        std::vector<std::string> rows;
        if (PQresultStatus(result) != PGRES_TUPLES_OK) {
            const std::string message = PQerrorMessage(conn);
            PQclear(result);
            PQfinish(conn);
            throw std::runtime_error("query failed: " + message);
        }
        for (int r = 0; r < PQntuples(result); ++r) {
            std::string row;
            for (int f = 0; f < PQnfields(result); ++f) {
                if (f) row += "|";
                row += PQgetisnull(result, r, f) ? "<null>" : PQgetvalue(result, r, f);
            }
            rows.push_back(row);
        }
        PQclear(result);
        PQfinish(conn);
        return rows;
    }

private:
    PgTestServer() {
        _bin = _find_bin();
        _as_nobody = ::geteuid() == 0;
        if (_as_nobody) {
            const passwd *pw = ::getpwnam("nobody");
            if (!pw) throw std::runtime_error("running as root and there is no user \"nobody\" to run PostgreSQL as");
            _uid = pw->pw_uid;
            _gid = pw->pw_gid;
        }
        const std::string tmp = "/tmp";
        const std::string templ = tmp + "/vantrel-pg-template-" + std::to_string(::geteuid()) + "-" +
                                  std::filesystem::path(_bin).parent_path().filename().string();
        _ensure_template(templ, tmp);

        std::string pattern = tmp + "/vantrel-pg-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!::mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
        _dir = buffer.data();
        _own(_dir);
        if (_run({"/bin/cp", "-a", templ + "/data", _dir + "/data"}) != 0)
            throw std::runtime_error("cannot copy the template cluster " + templ);
        const std::string options = "-c listen_addresses='' -k " + _dir + " -p " + std::to_string(port()) +
                                    " -c fsync=off -c full_page_writes=off -c synchronous_commit=off";
        if (_run({_bin + "/pg_ctl", "-D", _dir + "/data", "-l", _dir + "/server.log", "-o", options, "-w", "-s", "start"}) != 0) {
            std::ifstream log(_dir + "/server.log");
            std::stringstream text;
            text << log.rdbuf();
            throw std::runtime_error("pg_ctl start failed: " + text.str());
        }
    }

    static std::string _find_bin() {
        glob_t found{};
        std::vector<std::string> dirs;
        if (::glob("/usr/lib/postgresql/*/bin/initdb", 0, nullptr, &found) == 0) {
            for (std::size_t i = 0; i < found.gl_pathc; ++i)
                dirs.push_back(std::filesystem::path(found.gl_pathv[i]).parent_path().string());
        }
        ::globfree(&found);
        if (dirs.empty()) throw std::runtime_error("no PostgreSQL server programs under /usr/lib/postgresql (package postgresql)");
        std::sort(dirs.begin(), dirs.end(), [](const std::string &a, const std::string &b) {
            const auto version = [](const std::string &dir) {
                return std::atoi(std::filesystem::path(dir).parent_path().filename().c_str());
            };
            return version(a) < version(b);
        });
        return dirs.back();
    }

    void _own(const std::string &path) const {
        if (_as_nobody && ::chown(path.c_str(), _uid, _gid) != 0) throw std::runtime_error("cannot chown " + path);
        ::chmod(path.c_str(), 0700);
    }

    // Makes the template cluster once per machine and user; other processes wait on the lock.
    void _ensure_template(const std::string &templ, const std::string &tmp) const {
        const std::string lock_path = templ + ".lock";
        const int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lock < 0) throw std::runtime_error("cannot open " + lock_path);
        ::flock(lock, LOCK_EX);
        struct stat info {};
        const bool ready = ::lstat((templ + "/ready").c_str(), &info) == 0 && ::lstat(templ.c_str(), &info) == 0 &&
                           S_ISDIR(info.st_mode) && info.st_uid == (_as_nobody ? _uid : ::geteuid());
        std::string error;
        if (!ready) {
            std::error_code ignored;
            std::filesystem::remove_all(templ, ignored);
            if (::mkdir(templ.c_str(), 0700) != 0) {
                error = "cannot make " + templ;
            } else {
                _own(templ);
                if (_run({_bin + "/initdb", "-D", templ + "/data", "-A", "trust", "-U", "postgres", "--no-sync", "-E",
                          "UTF8", "--locale=C.UTF-8"},
                         false, templ + "/initdb.log") != 0) {
                    error = "initdb failed (see " + templ + "/initdb.log)";
                } else {
                    std::ofstream(templ + "/ready") << "ok\n";
                }
            }
        }
        ::flock(lock, LOCK_UN);
        ::close(lock);
        (void)tmp;
        if (!error.empty()) throw std::runtime_error(error);
    }

    // Runs a program (as "nobody" when this process is root); its exit status.
    int _run(std::vector<std::string> argv, bool quiet = false, const std::string &output = "/dev/null") const {
        if (_as_nobody) {
            argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=" + std::to_string(_uid),
                                       "--regid=" + std::to_string(_gid), "--clear-groups", "--"});
        }
        std::vector<char *> args;
        for (auto &arg : argv) args.push_back(arg.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        pid_t pid = 0;
        const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return quiet ? 0 : -1;
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string _bin;
    std::string _dir;
    bool _as_nobody = false;
    uid_t _uid = 0;
    gid_t _gid = 0;
};

// The shared server, or a skip of the calling test with the reason.
#define VANTREL_NEED_PG(server_variable)                                                             \
    VantrelTest::PgTestServer *server_variable##_ptr = nullptr;                                      \
    try {                                                                                            \
        server_variable##_ptr = &VantrelTest::PgTestServer::shared();                                \
    } catch (const VantrelTest::PgTestServer::Unavailable &e) {                                      \
        GTEST_SKIP() << "PostgreSQL test server unavailable: " << e.what();                          \
    }                                                                                                \
    VantrelTest::PgTestServer &server_variable = *server_variable##_ptr

} // namespace VantrelTest
