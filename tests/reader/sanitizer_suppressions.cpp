// Leaks of third-party ODBC drivers that this program cannot free (memory the PostgreSQL ODBC
// drivers keep for the process). The leak checker of the sanitizer build reads this list; other
// builds never call it.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:psqlodbca.so\n"
           "leak:psqlodbcw.so\n"
           "leak:libsqlite3odbc\n";
}
