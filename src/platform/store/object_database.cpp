/*
 * Stores declared entity types in SQLite tables. Opening a configuration finds or makes the
 * calling thread's connection to that file, after bringing the tables to the declared layout
 * inside a transaction. Queries turn a predicate into SQL text plus a parameter list, built in one
 * walk so that their orders match, and run through statements cached by that text. A write
 * transaction lives in the connection, so instances of one thread that share the connection share
 * it too. A process-wide list of weak references lets files be released or closed across threads.
 */
#include "platform/store/object_database.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <ostream>
#include <sys/stat.h>
#include <thread>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

namespace kelvra::store {

// ---- Default configuration

namespace {

// The first variable that is set and not empty decides. KELVRA_HOME names the directory itself,
// while the others get a subdirectory: with HOME=/home/u alone the result is
// /home/u/.local/share/kelvrapro. The temporary directory is the last resort.
std::filesystem::path defaultDataDirectory() {
    if (const char* home = std::getenv("KELVRA_HOME"); home && *home) return home;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "kelvrapro";
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".local" / "share" / "kelvrapro";
    }
    return std::filesystem::temp_directory_path() / "kelvrapro";
}

// The mutex and the slot are function-local statics, made at first use, so they are ready even for
// a call made while other globals are still being initialised.
std::mutex& defaultMutex() {
    static std::mutex m;
    return m;
}

std::optional<Configuration>& defaultSlot() {
    static std::optional<Configuration> c;
    return c;
}

}  // namespace

Configuration Configuration::defaultConfiguration() {
    std::lock_guard lock(defaultMutex());
    // The fallback built below is not stored in the slot. Until a default is set, a call works out
    // the path again from the current environment.
    if (defaultSlot()) return *defaultSlot();
    Configuration c;
    c.fileURL = defaultDataDirectory() / "default.realm";
    return c;
}

void Configuration::setDefaultConfiguration(Configuration configuration) {
    std::lock_guard lock(defaultMutex());
    defaultSlot() = std::move(configuration);
}

// ---- Predicates

Predicate Predicate::compare(std::string property, Op op, Value value) {
    Node n;
    n.op = op;
    n.property = std::move(property);
    n.value = std::move(value);
    return Predicate(std::move(n));
}

Predicate Predicate::in(std::string property, std::vector<Value> values) {
    Node n;
    n.op = Op::in;
    n.property = std::move(property);
    n.values = std::move(values);
    return Predicate(std::move(n));
}

Predicate Predicate::contains(std::string property, std::string text) {
    Node n;
    n.op = Op::contains;
    n.property = std::move(property);
    n.value = std::move(text);
    return Predicate(std::move(n));
}

Predicate Predicate::beginsWith(std::string property, std::string text) {
    Node n;
    n.op = Op::beginsWith;
    n.property = std::move(property);
    n.value = std::move(text);
    return Predicate(std::move(n));
}

Predicate operator&&(Predicate a, Predicate b) {
    Predicate::Node n;
    n.op = Predicate::Op::all;
    // Groups nest and are not flattened: a && b && c becomes all(all(a, b), c). Both compile and
    // the printer handle this by recursion.
    n.children = {std::move(a), std::move(b)};
    return Predicate(std::move(n));
}

Predicate operator||(Predicate a, Predicate b) {
    Predicate::Node n;
    n.op = Predicate::Op::any;
    n.children = {std::move(a), std::move(b)};
    return Predicate(std::move(n));
}

Predicate operator!(Predicate a) {
    Predicate::Node n;
    n.op = Predicate::Op::negate;
    // A negation holds exactly one child; the printer and compile read it with front() and do not
    // test for an empty list.
    n.children = {std::move(a)};
    return Predicate(std::move(n));
}

std::ostream& operator<<(std::ostream& os, const Predicate& p) {
    using Op = Predicate::Op;
    const auto& n = p.node();
    switch (n.op) {
        case Op::always: return os << "TRUEPREDICATE";
        case Op::all:
        case Op::any:
            os << '(';
            for (std::size_t i = 0; i < n.children.size(); ++i) {
                if (i) os << (n.op == Op::all ? " AND " : " OR ");
                os << n.children[i];
            }
            return os << ')';
        case Op::negate: return os << "NOT " << n.children.front();
        case Op::in: {
            os << n.property << " IN {";
            for (std::size_t i = 0; i < n.values.size(); ++i) os << (i ? ", " : "") << n.values[i];
            return os << '}';
        }
        case Op::contains: return os << n.property << " CONTAINS " << n.value;
        case Op::beginsWith: return os << n.property << " BEGINSWITH " << n.value;
        case Op::eq: return os << n.property << " == " << n.value;
        case Op::ne: return os << n.property << " != " << n.value;
        case Op::lt: return os << n.property << " < " << n.value;
        case Op::le: return os << n.property << " <= " << n.value;
        case Op::gt: return os << n.property << " > " << n.value;
        case Op::ge: return os << n.property << " >= " << n.value;
    }
    return os;
}

// ---- SQL pieces

namespace {

// The names must stay upper case, because differences compares them with the upper-cased type read
// from the file. Kinds that share a type, such as integer and boolean, can replace each other
// without the column counting as changed.
const char* sqlType(PropertyKind kind) {
    switch (kind) {
        case PropertyKind::integer:
        case PropertyKind::boolean: return "INTEGER";
        case PropertyKind::float32:
        case PropertyKind::real:
        case PropertyKind::date: return "REAL";
        case PropertyKind::text:
        case PropertyKind::json: return "TEXT";
        case PropertyKind::blob: return "BLOB";
    }
    return "BLOB";
}

// SQL literals, not values to bind: they are pasted into column definitions, into ALTER TABLE and
// into the COALESCE of a rebuild, which gives a missing value the same default on each of these
// paths.
const char* sqlDefault(PropertyKind kind) {
    switch (kind) {
        case PropertyKind::integer:
        case PropertyKind::boolean: return "0";
        case PropertyKind::float32:
        case PropertyKind::real:
        case PropertyKind::date: return "0.0";
        case PropertyKind::text:
        case PropertyKind::json: return "''";
        case PropertyKind::blob: return "x''";
    }
    return "NULL";
}

// A required text property gives TEXT NOT NULL DEFAULT '', an optional one just TEXT, and an
// integer key INTEGER PRIMARY KEY NOT NULL. A key gets no default, since rows sharing one would
// collide.
std::string columnDefinition(const PropertyDescription& p) {
    std::string s = quoteIdentifier(p.name) + " " + sqlType(p.kind);
    if (p.primaryKey) s += " PRIMARY KEY";
    if (p.notNull()) {
        s += " NOT NULL";
        if (!p.primaryKey) s += std::string(" DEFAULT ") + sqlDefault(p.kind);
    }
    return s;
}

// The table name is passed apart from the entity because rebuild creates the same layout under a
// temporary name.
std::string createTableSql(const EntityDescription& e, const std::string& tableName) {
    std::string s = "CREATE TABLE " + quoteIdentifier(tableName) + " (";
    for (std::size_t i = 0; i < e.properties().size(); ++i) {
        if (i) s += ", ";
        s += columnDefinition(e.properties()[i]);
    }
    return s + ")";
}

std::string indexName(const EntityDescription& e, const PropertyDescription& p) {
    // createIndexes recognises the indexes it may drop by this prefix, and upToDate looks for the
    // full name. Changing the pattern would leave existing indexes unrecognised under their old
    // names.
    return "kelvra_idx_" + e.name() + "_" + p.name;
}

// A value compared with a property, made to compare as the property stores it: a float
// property holds single-precision values, so the operand is rounded to single precision.
Value coerce(const PropertyDescription& p, Value v) {
    // Without this an equality test on a float would miss: 0.1f is stored as about 0.10000000149,
    // which differs from the double 0.1. Rounding the operand the same way makes the two equal.
    if (p.kind == PropertyKind::float32) {
        if (auto* d = std::get_if<double>(&v)) return static_cast<double>(static_cast<float>(*d));
        if (auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(static_cast<float>(*i));
    }
    return v;
}

Result<const PropertyDescription*> resolve(const EntityDescription& e, const std::string& name) {
    int i = e.indexOf(name);
    // The message tells a property that was declared as ignored from one that is unknown. On
    // success the pointer refers into the entity's own property list, so it stays usable as long
    // as the description does.
    if (i < 0) {
        std::string why = e.isIgnored(name) ? "is not stored" : "does not exist";
        return makeStoreError(StoreErrc::misuse, "Property '" + name + "' of '" + e.name() + "' " + why);
    }
    return &e.properties()[static_cast<std::size_t>(i)];
}

Result<void> compile(const Predicate& pred, const EntityDescription& e, std::string& sql,
                     std::vector<Value>& params) {
    using Op = Predicate::Op;
    // Text and parameters are appended together, so the nth placeholder belongs to the nth
    // parameter. Property names pass through resolve and are quoted, and operands become
    // parameters, so neither can alter the statement's structure. After an error both outputs may
    // be half filled and must be dropped.
    const auto& n = pred.node();
    switch (n.op) {
        case Op::always:
            sql += "1";
            return {};
        case Op::all:
        case Op::any: {
            // An empty group takes its neutral value: "all of nothing" is true, "any of nothing"
            // is false. Without this the text would be "()", which is not valid SQL.
            if (n.children.empty()) {
                sql += n.op == Op::all ? "1" : "0";
                return {};
            }
            sql += "(";
            for (std::size_t i = 0; i < n.children.size(); ++i) {
                if (i) sql += n.op == Op::all ? " AND " : " OR ";
                if (auto r = compile(n.children[i], e, sql, params); !r) return r;
            }
            sql += ")";
            return {};
        }
        case Op::negate:
            sql += "NOT (";
            if (auto r = compile(n.children.front(), e, sql, params); !r) return r;
            sql += ")";
            return {};
        default:
            break;
    }
    auto prop = resolve(e, n.property);
    if (!prop) return prop.error();
    const std::string col = quoteIdentifier((*prop)->name);
    switch (n.op) {
        // IS and IS NOT treat null as an ordinary value: comparing with null finds the rows
        // without a value, and "not equal to 5" includes them. With = and <> such rows would drop
        // out, as they do for the ordering operators below.
        case Op::eq: sql += col + " IS ?"; break;
        case Op::ne: sql += col + " IS NOT ?"; break;
        case Op::lt: sql += col + " < ?"; break;
        case Op::le: sql += col + " <= ?"; break;
        case Op::gt: sql += col + " > ?"; break;
        case Op::ge: sql += col + " >= ?"; break;
        // instr takes the text literally, so % and _ are not wildcards as they are with LIKE, and
        // case matters for ASCII letters too. It counts from 1, so a result of 1 means that the
        // column begins with the text.
        case Op::contains: sql += "instr(" + col + ", ?) > 0"; break;
        case Op::beginsWith: sql += "instr(" + col + ", ?) = 1"; break;
        case Op::in: {
            // One parameter whatever the length of the list: a JSON array read by json_each.
            nlohmann::json list = nlohmann::json::array();
            for (const auto& v : n.values) {
                Value c = coerce(**prop, v);
                if (auto* i = std::get_if<std::int64_t>(&c)) list.push_back(*i);
                else if (auto* d = std::get_if<double>(&c)) list.push_back(*d);
                else if (auto* s = std::get_if<std::string>(&c)) list.push_back(*s);
                else if (isNull(c)) list.push_back(nullptr);
                else return makeStoreError(StoreErrc::misuse, "IN: data values cannot be listed");
            }
            sql += col + " IN (SELECT value FROM json_each(?))";
            // The values 1, 2 and 3 become the single parameter "[1,2,3]". The return skips the
            // push below, which would add a second parameter with no placeholder. Lists of
            // different lengths also share one SQL text, and so one cached statement.
            params.emplace_back(list.dump());
            return {};
        }
        default: break;
    }
    // The operators that reach this point wrote exactly one placeholder. Search text is passed on
    // unchanged; other operands are first rounded as the column stores them.
    params.push_back(n.op == Op::contains || n.op == Op::beginsWith ? n.value : coerce(**prop, n.value));
    return {};
}

Result<std::uint64_t> userVersion(Database& db) {
    auto v = db.queryValue("PRAGMA user_version");
    if (!v) return v.error();
    // SQLite reports 0 for a file whose version was never set, so a new file starts at 0. migrate
    // relies on this to recognise a fresh file.
    auto* i = std::get_if<std::int64_t>(&*v);
    return static_cast<std::uint64_t>(i ? *i : 0);
}

struct ColumnInfo {
    std::string name;
    std::string type;
    bool notNull = false;
    bool primaryKey = false;
};

Result<std::vector<ColumnInfo>> tableColumns(Database& db, const std::string& table) {
    auto st = db.prepare("SELECT name, upper(type), \"notnull\", pk FROM pragma_table_info(?)");
    if (!st) return st.error();
    if (auto r = st->bind(1, table); !r) return r.error();
    std::vector<ColumnInfo> out;
    for (;;) {
        auto row = st->step();
        if (!row) return row.error();
        if (!*row) break;
        out.push_back({st->columnText(0), st->columnText(1), st->columnInt(2) != 0, st->columnInt(3) != 0});
    }
    return out;
}

Result<std::vector<std::string>> tableIndexes(Database& db, const std::string& table) {
    // The result can also hold indexes SQLite made itself for a primary key, or ones from
    // elsewhere. Callers therefore match by name or prefix before acting on one.
    auto st = db.prepare("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?");
    if (!st) return st.error();
    if (auto r = st->bind(1, table); !r) return r.error();
    std::vector<std::string> out;
    for (;;) {
        auto row = st->step();
        if (!row) return row.error();
        if (!*row) break;
        out.push_back(st->columnText(0));
    }
    return out;
}

// How the stored table differs from the declared entity (empty when it matches).
std::vector<std::string> differences(const EntityDescription& e, const std::vector<ColumnInfo>& stored) {
    std::vector<std::string> out;
    // Columns are matched by name, so their order does not count. A renamed property shows up as
    // one added and one removed.
    for (const auto& p : e.properties()) {
        auto it = std::find_if(stored.begin(), stored.end(), [&](const ColumnInfo& c) { return c.name == p.name; });
        if (it == stored.end()) {
            out.push_back("property '" + e.name() + "." + p.name + "' has been added");
        } else if (it->type != sqlType(p.kind) || it->notNull != p.notNull() || it->primaryKey != p.primaryKey) {
            out.push_back("property '" + e.name() + "." + p.name + "' has changed");
        }
    }
    for (const auto& c : stored) {
        if (e.indexOf(c.name) < 0) out.push_back("property '" + e.name() + "." + c.name + "' has been removed");
    }
    return out;
}

Result<bool> tableExists(Database& db, const std::string& table) {
    auto v = db.queryValue("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?", {table});
    if (!v) return v.error();
    return std::get<std::int64_t>(*v) > 0;
}

Result<bool> hasAnyTable(Database& db) {
    // The underscore is escaped because LIKE takes a bare one as any character. SQLite's internal
    // tables, such as sqlite_sequence, are thereby left out while a table called "sqliteX" still
    // counts.
    auto v = db.queryValue("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    if (!v) return v.error();
    return std::get<std::int64_t>(*v) > 0;
}

Error unmigratable(const Configuration& c, const std::string& why) {
    return makeStoreError(StoreErrc::unmigratable, c.fileURL.string() + ": " + why);
}

}  // namespace

// Brings a file's tables to the configuration's layout.
struct SchemaSync {
    // Both are borrowed and must outlive the run; open keeps them in scope for the whole call.
    Database& db;
    const Configuration& config;

    // True when nothing needs to be written; errors when the file cannot serve the configuration.
    Result<bool> upToDate() {
        auto v = userVersion(db);
        if (!v) return v.error();
        // With a configured version of 2, a file at 3 is refused, a file at 1 needs migrating, and
        // a file at 2 goes on to the layout check.
        if (*v > config.schemaVersion) {
            return unmigratable(config, "schema version " + std::to_string(*v) + " is newer than " +
                                            std::to_string(config.schemaVersion));
        }
        if (*v < config.schemaVersion) return false;
        for (const auto* e : config.objectClasses) {
            auto exists = tableExists(db, e->name());
            if (!exists) return exists.error();
            if (!*exists) return false;
            auto cols = tableColumns(db, e->name());
            if (!cols) return cols.error();
            auto diff = differences(*e, *cols);
            // At an equal version a differing layout is an error and not a reason to migrate: a
            // change to an entity that is already stored must come with a higher schemaVersion. A
            // missing table or index is merely created.
            if (!diff.empty()) return unmigratable(config, "Migration is required: " + diff.front());
            auto idx = tableIndexes(db, e->name());
            if (!idx) return idx.error();
            for (const auto& p : e->properties()) {
                // Looks for missing indexes only. One that is no longer declared stays in place
                // until the version rises.
                if (p.indexed && std::find(idx->begin(), idx->end(), indexName(*e, p)) == idx->end()) return false;
            }
        }
        return true;
    }

    Result<void> createIndexes(const EntityDescription& e, bool dropUndeclared) {
        auto idx = tableIndexes(db, e.name());
        if (!idx) return idx.error();
        const std::string prefix = "kelvra_idx_" + e.name() + "_";
        for (const auto& name : *idx) {
            // Finding the prefix at position 0 limits dropping to indexes named by indexName. The
            // list already covers just this entity's table, so another entity's indexes are out of
            // reach.
            if (!dropUndeclared || name.rfind(prefix, 0) != 0) continue;
            bool declared = false;
            for (const auto& p : e.properties()) declared = declared || (p.indexed && indexName(e, p) == name);
            if (!declared) {
                if (auto r = db.execute("DROP INDEX " + quoteIdentifier(name)); !r) return r;
            }
        }
        for (const auto& p : e.properties()) {
            if (!p.indexed) continue;
            auto r = db.execute("CREATE INDEX IF NOT EXISTS " + quoteIdentifier(indexName(e, p)) + " ON " +
                                quoteIdentifier(e.name()) + " (" + quoteIdentifier(p.name) + ")");
            if (!r) return r;
        }
        return {};
    }

    Result<void> createTable(const EntityDescription& e) {
        if (auto r = db.execute(createTableSql(e, e.name())); !r) return r;
        return createIndexes(e, false);
    }

    // Builds the declared layout under a temporary name, copies the rows, drops the old table and
    // gives the new one its name. It must run inside the migration's transaction: a failure after
    // the drop would otherwise lose the table.
    Result<void> rebuild(const EntityDescription& e, const std::vector<ColumnInfo>& old) {
        const std::string tmp = "kelvra_rebuild_" + e.name();
        if (auto r = db.execute("DROP TABLE IF EXISTS " + quoteIdentifier(tmp)); !r) return r;
        if (auto r = db.execute(createTableSql(e, tmp)); !r) return r;
        const auto* pk = e.primaryKeyProperty();
        // In SQLite an INTEGER PRIMARY KEY is the rowid itself, so copying rowid as well would set
        // the same column twice. For other tables the rowid is carried over, because queries fall
        // back on it for their order.
        const bool integerKey = pk && sqlType(pk->kind) == std::string("INTEGER");
        std::string cols = integerKey ? "" : "rowid";
        std::string exprs = integerKey ? "" : "rowid";
        for (const auto& p : e.properties()) {
            auto it = std::find_if(old.begin(), old.end(), [&](const ColumnInfo& c) { return c.name == p.name; });
            const bool sameType = it != old.end() && it->type == sqlType(p.kind);
            std::string expr;
            if (sameType) {
                expr = quoteIdentifier(p.name);
                // Nulls left in a column that must now hold a value become the kind's default. A
                // key is exempt: a shared default would make rows collide, and a null text key
                // should surface as a constraint error.
                if (p.notNull() && !p.primaryKey) expr = "COALESCE(" + expr + ", " + sqlDefault(p.kind) + ")";
            } else {
                // A new property, or one whose type changed: its values start afresh.
                expr = (p.notNull() && !p.primaryKey) ? sqlDefault(p.kind) : "NULL";
            }
            if (!cols.empty()) {
                cols += ", ";
                exprs += ", ";
            }
            cols += quoteIdentifier(p.name);
            exprs += expr;
        }
        auto r = db.execute("INSERT INTO " + quoteIdentifier(tmp) + " (" + cols + ") SELECT " + exprs + " FROM " +
                            quoteIdentifier(e.name()) + " ORDER BY rowid");
        if (!r) return r;
        if (auto d = db.execute("DROP TABLE " + quoteIdentifier(e.name())); !d) return d;
        if (auto a = db.execute("ALTER TABLE " + quoteIdentifier(tmp) + " RENAME TO " + quoteIdentifier(e.name())); !a) {
            return a;
        }
        // Dropping the old table dropped its indexes too, so their names are free again and the
        // declared ones can be created on the renamed table.
        return createIndexes(e, false);
    }

    // Runs inside a write transaction.
    Result<void> migrate() {
        // The version is read again although upToDate has just read it: another connection may
        // have migrated the file before this transaction began.
        auto version = userVersion(db);
        if (!version) return version.error();
        const std::uint64_t old = *version;
        if (old > config.schemaVersion) {
            return unmigratable(config, "schema version " + std::to_string(old) + " is newer than " +
                                            std::to_string(config.schemaVersion));
        }
        auto any = hasAnyTable(db);
        if (!any) return any.error();
        // A file with no tables and version 0 is new. Its tables are created and the version is
        // written, but the migration block does not run, as there is nothing to convert.
        const bool fresh = !*any && old == 0;

        // Tables that exist keep their old layout until the migration block has run.
        std::map<std::string, std::vector<ColumnInfo>> existing;
        for (const auto* e : config.objectClasses) {
            auto exists = tableExists(db, e->name());
            if (!exists) return exists.error();
            if (!*exists) {
                if (auto r = createTable(*e); !r) return r;
                continue;
            }
            auto cols = tableColumns(db, e->name());
            if (!cols) return cols.error();
            // An equal version gets here when upToDate missed a table or an index. The tables that
            // do exist must already match, and they gain just their missing indexes.
            if (old == config.schemaVersion) {
                auto diff = differences(*e, *cols);
                if (!diff.empty()) return unmigratable(config, "Migration is required: " + diff.front());
                if (auto r = createIndexes(*e, false); !r) return r;
                continue;
            }
            // New columns are added now so that the migration block can fill them.
            for (const auto& p : e->properties()) {
                bool present = std::any_of(cols->begin(), cols->end(), [&](const ColumnInfo& c) { return c.name == p.name; });
                // SQLite cannot add a primary key column to an existing table. A new key shows up
                // as a difference later and is left to rebuild.
                if (present || p.primaryKey) continue;
                std::string def = quoteIdentifier(p.name) + " " + sqlType(p.kind);
                // SQLite accepts an added NOT NULL column only with a default that is not null.
                // Existing rows read as that default until the block sets something else.
                if (p.notNull()) def += std::string(" NOT NULL DEFAULT ") + sqlDefault(p.kind);
                if (auto r = db.execute("ALTER TABLE " + quoteIdentifier(e->name()) + " ADD COLUMN " + def); !r) return r;
            }
            existing[e->name()] = *cols;
        }

        if (!fresh && old < config.schemaVersion) {
            // The block sees old and new columns side by side. With a text column "a" replaced by
            // "b", it can copy a into b before rebuild drops a. Without a block the layout still
            // changes, and the data of removed columns goes with them.
            if (config.migrationBlock) {
                Migration migration(db, old, config.schemaVersion);
                if (auto r = config.migrationBlock(migration); !r) {
                    return unmigratable(config, "migration from " + std::to_string(old) + " failed: " +
                                                    r.error().description);
                }
            }
            for (const auto* e : config.objectClasses) {
                // Tables created during this run already have the final layout and indexes.
                if (!existing.count(e->name())) continue;
                // Read afresh, because columns were added above and the block may have changed the
                // table. If just additions were needed, the table now matches and the costly
                // rebuild is skipped.
                auto cols = tableColumns(db, e->name());
                if (!cols) return cols.error();
                if (!differences(*e, *cols).empty()) {
                    if (auto r = rebuild(*e, *cols); !r) {
                        // Data that breaks the new layout, such as duplicate or null values in a
                        // text key, is reported as a failed migration. Other errors, such as a
                        // full disk, pass through unchanged.
                        if (storeErrorCode(r.error()) == static_cast<long>(StoreErrc::constraint)) {
                            return unmigratable(config, "migration left invalid data: " + r.error().description);
                        }
                        return r;
                    }
                } else if (auto r = createIndexes(*e, true); !r) {
                    return r;
                }
            }
        }
        // Written in the same transaction as the layout, so the file cannot end up with new tables
        // and an old version, or the reverse.
        if (old != config.schemaVersion) {
            // A number of the configuration, not data: PRAGMA takes no parameters.
            if (auto r = db.execute("PRAGMA user_version = " + std::to_string(config.schemaVersion)); !r) return r;
        }
        return {};
    }

    Result<void> run() {
        // The check comes first and writes nothing, so opening a file that is up to date needs no
        // write transaction and works read-only. If migrate fails, tx goes out of scope
        // uncommitted and its changes are rolled back.
        auto ok = upToDate();
        if (!ok) return ok.error();
        if (*ok) return {};
        if (config.readOnly) return unmigratable(config, "a read-only file needs a migration");
        auto tx = Transaction::begin(db);
        if (!tx) return tx.error();
        if (auto r = migrate(); !r) return r;
        return tx->commit();
    }
};

// ---- Migration

Value MigrationObject::get(std::string_view column) const {
    for (std::size_t i = 0; i < columns_->size(); ++i) {
        if ((*columns_)[i] == column) return values_[i];
    }
    // An unknown column reads as null, just like a stored null. Writing to an unknown column, in
    // contrast, makes the enumeration fail.
    return nullptr;
}

void MigrationObject::set(std::string_view column, Value value) {
    for (std::size_t i = 0; i < columns_->size(); ++i) {
        if ((*columns_)[i] == column) {
            values_[i] = std::move(value);
            // Marked even when the new value equals the old one; enumerateObjects writes back just
            // the marked columns.
            changed_[i] = true;
            return;
        }
    }
    columns_->emplace_back(column);  // unknown: reported by enumerateObjects
    values_.push_back(std::move(value));
    changed_.push_back(true);
}

Result<void> Migration::enumerateObjects(std::string_view entity, const std::function<void(MigrationObject&)>& visit) {
    // Works in two passes: the scan collects the objects the visitor changed, and the updates
    // follow once it has ended, so the scan cannot meet its own changes. Changed rows are held in
    // memory until then, and an error during the scan leaves the table untouched.
    auto cols = tableColumns(*db_, std::string(entity));
    if (!cols) return cols.error();
    if (cols->empty()) return makeStoreError(StoreErrc::misuse, "no stored entity '" + std::string(entity) + "'");
    std::vector<std::string> names;
    std::string select = "SELECT rowid";
    for (const auto& c : *cols) {
        names.push_back(c.name);
        select += ", " + quoteIdentifier(c.name);
    }
    select += " FROM " + quoteIdentifier(entity);
    auto st = db_->prepare(select);
    if (!st) return st.error();
    std::vector<std::pair<std::int64_t, MigrationObject>> changed;
    for (;;) {
        auto row = st->step();
        if (!row) return row.error();
        if (!*row) break;
        // A copy for this row, because set appends a name it does not know. The grown list is how
        // the mistake is noticed after the visit, and the first extra name goes into the message.
        std::vector<std::string> rowColumns = names;
        MigrationObject object;
        object.columns_ = &rowColumns;
        // Column 0 of the result is the rowid, so property i is at i + 1.
        for (std::size_t i = 0; i < names.size(); ++i) object.values_.push_back(st->columnValue(static_cast<int>(i) + 1));
        object.changed_.assign(names.size(), false);
        visit(object);
        if (rowColumns.size() != names.size()) {
            return makeStoreError(StoreErrc::misuse, "migration: no property '" + rowColumns[names.size()] +
                                                         "' in '" + std::string(entity) + "'");
        }
        // rowColumns ends with this iteration while the object may live on in changed, so the
        // pointer is cleared first. The second pass goes by position in names instead.
        object.columns_ = nullptr;
        if (std::find(object.changed_.begin(), object.changed_.end(), true) != object.changed_.end()) {
            changed.emplace_back(st->columnInt(0), std::move(object));
        }
    }
    for (auto& [rowid, object] : changed) {
        std::string sql = "UPDATE " + quoteIdentifier(entity) + " SET ";
        std::vector<Value> params;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (!object.changed_[i]) continue;
            // A parameter already present means an assignment already written. With the second and
            // third of three columns changed, the text is SET b = ?, c = ? and the rowid is the
            // last parameter.
            if (!params.empty()) sql += ", ";
            sql += quoteIdentifier(names[i]) + " = ?";
            params.push_back(object.values_[i]);
        }
        sql += " WHERE rowid = ?";
        params.emplace_back(rowid);
        if (auto r = db_->execute(sql, params); !r) return r;
    }
    return {};
}

Result<void> Migration::renameProperty(std::string_view entity, std::string_view oldName, std::string_view newName) {
    auto cols = tableColumns(*db_, std::string(entity));
    if (!cols) return cols.error();
    auto has = [&](std::string_view n) {
        return std::any_of(cols->begin(), cols->end(), [&](const ColumnInfo& c) { return c.name == n; });
    };
    // Both columns must exist: the old one from the file and the new one, which migrate has added
    // from the declared entity. The values are copied here, and the old column disappears when the
    // table is rebuilt.
    if (!has(oldName) || !has(newName)) {
        return makeStoreError(StoreErrc::misuse, "rename: '" + std::string(entity) + "' lacks '" +
                                                     std::string(has(oldName) ? newName : oldName) + "'");
    }
    return db_->execute("UPDATE " + quoteIdentifier(entity) + " SET " + quoteIdentifier(newName) + " = " +
                        quoteIdentifier(oldName));
}

Result<void> Migration::deleteData(std::string_view entity) {
    return db_->execute("DELETE FROM " + quoteIdentifier(entity));
}

// ---- Connections, one per thread and file

namespace detail {

// The state behind the instances and write transactions of one thread for one file. Members are
// destroyed in reverse order, so the cached statements go first, then an open transaction, and the
// database they use after both.
class Connection {
public:
    Database db;
    Configuration config;
    std::string key;
    // Set to the thread that creates the connection, which is the one that calls open. checkThread
    // compares against it.
    std::thread::id owner = std::this_thread::get_id();
    dev_t device = 0;
    ino_t inode = 0;
    // Holds a value exactly while a write transaction is open. checkWrite tests it, and it keeps
    // the connection in this thread's cache when invalidate or releaseFile is called.
    std::optional<Transaction> write;
    std::unordered_map<std::string, Statement> statements;

    Result<void> checkThread() const {
        if (std::this_thread::get_id() != owner) {
            return makeStoreError(StoreErrc::misuse, "database instance used from another thread");
        }
        return {};
    }

    // A cached prepared statement, reset and unbound.
    Result<Statement*> statement(const std::string& sql) {
        auto it = statements.find(sql);
        if (it == statements.end()) {
            auto st = db.prepare(sql);
            if (!st) return st.error();
            // Bounds the cache: when a new text finds 128 statements kept, they are dropped
            // together and collecting starts again. Values are parameters and not part of the
            // text, so the number of texts follows the shapes of the queries.
            if (statements.size() >= 128) statements.clear();
            it = statements.emplace(sql, std::move(*st)).first;
        }
        it->second.reset();
        return &it->second;
    }
};

namespace {

// Resets a cached statement when its use ends, so that it holds no read lock.
struct Lease {
    Statement* st;
    ~Lease() { st->reset(); }
};

// Columns come in declaration order, so result column i is property i. insert uses the same list,
// which is why its values must be in that order too.
std::string selectColumns(const EntityDescription& e) {
    std::string s;
    for (std::size_t i = 0; i < e.properties().size(); ++i) {
        if (i) s += ", ";
        s += quoteIdentifier(e.properties()[i].name);
    }
    return s;
}

// Appends to SQL that already names the table. The predicate's parameters come first and the limit
// last, matching their places in the text. As compile writes "1" for a predicate without
// conditions, WHERE is valid in that case as well.
Result<void> whereClause(const QuerySpec& q, std::string& sql, std::vector<Value>& params, bool withOrderAndLimit) {
    sql += " WHERE ";
    if (auto r = compile(q.where, *q.entity, sql, params); !r) return r;
    if (!withOrderAndLimit) return {};
    sql += " ORDER BY ";
    for (const auto& s : q.sort) {
        auto prop = resolve(*q.entity, s.property);
        if (!prop) return prop.error();
        sql += quoteIdentifier((*prop)->name) + (s.ascending ? " ASC, " : " DESC, ");
    }
    // The rowid settles ties, and is the whole order when no sort is given. Without it, rows with
    // equal sort values could change places between runs, and a limit could cut off different
    // ones.
    sql += "rowid";
    if (q.limit) {
        sql += " LIMIT ?";
        // A larger size_t would turn negative in the cast, and SQLite takes a negative LIMIT as no
        // limit.
        params.emplace_back(static_cast<std::int64_t>(std::min<std::size_t>(*q.limit, INT64_MAX)));
    }
    return {};
}

// Keeps a connection open between calls to open on the same thread, keyed by absolute path. An
// entry ends when it is erased or replaced, or when its thread ends.
thread_local std::unordered_map<std::string, std::shared_ptr<Connection>> tConnections;

// Every connection of every thread, for `closeAll`.
std::mutex gConnectionsMutex;
// Weak references, so being listed does not keep a connection open. The mutex guards the list
// itself, and registering a new connection clears out the expired ones.
std::vector<std::weak_ptr<Connection>> gConnections;

void registerConnection(const std::shared_ptr<Connection>& conn) {
    std::lock_guard lock(gConnectionsMutex);
    std::erase_if(gConnections, [](const std::weak_ptr<Connection>& known) { return known.expired(); });
    gConnections.push_back(conn);
}

bool sameEntities(const Configuration& a, const Configuration& b) {
    // Compares what decides the layout and the access mode. Entity types are compared by the
    // address of their description, as in checkEntity. Other settings, such as the migration
    // block, may differ without a new connection.
    return a.schemaVersion == b.schemaVersion && a.objectClasses == b.objectClasses && a.readOnly == b.readOnly;
}

bool fileIdentity(const std::filesystem::path& path, dev_t& device, ino_t& inode) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

// Whether the path still names the file the connection has open: the identity taken when it was
// opened, and SQLite's own open file (which tells a file deleted and made again under the same
// name apart even where the new one could take the old one's number).
bool stillAtPath(const Connection& c, const std::filesystem::path& path) {
    dev_t device = 0;
    ino_t inode = 0;
    return fileIdentity(path, device, inode) && device == c.device && inode == c.inode && !c.db.fileHasMoved();
}

}  // namespace

Result<void> checkEntity(const Connection& c, const EntityDescription& e) {
    if (auto r = c.checkThread(); !r) return r;
    // Compared by address, not by name: the description must be the very object listed in the
    // configuration, which holds when both come from the entity's one static schema.
    for (const auto* known : c.config.objectClasses) {
        if (known == &e) return {};
    }
    return makeStoreError(StoreErrc::misuse, "Object type '" + e.name() + "' is not managed by " + c.key);
}

Result<void> checkWrite(const Connection& c) {
    if (auto r = c.checkThread(); !r) return r;
    if (!c.write) return makeStoreError(StoreErrc::misuse, "write outside a write transaction");
    return {};
}

Result<void> select(Connection& c, const QuerySpec& q, const std::function<bool(const Statement&)>& row) {
    if (auto r = checkEntity(c, *q.entity); !r) return r;
    std::string sql = "SELECT " + selectColumns(*q.entity) + " FROM " + quoteIdentifier(q.entity->name());
    std::vector<Value> params;
    if (auto r = whereClause(q, sql, params, true); !r) return r;
    auto st = c.statement(sql);
    if (!st) return st.error();
    // Made before binding, so the statement is reset on each way out from here: a failed bind, a
    // failed step, a callback that stops early, or the end of the rows.
    Lease lease{*st};
    if (auto r = (*st)->bindAll(params); !r) return r;
    for (;;) {
        auto more = (*st)->step();
        if (!more) return more.error();
        // The callback ends the query by returning false. The statement it is given is reset on
        // return, so it must take what it needs from a row during the call.
        if (!*more || !row(**st)) return {};
    }
}

Result<std::size_t> count(Connection& c, const QuerySpec& q) {
    if (auto r = checkEntity(c, *q.entity); !r) return r.error();
    // The limit has to act on the matching rows inside the subquery. Directly on count(*) it would
    // apply to the single result row: with 10 matches and a limit of 3 the answer would be 10 and
    // not 3. Without a limit the order is left out, as it cannot affect the count.
    std::string sql = "SELECT count(*) FROM (SELECT 1 FROM " + quoteIdentifier(q.entity->name());
    std::vector<Value> params;
    if (auto r = whereClause(q, sql, params, q.limit.has_value()); !r) return r.error();
    sql += ")";
    auto st = c.statement(sql);
    if (!st) return st.error();
    Lease lease{*st};
    if (auto r = (*st)->bindAll(params); !r) return r.error();
    auto more = (*st)->step();
    if (!more) return more.error();
    return static_cast<std::size_t>((*st)->columnInt(0));
}

Result<std::size_t> remove(Connection& c, const QuerySpec& q) {
    if (auto r = checkEntity(c, *q.entity); !r) return r.error();
    if (auto r = checkWrite(c); !r) return r.error();
    const std::string table = quoteIdentifier(q.entity->name());
    // The rows are chosen by a subquery because a plain SQLite build has no ORDER BY or LIMIT on
    // DELETE. A limited removal thus takes the first rows in the query's order.
    std::string sql = "DELETE FROM " + table + " WHERE rowid IN (SELECT rowid FROM " + table;
    std::vector<Value> params;
    if (auto r = whereClause(q, sql, params, true); !r) return r.error();
    sql += ")";
    auto st = c.statement(sql);
    if (!st) return st.error();
    Lease lease{*st};
    if (auto r = (*st)->bindAll(params); !r) return r.error();
    if (auto r = (*st)->run(); !r) return r.error();
    // Must be read right after the statement ran, since the next write on this connection replaces
    // the number.
    return static_cast<std::size_t>(c.db.changes());
}

Result<void> insert(Connection& c, const EntityDescription& e, const std::vector<Value>& values, bool update) {
    if (auto r = checkEntity(c, e); !r) return r;
    const auto& props = e.properties();
    for (std::size_t i = 0; i < props.size(); ++i) {
        // Expects one value per property, in declaration order. Checking here lets the error name
        // the property, and it also catches a null key before SQLite sees it.
        if (props[i].notNull() && isNull(values[i])) {
            return makeStoreError(StoreErrc::constraint, "Property '" + props[i].name + "' of '" + e.name() +
                                                             "' is required but has no value");
        }
    }
    const auto* pk = e.primaryKeyProperty();
    if (update && !pk) {
        return makeStoreError(StoreErrc::misuse, "'" + e.name() + "' has no primary key to update by");
    }
    std::string sql = "INSERT INTO " + quoteIdentifier(e.name()) + " (" + selectColumns(e) + ") VALUES (";
    for (std::size_t i = 0; i < props.size(); ++i) sql += i ? ", ?" : "?";
    sql += ")";
    if (update) {
        std::string sets;
        for (const auto& p : props) {
            if (p.primaryKey) continue;
            if (!sets.empty()) sets += ", ";
            sets += quoteIdentifier(p.name) + " = excluded." + quoteIdentifier(p.name);
        }
        // For id, title and order with id as key, a row with a known id gets title =
        // excluded.title and order = excluded.order, where excluded is the row offered. The
        // existing row is updated in place and keeps its rowid. With no property besides the key
        // there is nothing to set, so a known key is left as it is.
        sql += " ON CONFLICT(" + quoteIdentifier(pk->name) + ") DO " + (sets.empty() ? "NOTHING" : "UPDATE SET " + sets);
    }
    auto st = c.statement(sql);
    if (!st) return st.error();
    Lease lease{*st};
    if (auto r = (*st)->bindAll(values); !r) return r;
    return (*st)->run();
}

}  // namespace detail

// ---- WriteTransaction

WriteTransaction::WriteTransaction(WriteTransaction&& other) noexcept : conn_(std::move(other.conn_)) {}

WriteTransaction& WriteTransaction::operator=(WriteTransaction&& other) noexcept {
    if (this != &other) {
        // A transaction this handle still holds is rolled back before it takes over the other one.
        cancel();
        conn_ = std::move(other.conn_);
    }
    return *this;
}

WriteTransaction::~WriteTransaction() { cancel(); }

Result<void> WriteTransaction::ready() const {
    // The handle is empty after commit, cancel or a move, so using it afterwards gives an error
    // and does not reach a later transaction on the same connection.
    if (!conn_) return makeStoreError(StoreErrc::misuse, "write transaction has ended");
    return detail::checkWrite(*conn_);
}

bool WriteTransaction::active() const { return conn_ && conn_->write.has_value(); }

Result<void> WriteTransaction::commit() {
    if (auto r = ready(); !r) return r;
    // The result is kept while the transaction is cleared from the connection. The handle has
    // ended even when the commit fails, so a retry needs a new transaction.
    auto r = conn_->write->commit();
    conn_->write.reset();
    conn_.reset();
    return r;
}

void WriteTransaction::cancel() {
    // Does nothing on an empty handle, so the destructor can call this after a commit, a cancel or
    // a move.
    if (!conn_) return;
    conn_->write.reset();  // rolls back
    conn_.reset();
}

Result<void> WriteTransaction::removeAllObjects() {
    if (auto r = ready(); !r) return r;
    for (const auto* e : conn_->config.objectClasses) {
        if (auto r = conn_->db.execute("DELETE FROM " + quoteIdentifier(e->name())); !r) return r;
    }
    return {};
}

// ---- ObjectDatabase

Result<ObjectDatabase> ObjectDatabase::open(const Configuration& configuration) {
    if (configuration.fileURL.empty()) return makeStoreError(StoreErrc::misuse, "configuration without a file");
    if (configuration.objectClasses.empty()) {
        return makeStoreError(StoreErrc::misuse, "configuration without entity types");
    }
    std::error_code ec;
    // The normalised absolute path is the cache key, so "data/../a.realm" and "a.realm" share one
    // connection. The work is purely on the text: symbolic links are not resolved, and two links
    // to one file get separate entries.
    auto absolute = std::filesystem::absolute(configuration.fileURL, ec).lexically_normal();
    if (ec) return makeStoreError(StoreErrc::io, "bad path " + configuration.fileURL.string());
    const std::string key = absolute.string();

    auto& cache = detail::tConnections;
    if (auto it = cache.find(key); it != cache.end()) {
        auto& cached = it->second;
        // The same instance, also while it is in a write transaction (which it then shares).
        if (cached->db.isOpen() && detail::sameEntities(cached->config, configuration) &&
            detail::stillAtPath(*cached, absolute)) {
            cached->config = configuration;  // the same layout; the rest (migration block) may differ
            return ObjectDatabase(cached);
        }
        // A cached connection that no longer fits is dropped from the cache, though instances that
        // hold it keep it alive. One with an open write stays listed here until a successful open
        // replaces it below.
        if (!cached->write) cache.erase(it);
    }

    OpenOptions options;
    options.readOnly = configuration.readOnly;
    options.create = configuration.createIfMissing;
    options.busyTimeoutMs = configuration.busyTimeoutMs;
    options.memoryMapBytes = configuration.memoryMapBytes;
    auto conn = std::make_shared<detail::Connection>();
    // The identity is taken after SQLite opened the file and then checked against SQLite's own
    // open file: a file replaced in between (by another program, or a thread of this one) would
    // otherwise be remembered under the new file's identity while the connection writes into the
    // old one. Such an open starts again with the file now at the path.
    for (int attempt = 1;; ++attempt) {
        auto db = Database::open(absolute, options);
        if (!db) return db.error();
        // Runs before the connection is cached or registered. If it fails, the database closes
        // with this scope and no half-prepared connection can be found later.
        if (auto r = SchemaSync{*db, configuration}.run(); !r) return r.error();
        if (detail::fileIdentity(absolute, conn->device, conn->inode) && !db->fileHasMoved()) {
            conn->db = std::move(*db);
            break;
        }
        // Three attempts in all, so a file that keeps being replaced ends in an error and not in
        // an endless loop.
        if (attempt == 3) return makeStoreError(StoreErrc::io, absolute.string() + ": replaced while it was opened");
    }
    conn->config = configuration;
    conn->key = key;
    cache[key] = conn;
    detail::registerConnection(conn);
    return ObjectDatabase(conn);
}

const Configuration& ObjectDatabase::configuration() const { return conn_->config; }

Result<WriteTransaction> ObjectDatabase::beginWrite() {
    if (auto r = conn_->checkThread(); !r) return r.error();
    if (conn_->config.readOnly) return makeStoreError(StoreErrc::misuse, "write to a read-only database");
    if (conn_->write) return makeStoreError(StoreErrc::misuse, "a write transaction is already in progress");
    // An immediate transaction asks for SQLite's write lock now. A competing writer therefore
    // shows up here, before any work is done, and not at the first change.
    auto tx = Transaction::begin(conn_->db, Transaction::Kind::immediate);
    if (!tx) return tx.error();
    conn_->write.emplace(std::move(*tx));
    return WriteTransaction(conn_);
}

Result<void> ObjectDatabase::write(const std::function<Result<void>(WriteTransaction&)>& body) {
    auto tx = beginWrite();
    if (!tx) return tx.error();
    // An error from the body rolls everything back and is returned as it is. An exception has the
    // same effect through the destructor of tx. The body should leave committing to this method:
    // after its own commit, the one below would report that the transaction has ended.
    if (auto r = body(*tx); !r) {
        tx->cancel();
        return r;
    }
    return tx->commit();
}

bool ObjectDatabase::inWriteTransaction() const { return conn_->write.has_value(); }

void ObjectDatabase::invalidate() {
    // A call from another thread is ignored, as the cache looked up below belongs to the calling
    // thread.
    if (!conn_->checkThread()) return;
    auto& cache = detail::tConnections;
    // The next open on this thread then makes a new connection, while existing instances go on
    // with this one. The entry must still be this connection, because a later open may have
    // replaced it. During a write nothing is dropped.
    if (auto it = cache.find(conn_->key); it != cache.end() && it->second == conn_ && !conn_->write) {
        cache.erase(it);
    }
    if (!conn_->write) conn_->statements.clear();
}

bool ObjectDatabase::releaseFile(const std::filesystem::path& file) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(file, ec).lexically_normal();
    if (ec) return false;
    auto& cache = detail::tConnections;
    if (auto it = cache.find(absolute.string()); it != cache.end() && !it->second->write) {
        cache.erase(it);  // closes it, unless an instance still holds it
    }
    dev_t device = 0;
    ino_t inode = 0;
    // A file that does not exist has no identity to look for, so it counts as released.
    if (!detail::fileIdentity(absolute, device, inode)) return true;
    std::lock_guard lock(detail::gConnectionsMutex);
    // Compares device and inode and not the path, so a connection that opened the same file under
    // another name is found as well. The result is false while any thread still has it open.
    return std::none_of(detail::gConnections.begin(), detail::gConnections.end(), [&](const auto& known) {
        const auto conn = known.lock();
        return conn && conn->db.isOpen() && conn->device == device && conn->inode == inode;
    });
}

void ObjectDatabase::closeAll() {
    std::lock_guard lock(detail::gConnectionsMutex);
    for (const auto& known : detail::gConnections) {
        const auto conn = known.lock();
        // Connections that are already gone are passed over, and one with an open write stays
        // open.
        if (!conn || conn->write) continue;
        // The statements first: a connection with statements left would close only with the last.
        conn->statements.clear();
        // Assigning an empty database closes the old one, but the connection object stays in its
        // thread's cache. The isOpen test in open notices this and makes a new connection.
        conn->db = Database();
    }
    // Connections left open because of a write stay listed, so a later call can still reach them.
    std::erase_if(detail::gConnections, [](const std::weak_ptr<detail::Connection>& known) {
        const auto conn = known.lock();
        return !conn || !conn->db.isOpen();
    });
}

}  // namespace kelvra::store
