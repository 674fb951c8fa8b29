#pragma once
// SQLite underneath the store: a move-only `Database` (one connection), prepared `Statement`s
// that bind values, and a RAII `Transaction` that rolls back unless committed. SQL text is
// always a constant of the caller; every value goes in through a bound parameter.
//
// A `Database` is one connection and is used by one thread at a time; the object database
// (object_database.h) keeps one per thread.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/store/store_error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kelvra::store {

using Blob = std::vector<std::uint8_t>;

// One SQL value: NULL, integer, real, text or blob.
using Value = std::variant<std::nullptr_t, std::int64_t, double, std::string, Blob>;

inline bool isNull(const Value& v) { return std::holds_alternative<std::nullptr_t>(v); }
std::ostream& operator<<(std::ostream& os, const Value& v);

class Statement;

struct OpenOptions {
    bool readOnly = false;
    bool create = true;             // create the file when missing (ignored when read-only)
    bool writeAheadLog = true;      // journal_mode=WAL (not for read-only connections)
    int busyTimeoutMs = 5000;       // how long a locked file is waited for before "busy"
    // A file from outside (a download): opened defensively (SQLITE_DBCONFIG_DEFENSIVE,
    // trusted_schema=OFF, no triggers, cell size checks), so that its schema cannot run SQL of its
    // own through views, triggers or functions, and no text or blob longer than 64 MiB is read.
    bool untrusted = false;
    // How much of the file is read through a memory map (mmap_size) rather than copied into the
    // connection's own page cache; 0 reads every page with pread. The mapped pages are the
    // kernel's file cache, shared by every connection to the file, so a map costs address space,
    // not heap. Never used for an untrusted file: a file another program shortens under the map
    // would fault the reader.
    std::int64_t memoryMapBytes = 0;
};

class Database {
public:
    static Result<Database> open(const std::filesystem::path& path, const OpenOptions& options = {});

    Database() = default;
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    bool isOpen() const { return db_ != nullptr; }
    const std::filesystem::path& path() const { return path_; }

    // A statement for `sql` (exactly one statement).
    Result<Statement> prepare(std::string_view sql);

    // Runs one statement with `params` bound in order and drops any rows it yields.
    Result<void> execute(std::string_view sql, const std::vector<Value>& params = {});
    // Runs one statement and returns the first column of its first row (NULL when no row).
    Result<Value> queryValue(std::string_view sql, const std::vector<Value>& params = {});

    std::int64_t lastInsertRowId() const;
    int changes() const;
    bool inTransaction() const;

    // The connection's error turned into a store error (for code that calls SQLite itself).
    Error lastError(std::string_view context) const;

    // True when the file this connection reads is no longer the one at its path (removed, or
    // renamed and another put in its place), as SQLite itself sees it: its own open file against
    // what the path names now.
    bool fileHasMoved() const;

    sqlite3* handle() const { return db_; }

private:
    Database(sqlite3* db, std::filesystem::path path) : db_(db), path_(std::move(path)) {}
    sqlite3* db_ = nullptr;
    std::filesystem::path path_;
};

// A prepared statement. Bind parameters with 1-based indices; `step` returns true while a row
// is available. Move-only; finalised when destroyed.
class Statement {
public:
    Statement() = default;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    Result<void> bind(int index, const Value& value);
    Result<void> bindAll(const std::vector<Value>& values);
    Result<void> bindNamed(std::string_view name, const Value& value);

    // Advances: true with a row, false when done.
    Result<bool> step();
    // Steps until done.
    Result<void> run();
    // Makes the statement ready to run again; bindings are cleared.
    void reset();

    int columnCount() const;
    std::string columnName(int index) const;
    bool columnIsNull(int index) const;
    std::int64_t columnInt(int index) const;
    double columnDouble(int index) const;
    std::string columnText(int index) const;
    Blob columnBlob(int index) const;
    Value columnValue(int index) const;

private:
    friend class Database;
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

// BEGIN on construction, ROLLBACK on destruction unless committed. `immediate` takes the write
// lock at once, so that two writers never deadlock on lock upgrades.
class Transaction {
public:
    enum class Kind { deferred, immediate };

    static Result<Transaction> begin(Database& db, Kind kind = Kind::immediate);

    Transaction(Transaction&& other) noexcept;
    Transaction& operator=(Transaction&& other) noexcept;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    Result<void> commit();
    void rollback();
    bool active() const { return db_ != nullptr; }

private:
    explicit Transaction(Database* db) : db_(db) {}
    Database* db_ = nullptr;
};

// Maps an SQLite result code to a store error code.
StoreErrc storeErrcForSqlite(int sqliteCode);

// Quotes an identifier ("name" with inner quotes doubled). Identifiers come from code, never
// from data; values are always bound.
std::string quoteIdentifier(std::string_view name);

}  // namespace kelvra::store
