#pragma once
// The object database: typed entities kept in an SQLite file, one table per entity type
// (entity.h), with schema versions and migrations.
//
//   auto db = ObjectDatabase::open(config);                 // this thread's instance
//   auto spot = db->object<KLVSpot>(42);                   // by primary key: a copy, or none
//   auto near = db->objects<KLVSpot>()
//                   .filter(field("lat") >= south && field("lat") <= north)
//                   .sorted("favoriteCount", false)
//                   .limit(10)
//                   .all();
//   auto write = db->beginWrite();                          // BEGIN IMMEDIATE
//   write->addOrUpdate(spot);                               // create or update by primary key
//   write->remove(db->objects<KLVSpot>().filter(field("spotID").in(ids)));
//   write->commit();                                        // or cancel(); destruction cancels
//
// Threads: `open` hands out the calling thread's instance for the file (one SQLite connection per
// thread and file, WAL mode, so readers never wait for a writer and never see a half-written
// transaction). An `ObjectDatabase` and its transactions are used on the thread that opened it;
// any use from another thread fails with `StoreErrc::misuse`. Everything read is a copy, so
// entities themselves never cross threads.
//
// Opening checks the file against the configuration: a new file gets the tables and the schema
// version; a file of a lower schema version is migrated (new tables and columns are added, the
// migration block runs, then tables are rebuilt to the declared layout, all in one transaction);
// a file of a higher version, a layout change without a new version, or a failing migration is
// `unmigratable`. Errors say whether the file is at fault (see store_error.h).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/store/database.h"
#include "platform/store/entity.h"
#include "platform/store/store_error.h"

namespace kelvra::store {

class Migration;

struct Configuration {
    std::filesystem::path fileURL;
    std::uint64_t schemaVersion = 0;
    // Runs when the file's schema version is lower than `schemaVersion`, inside the migration
    // transaction; an error aborts the migration and the open fails as unmigratable.
    std::function<Result<void>(Migration&)> migrationBlock;
    // The entity types of this file (exactly these tables are created and checked).
    std::vector<const EntityDescription*> objectClasses;
    bool readOnly = false;
    // Whether opening makes the file when it is missing. A file that must come from elsewhere (a
    // copy of a seed) is not made empty in its place: a missing one fails to open (`io`).
    bool createIfMissing = true;
    int busyTimeoutMs = 5000;
    // Read through a memory map up to this size (see OpenOptions::memoryMapBytes). Searches and
    // lists read rows scattered over the whole file; through the map they cost no read call and no
    // copy per page, and no heap: the pages are the kernel's file cache, shared by every thread's
    // connection (a private page cache of that size would be held once per thread).
    std::int64_t memoryMapBytes = std::int64_t{128} << 20;

    // The process-wide default configuration (a copy). Until one is set it names
    // "default.realm" in the data directory, schema version 0 and no entity types.
    static Configuration defaultConfiguration();
    static void setDefaultConfiguration(Configuration configuration);
};

// ---- Migration

// One stored object during a migration: the columns of the old layout, and the new columns
// added for this migration (holding their default values until set).
class MigrationObject {
public:
    Value get(std::string_view column) const;
    void set(std::string_view column, Value value);

private:
    friend class Migration;
    std::vector<std::string>* columns_ = nullptr;
    std::vector<Value> values_;
    std::vector<bool> changed_;
};

class Migration {
public:
    std::uint64_t oldSchemaVersion() const { return oldVersion_; }
    std::uint64_t newSchemaVersion() const { return newVersion_; }

    // Visits every stored object of the entity; changes made with `set` are written back.
    Result<void> enumerateObjects(std::string_view entity,
                                  const std::function<void(MigrationObject&)>& visit);
    // Copies the values of an old property into a property of the new layout.
    Result<void> renameProperty(std::string_view entity, std::string_view oldName,
                                std::string_view newName);
    // Deletes every stored object of the entity.
    Result<void> deleteData(std::string_view entity);
    // The connection itself, for anything else (bound parameters only).
    Database& database() { return *db_; }

private:
    friend struct SchemaSync;
    Migration(Database& db, std::uint64_t oldVersion, std::uint64_t newVersion)
        : db_(&db), oldVersion_(oldVersion), newVersion_(newVersion) {}
    Database* db_;
    std::uint64_t oldVersion_;
    std::uint64_t newVersion_;
};

// ---- Predicates

class Predicate {
public:
    enum class Op { eq, ne, lt, le, gt, ge, in, contains, beginsWith, all, any, negate, always };

    struct Node {
        Op op = Op::always;
        std::string property;
        Value value;
        std::vector<Value> values;
        std::vector<Predicate> children;
    };

    Predicate() : Predicate(Node{}) {}  // matches everything

    static Predicate compare(std::string property, Op op, Value value);
    static Predicate in(std::string property, std::vector<Value> values);
    // Text matching, case- and diacritic-sensitive; the text is matched literally (no wildcards).
    static Predicate contains(std::string property, std::string text);
    static Predicate beginsWith(std::string property, std::string text);

    friend Predicate operator&&(Predicate a, Predicate b);
    friend Predicate operator||(Predicate a, Predicate b);
    friend Predicate operator!(Predicate a);

    const Node& node() const { return *node_; }

private:
    explicit Predicate(Node node) : node_(std::make_shared<const Node>(std::move(node))) {}
    std::shared_ptr<const Node> node_;
};

std::ostream& operator<<(std::ostream& os, const Predicate& p);

// A property in a predicate: `field("lat") >= 10.5`, `field("itemID") == id`,
// `field("spotID").in(ids)`, `field("searchName").contains(" kite")`.
// `==` and `!=` treat NULL as a value (`field("x") == nullptr` finds the nulls).
class Field {
public:
    explicit Field(std::string name) : name_(std::move(name)) {}

    template <class V> Predicate operator==(const V& v) const { return cmp(Predicate::Op::eq, toValue(v)); }
    template <class V> Predicate operator!=(const V& v) const { return cmp(Predicate::Op::ne, toValue(v)); }
    template <class V> Predicate operator<(const V& v) const { return cmp(Predicate::Op::lt, toValue(v)); }
    template <class V> Predicate operator<=(const V& v) const { return cmp(Predicate::Op::le, toValue(v)); }
    template <class V> Predicate operator>(const V& v) const { return cmp(Predicate::Op::gt, toValue(v)); }
    template <class V> Predicate operator>=(const V& v) const { return cmp(Predicate::Op::ge, toValue(v)); }

    template <class V>
    Predicate in(const std::vector<V>& values) const {
        std::vector<Value> vs;
        vs.reserve(values.size());
        for (const auto& v : values) vs.push_back(toValue(v));
        return Predicate::in(name_, std::move(vs));
    }
    Predicate contains(std::string text) const { return Predicate::contains(name_, std::move(text)); }
    Predicate beginsWith(std::string text) const { return Predicate::beginsWith(name_, std::move(text)); }

private:
    Predicate cmp(Predicate::Op op, Value v) const { return Predicate::compare(name_, op, std::move(v)); }
    std::string name_;
};

inline Field field(std::string name) { return Field(std::move(name)); }

struct SortDescriptor {
    std::string property;
    bool ascending = true;
};

// ---- Internals shared by the templates below

namespace detail {

class Connection;

struct QuerySpec {
    const EntityDescription* entity = nullptr;
    Predicate where;
    std::vector<SortDescriptor> sort;
    std::optional<std::size_t> limit;
};

// Calls `row` for every selected row; its columns are the entity's properties in order.
// `row` returns false to stop.
Result<void> select(Connection& c, const QuerySpec& q, const std::function<bool(const Statement&)>& row);
Result<std::size_t> count(Connection& c, const QuerySpec& q);
Result<std::size_t> remove(Connection& c, const QuerySpec& q);
Result<void> insert(Connection& c, const EntityDescription& e, const std::vector<Value>& values, bool update);
Result<void> checkEntity(const Connection& c, const EntityDescription& e);
Result<void> checkWrite(const Connection& c);

template <class T>
T decodeRow(const Statement& st) {
    const auto& schema = entitySchema<T>();
    T object{};
    for (std::size_t i = 0; i < schema.properties().size(); ++i) {
        schema.set(object, i, st.columnValue(static_cast<int>(i)));
    }
    return object;
}

}  // namespace detail

// ---- Queries

template <class T>
class Query {
public:
    // ANDed with any earlier filter.
    Query filter(Predicate p) const {
        Query q = *this;
        q.spec_.where = q.hasWhere_ ? (spec_.where && std::move(p)) : std::move(p);
        q.hasWhere_ = true;
        return q;
    }
    // Sort keys apply in the order given; equal objects stay in storage order.
    Query sorted(std::string property, bool ascending = true) const {
        Query q = *this;
        q.spec_.sort.push_back({std::move(property), ascending});
        return q;
    }
    Query sorted(const std::vector<SortDescriptor>& descriptors) const {
        Query q = *this;
        q.spec_.sort.insert(q.spec_.sort.end(), descriptors.begin(), descriptors.end());
        return q;
    }
    Query limit(std::size_t n) const {
        Query q = *this;
        q.spec_.limit = n;
        return q;
    }

    Result<std::vector<T>> all() const {
        std::vector<T> out;
        auto r = detail::select(*conn_, spec_, [&](const Statement& st) {
            out.push_back(detail::decodeRow<T>(st));
            return true;
        });
        if (!r) return r.error();
        return out;
    }
    Result<std::optional<T>> first() const {
        std::optional<T> out;
        auto r = detail::select(*conn_, limit(1).spec_, [&](const Statement& st) {
            out = detail::decodeRow<T>(st);
            return false;
        });
        if (!r) return r.error();
        return out;
    }
    // Visits the objects in order; `visit` returns false to stop.
    Result<void> forEach(const std::function<bool(T&&)>& visit) const {
        return detail::select(*conn_, spec_, [&](const Statement& st) { return visit(detail::decodeRow<T>(st)); });
    }
    Result<std::size_t> count() const { return detail::count(*conn_, spec_); }

    const detail::QuerySpec& spec() const { return spec_; }

private:
    friend class ObjectDatabase;
    friend class WriteTransaction;
    Query(std::shared_ptr<detail::Connection> conn, const EntityDescription* e) : conn_(std::move(conn)) {
        spec_.entity = e;
    }
    std::shared_ptr<detail::Connection> conn_;
    detail::QuerySpec spec_;
    bool hasWhere_ = false;
};

// ---- Write transactions

class WriteTransaction {
public:
    WriteTransaction(WriteTransaction&& other) noexcept;
    WriteTransaction& operator=(WriteTransaction&& other) noexcept;
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    ~WriteTransaction();  // cancels when not committed

    // Inserts; an object whose primary key is already stored is a constraint error.
    template <class T>
    Result<void> add(const T& object) {
        return write(object, false);
    }
    // Inserts, or updates every property of the stored object with the same primary key.
    template <class T>
    Result<void> addOrUpdate(const T& object) {
        return write(object, true);
    }
    // Deletes the object with this primary key; the number deleted (0 or 1).
    template <class T, class K>
    Result<std::size_t> removeObject(const K& primaryKey) {
        if (auto r = ready(); !r) return r.error();
        const auto& schema = entitySchema<T>();
        const auto* pk = schema.primaryKeyProperty();
        if (!pk) return makeStoreError(StoreErrc::misuse, "'" + schema.name() + "' has no primary key");
        return remove(Query<T>(conn_, &schema).filter(field(pk->name) == primaryKey));
    }
    // Deletes every object the query selects (its sort and limit apply); the number deleted.
    template <class T>
    Result<std::size_t> remove(const Query<T>& query) {
        if (auto r = ready(); !r) return r.error();
        return detail::remove(*conn_, query.spec());
    }
    template <class T>
    Result<std::size_t> removeAll() {
        return remove(Query<T>(conn_, &entitySchema<T>()));
    }
    // Deletes every object of every entity type of the configuration.
    Result<void> removeAllObjects();

    Result<void> commit();
    void cancel();
    bool active() const;

private:
    friend class ObjectDatabase;
    explicit WriteTransaction(std::shared_ptr<detail::Connection> conn) : conn_(std::move(conn)) {}
    // Success while this transaction is open on the calling thread.
    Result<void> ready() const;

    template <class T>
    Result<void> write(const T& object, bool update) {
        const auto& schema = entitySchema<T>();
        if (auto r = ready(); !r) return r;
        std::vector<Value> values;
        values.reserve(schema.properties().size());
        for (std::size_t i = 0; i < schema.properties().size(); ++i) values.push_back(schema.get(object, i));
        return detail::insert(*conn_, schema, values, update);
    }

    std::shared_ptr<detail::Connection> conn_;
};

// ---- The database

class ObjectDatabase {
public:
    // The calling thread's instance for the configuration's file, opened (and migrated) on
    // first use. A file removed or replaced on disk since is opened afresh: the cached connection
    // is used again only while the path still names the very file it has open (the device and
    // inode taken when it was opened, and SQLite's own view of its open file), so a write never
    // goes to a file that was deleted and made again, even when it was replaced during the open.
    static Result<ObjectDatabase> open(const Configuration& configuration);
    static Result<ObjectDatabase> openDefault() { return open(Configuration::defaultConfiguration()); }

    const Configuration& configuration() const;

    template <class T, class K>
    Result<std::optional<T>> object(const K& primaryKey) const {
        const auto& schema = entitySchema<T>();
        const auto* pk = schema.primaryKeyProperty();
        if (!pk) return makeStoreError(StoreErrc::misuse, "'" + schema.name() + "' has no primary key");
        return objects<T>().filter(field(pk->name) == primaryKey).first();
    }
    template <class T>
    Query<T> objects() const {
        return Query<T>(conn_, &entitySchema<T>());
    }

    // Starts a write transaction (one at a time per instance). Waits for another writer up to
    // the configuration's busy timeout.
    Result<WriteTransaction> beginWrite();
    // Runs `body` in a write transaction: committed when it returns success, cancelled when it
    // returns an error (which is handed back).
    Result<void> write(const std::function<Result<void>(WriteTransaction&)>& body);
    bool inWriteTransaction() const;

    // Lets go of this thread's cached connection to the file: the next `open` on this thread
    // starts afresh. This instance stays usable.
    void invalidate();

    // Lets go of the calling thread's idle connection to the file now at `file` and tells whether
    // the file is then free: true when no connection of the process has it open (another thread's,
    // one inside a write transaction, or one an instance still holds), or when there is no file.
    static bool releaseFile(const std::filesystem::path& file);

    // Closes every thread's connection to every file, for the end of the program once no other
    // thread works with one: each file takes in its write-ahead log and its "-wal" and "-shm"
    // files go. A connection inside a write transaction stays open. An instance used afterwards
    // answers that its database is closed; the next `open` opens the file afresh.
    static void closeAll();

private:
    explicit ObjectDatabase(std::shared_ptr<detail::Connection> conn) : conn_(std::move(conn)) {}
    std::shared_ptr<detail::Connection> conn_;
};

}  // namespace kelvra::store
