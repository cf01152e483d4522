/*
 * Wraps the life of one prepared statement: the constructor compiles it, then each use runs Reset,
 * Bind and Step or Run, in that order. Columns are read while Step has returned true. A failed
 * step is logged and remembered until the next Reset.
 */
#include "server/Statement.h"

#include <sqlite3.h>

#include <cassert>
#include <cstdio>

namespace server {

Statement::Statement(sqlite3* db, std::string_view sql) : _db(db) {
    if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &_stmt,
                           nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "honeycomb-server: cannot prepare \"%.*s\": %s\n", static_cast<int>(sql.size()),
                     sql.data(), sqlite3_errmsg(db));
        _stmt = nullptr;
    }
}

Statement::~Statement() {
    sqlite3_finalize(_stmt);
}

Statement& Statement::Reset() {
    assert(_stmt && "statement did not compile");
    // SQLite refuses new bindings on a statement in mid-run, and a reset keeps the old ones, so
    // both calls are needed.
    sqlite3_reset(_stmt);
    sqlite3_clear_bindings(_stmt);
    _failed = false;
    return *this;
}

Statement& Statement::Bind(int index, std::int64_t value) {
    sqlite3_bind_int64(_stmt, index, value);
    return *this;
}

Statement& Statement::Bind(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go away before Step.
    sqlite3_bind_text(_stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::BindNull(int index) {
    sqlite3_bind_null(_stmt, index);
    return *this;
}

bool Statement::Step() {
    if (_stmt == nullptr) {
        _failed = true;
        return false;
    }
    int rc = sqlite3_step(_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) {
        _failed = true;
        std::fprintf(stderr, "honeycomb-server: statement failed: %s\n", sqlite3_errmsg(_db));
    }
    return false;
}

bool Statement::Run() {
    while (Step()) {
    }
    // Step returns false both at the end and on an error; _failed tells them apart.
    return !_failed;
}

std::int64_t Statement::Int(int column) const {
    return sqlite3_column_int64(_stmt, column);
}

std::string Statement::Text(int column) const {
    const unsigned char* text = sqlite3_column_text(_stmt, column);
    if (text == nullptr) return {};
    // The byte count is asked for after the text, and it keeps embedded zero bytes.
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(_stmt, column)));
}

bool Statement::IsNull(int column) const {
    return sqlite3_column_type(_stmt, column) == SQLITE_NULL;
}

}  // namespace server
