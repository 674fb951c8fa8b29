/*
 * Wraps SQLite's C calls in move-only owners and turns result codes into store errors.
 * Database::open configures the connection and reads the schema before handing it out; prepare
 * yields a Statement that is bound, stepped and read, and execute, queryValue and Transaction go
 * through that path. A Statement borrows the raw connection handle, while a Transaction points at
 * the Database object, which must therefore stay in place until the transaction ends. A null
 * pointer marks a closed, empty or finished object.
 */
#include "platform/store/database.h"

#include <ostream>
#include <string>

#include <sqlite3.h>

namespace kelvra::store {

namespace {

// SQLite's own message describes the connection's latest error, so it is used only if that error
// is `rc`; otherwise, or without a connection, the generic text for the code is taken.
std::string describe(sqlite3* db, int rc, std::string_view context) {
    std::string text(context);
    text += ": ";
    text += (db && sqlite3_errcode(db) == rc) ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return text;
}

Error sqliteError(sqlite3* db, int rc, std::string_view context) {
    return makeStoreError(storeErrcForSqlite(rc), describe(db, rc, context));
}

}  // namespace

StoreErrc storeErrcForSqlite(int sqliteCode) {
    // The low byte is the primary code: 517 (SQLITE_BUSY_SNAPSHOT) is 2 * 256 + 5, and 5 is
    // SQLITE_BUSY. Codes not listed, such as SQLITE_ERROR for bad SQL, count as misuse.
    switch (sqliteCode & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return StoreErrc::corrupt;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return StoreErrc::busy;
        case SQLITE_FULL:
            return StoreErrc::diskFull;
        case SQLITE_CONSTRAINT:
        case SQLITE_MISMATCH:
            return StoreErrc::constraint;
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_NOMEM:
        case SQLITE_PROTOCOL:
        case SQLITE_NOLFS:
        case SQLITE_AUTH:
            return StoreErrc::io;
        default:
            return StoreErrc::misuse;
    }
}

std::string quoteIdentifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::ostream& operator<<(std::ostream& os, const Value& v) {
    struct Printer {
        std::ostream& os;
        void operator()(std::nullptr_t) const { os << "NULL"; }
        void operator()(std::int64_t i) const { os << i; }
        void operator()(double d) const { os << d; }
        void operator()(const std::string& s) const { os << '\'' << s << '\''; }
        void operator()(const Blob& b) const { os << "<blob " << b.size() << " bytes>"; }
    };
    std::visit(Printer{os}, v);
    return os;
}

// ---- Database

Result<Database> Database::open(const std::filesystem::path& path, const OpenOptions& options) {
    int flags = SQLITE_OPEN_NOMUTEX;
    if (options.readOnly) {
        flags |= SQLITE_OPEN_READONLY;
    } else {
        flags |= SQLITE_OPEN_READWRITE;
        if (options.create) flags |= SQLITE_OPEN_CREATE;
    }
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still returns a handle, which holds the message: read it first,
        // then close. Closing null does nothing.
        Error e = sqliteError(raw, rc, "open " + path.string());
        sqlite3_close_v2(raw);
        return e;
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, options.busyTimeoutMs);
    if (options.untrusted) {
        // Before the schema is first read.
        sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(raw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(raw, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        sqlite3_db_config(raw, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
        sqlite3_limit(raw, SQLITE_LIMIT_LENGTH, 64 * 1024 * 1024);
        sqlite3_limit(raw, SQLITE_LIMIT_SQL_LENGTH, 64 * 1024);
        sqlite3_limit(raw, SQLITE_LIMIT_ATTACHED, 0);
    }
    // From here `db` owns the handle, so each early return below closes it.
    Database db(raw, path);
    if (options.untrusted) {
        if (auto r = db.execute("PRAGMA trusted_schema=OFF"); !r) return r.error();
        if (auto r = db.execute("PRAGMA cell_size_check=ON"); !r) return r.error();
    }

    // Reading the schema touches the file: a file that is not a database fails here with
    // SQLITE_NOTADB, a locked one with SQLITE_BUSY.
    if (auto r = db.queryValue("PRAGMA schema_version"); !r) return r.error();
    // The journal mode is stored in the file, the synchronous level only in this connection. In
    // WAL, NORMAL leaves out the sync at each commit: a power cut can lose the latest commits but
    // does not corrupt the file.
    if (options.writeAheadLog && !options.readOnly) {
        auto mode = db.queryValue("PRAGMA journal_mode=WAL");
        if (!mode) return mode.error();
        if (auto r = db.execute("PRAGMA synchronous=NORMAL"); !r) return r.error();
    }
    if (options.memoryMapBytes > 0 && !options.untrusted) {
        // A number of the caller's, not data: PRAGMA takes no parameters.
        auto mapped = db.queryValue("PRAGMA mmap_size=" + std::to_string(options.memoryMapBytes));
        if (!mapped) return mapped.error();
    }
    return db;
}

Database::Database(Database&& other) noexcept : db_(other.db_), path_(std::move(other.path_)) {
    other.db_ = nullptr;
}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        // close_v2 keeps the connection alive until its last statement is finalised, so a
        // Statement may outlive the Database.
        if (db_) sqlite3_close_v2(db_);
        db_ = other.db_;
        path_ = std::move(other.path_);
        other.db_ = nullptr;
    }
    return *this;
}

Database::~Database() {
    if (db_) sqlite3_close_v2(db_);
}

Result<Statement> Database::prepare(std::string_view sql) {
    if (!db_) return makeStoreError(StoreErrc::misuse, "database is closed");
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), 0, &stmt, &tail);
    if (rc != SQLITE_OK) return sqliteError(db_, rc, "prepare");
    // Blank text or a lone comment compiles without error to a null statement.
    if (!stmt) return makeStoreError(StoreErrc::misuse, "prepare: empty statement");
    // `tail` points past the first statement. "SELECT 1; " leaves a blank and is accepted; "SELECT
    // 1; SELECT 2" is not, nor is a comment after the semicolon.
    if (tail && tail < sql.data() + sql.size()) {
        std::string_view rest(tail, sql.data() + sql.size() - tail);
        if (rest.find_first_not_of(" \t\r\n;") != std::string_view::npos) {
            sqlite3_finalize(stmt);
            return makeStoreError(StoreErrc::misuse, "prepare: more than one statement");
        }
    }
    return Statement(db_, stmt);
}

Result<void> Database::execute(std::string_view sql, const std::vector<Value>& params) {
    auto st = prepare(sql);
    if (!st) return st.error();
    if (auto r = st->bindAll(params); !r) return r;
    return st->run();
}

// Takes one step and copies the value out before the statement is finalised. A missing row and a
// stored NULL look alike to the caller.
Result<Value> Database::queryValue(std::string_view sql, const std::vector<Value>& params) {
    auto st = prepare(sql);
    if (!st) return st.error();
    if (auto r = st->bindAll(params); !r) return r.error();
    auto row = st->step();
    if (!row) return row.error();
    if (!*row) return Value(nullptr);
    return st->columnValue(0);
}

std::int64_t Database::lastInsertRowId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }
int Database::changes() const { return db_ ? sqlite3_changes(db_) : 0; }
bool Database::inTransaction() const { return db_ && !sqlite3_get_autocommit(db_); }

Error Database::lastError(std::string_view context) const {
    return sqliteError(db_, db_ ? sqlite3_extended_errcode(db_) : SQLITE_MISUSE, context);
}

bool Database::fileHasMoved() const {
    if (!db_) return false;
    int moved = 0;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK) return false;
    return moved != 0;
}

// ---- Statement

Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
    other.stmt_ = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        if (stmt_) sqlite3_finalize(stmt_);
        db_ = other.db_;
        stmt_ = other.stmt_;
        other.stmt_ = nullptr;
    }
    return *this;
}

Statement::~Statement() {
    if (stmt_) sqlite3_finalize(stmt_);
}

Result<void> Statement::bind(int index, const Value& value) {
    if (!stmt_) return makeStoreError(StoreErrc::misuse, "bind on an empty statement");
    int rc = SQLITE_OK;
    // The cases follow the order of the alternatives in Value, so a change there must be made here
    // too. SQLITE_TRANSIENT makes SQLite copy text and blobs, so the value need not live until the
    // step.
    switch (value.index()) {
        case 0: rc = sqlite3_bind_null(stmt_, index); break;
        case 1: rc = sqlite3_bind_int64(stmt_, index, std::get<std::int64_t>(value)); break;
        case 2: rc = sqlite3_bind_double(stmt_, index, std::get<double>(value)); break;
        case 3: {
            const auto& s = std::get<std::string>(value);
            rc = sqlite3_bind_text64(stmt_, index, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        case 4: {
            const auto& b = std::get<Blob>(value);
            // An empty blob is still a blob, not NULL.
            rc = b.empty() ? sqlite3_bind_zeroblob(stmt_, index, 0)
                           : sqlite3_bind_blob64(stmt_, index, b.data(), b.size(), SQLITE_TRANSIENT);
            break;
        }
    }
    if (rc != SQLITE_OK) return sqliteError(db_, rc, "bind");
    return {};
}

Result<void> Statement::bindAll(const std::vector<Value>& values) {
    // SQLite would read a parameter left unbound as NULL without an error, hence the count check.
    if (stmt_ && static_cast<int>(values.size()) != sqlite3_bind_parameter_count(stmt_)) {
        return makeStoreError(StoreErrc::misuse,
                              "bind: " + std::to_string(values.size()) + " values for " +
                                  std::to_string(sqlite3_bind_parameter_count(stmt_)) + " parameters");
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (auto r = bind(static_cast<int>(i) + 1, values[i]); !r) return r;
    }
    return {};
}

Result<void> Statement::bindNamed(std::string_view name, const Value& value) {
    if (!stmt_) return makeStoreError(StoreErrc::misuse, "bind on an empty statement");
    // The name includes its prefix, as in ":id"; 0 means not found, since indices start at 1.
    int index = sqlite3_bind_parameter_index(stmt_, std::string(name).c_str());
    if (index == 0) return makeStoreError(StoreErrc::misuse, "bind: no parameter " + std::string(name));
    return bind(index, value);
}

// Call `reset` before binding again, even after the last row: SQLite refuses a bind on a statement
// that was stepped and not reset.
Result<bool> Statement::step() {
    if (!stmt_) return makeStoreError(StoreErrc::misuse, "step on an empty statement");
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The error is built before the reset, which leaves the statement ready for another run with
    // its bindings kept.
    Error e = sqliteError(db_, rc, "step");
    sqlite3_reset(stmt_);
    return e;
}

Result<void> Statement::run() {
    for (;;) {
        auto r = step();
        if (!r) return r.error();
        if (!*r) return {};
    }
}

void Statement::reset() {
    if (!stmt_) return;
    // The result is ignored because it repeats the last step's error. SQLite keeps bindings over a
    // reset, so they are cleared separately and read as NULL until bound again.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int Statement::columnCount() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }
std::string Statement::columnName(int index) const {
    const char* n = stmt_ ? sqlite3_column_name(stmt_, index) : nullptr;
    return n ? n : "";
}
// The column readers need a current row, so call them only after `step` returned true. Columns
// count from 0, parameters from 1.
bool Statement::columnIsNull(int index) const {
    return sqlite3_column_type(stmt_, index) == SQLITE_NULL;
}
std::int64_t Statement::columnInt(int index) const { return sqlite3_column_int64(stmt_, index); }
double Statement::columnDouble(int index) const { return sqlite3_column_double(stmt_, index); }
std::string Statement::columnText(int index) const {
    const auto* p = sqlite3_column_text(stmt_, index);
    if (!p) return {};
    // The length is asked after the text, as fetching the text may convert the value and change
    // its size; using it keeps embedded NULs.
    return std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(stmt_, index));
}
Blob Statement::columnBlob(int index) const {
    const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, index));
    int n = sqlite3_column_bytes(stmt_, index);
    // SQLite gives a null pointer for an empty blob as well as for NULL; columnValue tells them
    // apart by type.
    if (!p || n <= 0) return {};
    return Blob(p, p + n);
}
Value Statement::columnValue(int index) const {
    // The type belongs to this row's value, not to the column, and must be asked before a reader
    // converts the value.
    switch (sqlite3_column_type(stmt_, index)) {
        case SQLITE_INTEGER: return columnInt(index);
        case SQLITE_FLOAT: return columnDouble(index);
        case SQLITE_TEXT: return columnText(index);
        case SQLITE_BLOB: return columnBlob(index);
        default: return nullptr;
    }
}

// ---- Transaction

Result<Transaction> Transaction::begin(Database& db, Kind kind) {
    // A failed BEGIN yields no Transaction, so an outer one is not rolled back when a nested begin
    // is refused.
    auto r = db.execute(kind == Kind::immediate ? "BEGIN IMMEDIATE" : "BEGIN");
    if (!r) return r.error();
    return Transaction(&db);
}

Transaction::Transaction(Transaction&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }

Transaction& Transaction::operator=(Transaction&& other) noexcept {
    if (this != &other) {
        rollback();
        db_ = other.db_;
        other.db_ = nullptr;
    }
    return *this;
}

Transaction::~Transaction() { rollback(); }

Result<void> Transaction::commit() {
    if (!db_) return makeStoreError(StoreErrc::misuse, "commit without a transaction");
    auto r = db_->execute("COMMIT");
    if (!r) {
        // A failed COMMIT (busy, disk full) leaves the transaction open: roll it back so the
        // connection is usable and nothing half-done remains.
        rollback();
        return r;
    }
    db_ = nullptr;
    return {};
}

void Transaction::rollback() {
    if (!db_) return;
    // SQLite may have rolled back by itself, for instance after a full disk, and a ROLLBACK would
    // then fail. The result is dropped since the destructor calls this too.
    if (db_->inTransaction()) (void)db_->execute("ROLLBACK");
    db_ = nullptr;
}

}  // namespace kelvra::store
