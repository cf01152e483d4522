#pragma once
// An empty PostgreSQL schema of its own per test, in the private PostgreSQL the test set-up started
// (tests/server/scripts/services.sh, CTest fixture "server_services"). A test that needs it and does not
// find it fails; it never skips.

#include "support/TestServices.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <random>
#include <string>

namespace testsupport {

/// The test PostgreSQL's address, with its password file named in PGPASSFILE for libpq; empty (and
/// the test failed) when the set-up did not start it.
inline std::string TestPostgresUrl() {
    const std::string url = TestServiceUrl("pg.url");
    if (url.empty()) {
        ADD_FAILURE() << "no test PostgreSQL: " << TestServicesDir()
                      << "/pg.url is missing (run the tests through ctest, or start "
                      << "tests/server/scripts/services.sh start DIR with HONEYCOMB_TEST_SERVICES=DIR)";
        return {};
    }
    setenv("PGPASSFILE", (TestServicesDir() + "/pgpass").c_str(), 1);
    return url;
}

/// An empty schema of the test PostgreSQL, dropped again when this goes. Its address makes every
/// connection made through it work in that schema alone (search_path), and names its connections
/// (application_name) so a test can cut them.
class PostgresSchema {
public:
    PostgresSchema() {
        const std::string base = TestPostgresUrl();
        if (base.empty()) return;
        static std::atomic<int> counter{0};
        std::random_device random;
        _name = "t" + std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" +
                std::to_string(random() % 100000);
        _admin = PQconnectdb(base.c_str());
        if (PQstatus(_admin) != CONNECTION_OK) {
            ADD_FAILURE() << "the test PostgreSQL does not answer: " << PQerrorMessage(_admin);
            return;
        }
        if (!Exec("SET client_min_messages = warning") || !Exec("CREATE SCHEMA " + _name)) return;
        _url = base + "?options=-c%20search_path%3D" + _name + "&application_name=" + _name;
    }
    ~PostgresSchema() {
        if (!_url.empty()) Exec("DROP SCHEMA " + _name + " CASCADE");
        PQfinish(_admin);
    }
    PostgresSchema(const PostgresSchema&) = delete;
    PostgresSchema& operator=(const PostgresSchema&) = delete;

    /// The address to open a store on; empty when the schema could not be made.
    const std::string& url() const { return _url; }
    const std::string& name() const { return _name; }

    /// Runs one statement as the test's own administrator; false (and the test failed) when it failed.
    bool Exec(const std::string& sql) {
        PGresult* result = PQexec(_admin, sql.c_str());
        const ExecStatusType status = PQresultStatus(result);
        const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!ok) ADD_FAILURE() << sql << ": " << PQresultErrorMessage(result);
        PQclear(result);
        return ok;
    }

    /// The first value of a query's first row, as text; empty when there is none.
    std::string Value(const std::string& sql) {
        PGresult* result = PQexec(_admin, sql.c_str());
        std::string value;
        if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0)
            value = PQgetvalue(result, 0, 0);
        PQclear(result);
        return value;
    }

    /// Ends every connection made through url(): what a restarted or failed-over database does.
    void CutConnections() {
        Exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = '" + _name +
             "'");
    }

private:
    std::string _name, _url;
    PGconn* _admin = nullptr;
};

}  // namespace testsupport
