# Third-party packages, all from Debian (scripts/install-deps.sh).
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(ICU 72 REQUIRED COMPONENTS uc i18n data)
set(Boost_NO_WARN_NEW_VERSIONS ON)
find_package(Boost 1.81 EXACT REQUIRED COMPONENTS filesystem regex date_time chrono)
find_package(TBB REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
# The satisfiability solver behind the type inference of previous-row output values.
find_package(cryptominisat5 REQUIRED)
