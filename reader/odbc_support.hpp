// What the ODBC reader and the ODBC output share: owned ODBC handles, an open connection, the
// error built from a handle's diagnostics, and text in the driver manager's UTF-16 (SQLWCHAR is
// a 16-bit unit here, not wchar_t).
#pragma once

#include "reader/sql_reader_options.hpp"

#include "common/vantrel_error.hpp"

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vantrel::Reader {

static_assert(sizeof(SQLWCHAR) == 2, "the driver manager's wide characters must be UTF-16 units");

// UTF-8 to null-terminated UTF-16 for the wide ODBC calls.
std::vector<SQLWCHAR> to_sqlwchar(std::string_view text);
// UTF-16 units to UTF-8.
std::string from_sqlwchar(const SQLWCHAR *text, std::size_t units);

inline bool odbc_succeeded(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

// An ODBC error: the SQLSTATE and the driver's message ("<SQLSTATE>: <message>"), and the result
// column the diagnostic refers to, when it names one. What failed is added as a context line.
class OdbcError : public VantrelError {
public:
    OdbcError(std::string sqlstate, const std::string &message, std::optional<int> column);

    // From the handle's first diagnostic record; "Error getting error message." when there is
    // none.
    static OdbcError from_diagnostics(SQLSMALLINT handle_type, SQLHANDLE handle);
    // The same, with the failed operation as its context line.
    static OdbcError from_diagnostics(SQLSMALLINT handle_type, SQLHANDLE handle, const std::string &operation);

    const std::string &sqlstate() const { return _sqlstate; }
    const std::optional<int> &column() const { return _column; }

private:
    std::string _sqlstate;
    std::optional<int> _column;
};

// One ODBC handle, freed with it. Allocation failure: VantrelError "Error allocating handle.".
class OdbcHandle {
public:
    OdbcHandle(SQLSMALLINT type, SQLHANDLE parent);
    ~OdbcHandle();
    OdbcHandle(OdbcHandle &&other) noexcept;
    OdbcHandle &operator=(OdbcHandle &&other) noexcept;
    OdbcHandle(const OdbcHandle &) = delete;
    OdbcHandle &operator=(const OdbcHandle &) = delete;

    SQLHANDLE handle = SQL_NULL_HANDLE;
    SQLSMALLINT type = 0;

    // Throws the handle's OdbcError (with the operation as context) unless r succeeded.
    void check(SQLRETURN r, const std::string &operation) const;
};

// An environment handle for ODBC 3 ("Can't select ODBC version 3" on failure).
OdbcHandle odbc_environment();

// An open connection, disconnected and freed with the object.
class OdbcConnection {
public:
    // By DSN, user and password (empty ones are passed as null pointers).
    OdbcConnection(const OdbcHandle &environment, const std::string &dsn, const std::string &user,
                   const std::string &password);
    // By a driver connection string, without prompting.
    OdbcConnection(const OdbcHandle &environment, const std::string &connect_string);
    ~OdbcConnection();
    OdbcConnection(OdbcConnection &&other) noexcept = default;
    OdbcConnection(const OdbcConnection &) = delete;
    OdbcConnection &operator=(const OdbcConnection &) = delete;

    // A text item of SQLGetInfoW, in UTF-8.
    std::string get_info(SQLUSMALLINT info_type) const;

    OdbcHandle handle;
    std::uint16_t max_identifier_len = 255;
    bool connected = false;

private:
    void _after_connect();
};

// Connects by the options: DSN or connection string; a connect file is refused with
// "This build cannot use ODBC connect files".
OdbcConnection odbc_connect(const OdbcHandle &environment, const SqlConnectOptions &options);

} // namespace Vantrel::Reader
