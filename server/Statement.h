#pragma once
// One prepared SQLite statement. Owns its sqlite3_stmt; Reset() makes it ready for the next use with
// new bindings. Parameters are numbered from 1, result columns from 0, as in SQLite.

#include "server/store/OrderStatus.h"

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace server {

class Statement {
public:
    /// Prepares `sql` on `db`; ok() tells whether it compiled.
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return _stmt != nullptr; }
    /// Clears the last run and its bindings.
    Statement& Reset();
    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, std::string_view value);
    Statement& Bind(int index, OrderStatus status) { return Bind(index, Stored(status)); }
    Statement& BindNull(int index);
    /// Runs one step: true while a row is available, false when done or on error (see failed()).
    bool Step();
    /// Runs to completion; false on error.
    bool Run();
    /// True when the last Step() failed instead of reaching the end.
    bool failed() const { return _failed; }
    std::int64_t Int(int column) const;
    std::string Text(int column) const;
    bool IsNull(int column) const;

private:
    sqlite3* _db;
    sqlite3_stmt* _stmt = nullptr;
    bool _failed = false;
};

}  // namespace server
