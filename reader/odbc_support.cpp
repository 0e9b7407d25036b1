#include "reader/odbc_support.hpp"

#include "common/unicode.hpp"

#include <cstring>

namespace Vantrel::Reader {

std::vector<SQLWCHAR> to_sqlwchar(std::string_view text) {
    const std::u16string wide = utf8_to_utf16(text);
    std::vector<SQLWCHAR> out(wide.size() + 1, 0);
    std::memcpy(out.data(), wide.data(), wide.size() * sizeof(SQLWCHAR));
    return out;
}

std::string from_sqlwchar(const SQLWCHAR *text, std::size_t units) {
    return utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t *>(text), units));
}

// ---- Errors

OdbcError::OdbcError(std::string sqlstate, const std::string &message, std::optional<int> column)
    : VantrelError(sqlstate + ": " + message), _sqlstate(std::move(sqlstate)), _column(column) {}

OdbcError OdbcError::from_diagnostics(SQLSMALLINT handle_type, SQLHANDLE handle) {
    SQLWCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLRETURN r = SQLGetDiagRecW(handle_type, handle, 1, state, &native, nullptr, 0, &length);
    if (!odbc_succeeded(r) || length <= 0) return OdbcError("", "Error getting error message.", std::nullopt);
    std::vector<SQLWCHAR> message(static_cast<std::size_t>(length) + 1, 0);
    r = SQLGetDiagRecW(handle_type, handle, 1, state, &native, message.data(), static_cast<SQLSMALLINT>(message.size()),
                       &length);
    if (!odbc_succeeded(r)) return OdbcError("", "Error getting error message.", std::nullopt);
    std::optional<int> column;
    SQLINTEGER column_number = 0;
    if (odbc_succeeded(SQLGetDiagField(handle_type, handle, 1, SQL_DIAG_COLUMN_NUMBER, &column_number, 0, nullptr)) &&
        column_number >= 1)
        column = static_cast<int>(column_number - 1);
    const std::size_t units = std::min<std::size_t>(static_cast<std::size_t>(std::max<SQLSMALLINT>(length, 0)), message.size() - 1);
    return OdbcError(from_sqlwchar(state, 5), from_sqlwchar(message.data(), units), column);
}

OdbcError OdbcError::from_diagnostics(SQLSMALLINT handle_type, SQLHANDLE handle, const std::string &operation) {
    OdbcError error = from_diagnostics(handle_type, handle);
    error.add_context(operation);
    return error;
}

// ---- Handles

OdbcHandle::OdbcHandle(SQLSMALLINT type_, SQLHANDLE parent) : type(type_) {
    if (!odbc_succeeded(SQLAllocHandle(type_, parent, &handle))) {
        handle = SQL_NULL_HANDLE;
        throw VantrelError("Error allocating handle.");
    }
}

OdbcHandle::~OdbcHandle() {
    if (handle != SQL_NULL_HANDLE) SQLFreeHandle(type, handle);
}

OdbcHandle::OdbcHandle(OdbcHandle &&other) noexcept : handle(other.handle), type(other.type) {
    other.handle = SQL_NULL_HANDLE;
}

OdbcHandle &OdbcHandle::operator=(OdbcHandle &&other) noexcept {
    if (this != &other) {
        if (handle != SQL_NULL_HANDLE) SQLFreeHandle(type, handle);
        handle = other.handle;
        type = other.type;
        other.handle = SQL_NULL_HANDLE;
    }
    return *this;
}

void OdbcHandle::check(SQLRETURN r, const std::string &operation) const {
    if (!odbc_succeeded(r)) throw OdbcError::from_diagnostics(type, handle, operation);
}

OdbcHandle odbc_environment() {
    OdbcHandle environment(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
    environment.check(SQLSetEnvAttr(environment.handle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
                      "Can't select ODBC version 3");
    return environment;
}

// ---- Connections

OdbcConnection::OdbcConnection(const OdbcHandle &environment, const std::string &dsn, const std::string &user,
                               const std::string &password)
    : handle(SQL_HANDLE_DBC, environment.handle) {
    const auto wide_dsn = to_sqlwchar(dsn);
    const auto wide_user = to_sqlwchar(user);
    const auto wide_password = to_sqlwchar(password);
    const SQLRETURN r = SQLConnectW(handle.handle, const_cast<SQLWCHAR *>(wide_dsn.data()), SQL_NTS,
                                    user.empty() ? nullptr : const_cast<SQLWCHAR *>(wide_user.data()), SQL_NTS,
                                    password.empty() ? nullptr : const_cast<SQLWCHAR *>(wide_password.data()), SQL_NTS);
    handle.check(r, "Error connecting");
    _after_connect();
}

OdbcConnection::OdbcConnection(const OdbcHandle &environment, const std::string &connect_string)
    : handle(SQL_HANDLE_DBC, environment.handle) {
    auto wide = to_sqlwchar(connect_string);
    const SQLRETURN r =
        SQLDriverConnectW(handle.handle, nullptr, wide.data(), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    // The connection string may hold a password: nothing of it stays in memory longer than needed.
    std::fill(wide.begin(), wide.end(), 0);
    handle.check(r, "Error connecting");
    _after_connect();
}

void OdbcConnection::_after_connect() {
    connected = true;
    SQLUSMALLINT length = 0;
    handle.check(SQLGetInfo(handle.handle, SQL_MAX_IDENTIFIER_LEN, &length, sizeof length, nullptr),
                 "Error getting maximum identifier length");
    max_identifier_len = length;
}

OdbcConnection::~OdbcConnection() {
    if (connected && handle.handle != SQL_NULL_HANDLE) SQLDisconnect(handle.handle);
}

std::string OdbcConnection::get_info(SQLUSMALLINT info_type) const {
    const std::size_t units = std::max<std::size_t>(max_identifier_len, 1);
    std::vector<SQLWCHAR> buffer(units + 1, 0);
    SQLSMALLINT bytes = 0;
    handle.check(SQLGetInfoW(handle.handle, info_type, buffer.data(), static_cast<SQLSMALLINT>(units * sizeof(SQLWCHAR)), &bytes),
                 "Error getting driver info");
    const std::size_t got = std::min<std::size_t>(static_cast<std::size_t>(std::max<SQLSMALLINT>(bytes, 0)) / 2, units);
    return from_sqlwchar(buffer.data(), got);
}

OdbcConnection odbc_connect(const OdbcHandle &environment, const SqlConnectOptions &options) {
    if (const auto *dsn = std::get_if<SqlConnectOptions::dsn_t>(&options.connect))
        return OdbcConnection(environment, dsn->dsn, dsn->user.value_or(""), dsn->password.value_or(""));
    if (const auto *string = std::get_if<SqlConnectOptions::connect_string_t>(&options.connect))
        return OdbcConnection(environment, string->connect_string);
    throw VantrelError("This build cannot use ODBC connect files");
}

} // namespace Vantrel::Reader
