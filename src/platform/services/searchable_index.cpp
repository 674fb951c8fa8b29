/*
 * Stores items in one SQLite FTS5 table and finds them again by word prefixes. Every public
 * operation except construction takes the lock first, and the reading and writing ones then call
 * open(), so the file is opened lazily and reopened after close(). Keywords travel as one
 * newline-joined column, joined on the way in and split on the way out. Search text is rewritten
 * into a quoted match expression before it reaches SQLite.
 */
#include "platform/services/searchable_index.h"

#include <ostream>

#include "platform/foundation/paths.h"
#include "platform/store/database.h"

namespace kelvra {

std::ostream& operator<<(std::ostream& os, const SearchableItem& item) {
    return os << "SearchableItem{" << item.domainIdentifier << "/" << item.uniqueIdentifier << " \"" << item.title
              << "\"}";
}

// A non-null impl_ means that the file is open and the items table exists. The type is complete
// only here, which is why the destructor is defaulted in this file.
struct SearchableIndex::Impl {
    store::Database db;
};

namespace {

std::string joinKeywords(const std::vector<std::string>& keywords) {
    std::string out;
    for (const auto& k : keywords) {
        if (!out.empty()) out += '\n';
        out += k;
    }
    return out;
}

// Reverses joinKeywords: "a\nb" finds the break at 1, pushes "a", restarts at 2, finds no other
// break and pushes "b". The early return matters because an item without keywords is stored as
// empty text, and the loop alone would turn that into one empty keyword.
std::vector<std::string> splitKeywords(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    if (text.empty()) return out;
    while (true) {
        auto at = text.find('\n', start);
        out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

// Each word of the text as a quoted FTS5 string with a prefix star: "word"*. Quotes inside a word
// are doubled, so the text can never be read as query syntax.
std::string matchExpression(const std::string& text) {
    // For example, big "red becomes "big"* """red"*. The space between two terms is an implicit
    // AND in FTS5, so an item has to match both words.
    std::string out;
    std::string word;
    auto flush = [&] {
        if (word.empty()) return;
        if (!out.empty()) out += ' ';
        out += '"';
        for (char c : word) {
            if (c == '"') out += '"';
            out += c;
        }
        out += "\"*";
        word.clear();
    };
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            flush();
        } else {
            word += c;
        }
    }
    // The last word has no whitespace after it, so it is still waiting here.
    flush();
    return out;
}

}  // namespace

SearchableIndex& SearchableIndex::defaultSearchableIndex() {
    static auto* index = new SearchableIndex(Paths::dataDirectory() / "spotlight.sqlite");  // never released
    return *index;
}

SearchableIndex::SearchableIndex(std::filesystem::path file) : file_(std::move(file)) {}
SearchableIndex::~SearchableIndex() = default;

// Caller holds mutex_, which is not recursive, so this must not lock it again. Calling it on an
// open index costs nothing.
Result<void> SearchableIndex::open() {
    if (impl_) return {};
    // The error code keeps directory creation from throwing; the result that counts is that of
    // opening the database below.
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    auto db = store::Database::open(file_);
    if (!db) return db.error();
    // UNINDEXED columns are stored and returned but do not take part in MATCH, so identifiers and
    // content types are never found as words.
    auto made = db->execute(
        "CREATE VIRTUAL TABLE IF NOT EXISTS items USING fts5(uniqueIdentifier UNINDEXED, domainIdentifier UNINDEXED, "
        "contentType UNINDEXED, title, contentDescription, keywords)");
    if (!made) return made.error();
    // Set only after the table has been made: a failure above leaves impl_ null, and the next call
    // tries again from the start.
    impl_ = std::make_unique<Impl>();
    impl_->db = std::move(*db);
    return {};
}

void SearchableIndex::indexSearchableItems(const std::vector<SearchableItem>& items,
                                           const std::function<void(const std::optional<Error>&)>& completion) {
    std::optional<Error> error;
    {
        std::lock_guard lock(mutex_);
        // The steps sit in a lambda so that each early return ends in the same place, where the
        // error is kept for the completion. Returning before commit() leaves the transaction
        // uncommitted.
        auto write = [&]() -> Result<void> {
            if (auto opened = open(); !opened) return opened;
            auto& db = impl_->db;
            auto transaction = store::Transaction::begin(db);
            if (!transaction) return transaction.error();
            for (const auto& item : items) {
                // The table has no unique key, so replacing means deleting first. If the list
                // holds the same identifier and domain twice, the later entry wins.
                if (auto r = db.execute("DELETE FROM items WHERE uniqueIdentifier = ? AND domainIdentifier = ?",
                                        {item.uniqueIdentifier, item.domainIdentifier});
                    !r) {
                    return r;
                }
                if (auto r = db.execute("INSERT INTO items(uniqueIdentifier, domainIdentifier, contentType, title, "
                                        "contentDescription, keywords) VALUES (?, ?, ?, ?, ?, ?)",
                                        {item.uniqueIdentifier, item.domainIdentifier, item.contentType, item.title,
                                         item.contentDescription, joinKeywords(item.keywords)});
                    !r) {
                    return r;
                }
            }
            return transaction->commit();
        };
        if (auto r = write(); !r) error = r.error();
    }
    // Called after the lock is released, so the completion may use this index again without
    // deadlocking. It gets an empty optional on success, also for an empty list.
    if (completion) completion(error);
}

Result<std::vector<SearchableItem>> SearchableIndex::search(const std::string& text, std::size_t limit) {
    std::lock_guard lock(mutex_);
    if (auto opened = open(); !opened) return opened.error();
    std::vector<SearchableItem> found;
    const auto expression = matchExpression(text);
    // Text that is empty or all whitespace finds nothing, and the query is not run.
    if (expression.empty()) return found;
    // Lower rank is better in FTS5, so ascending order puts the best match first. The column order
    // here must stay in step with the indexes read below and with the field order of
    // SearchableItem.
    auto statement = impl_->db.prepare(
        "SELECT uniqueIdentifier, domainIdentifier, contentType, title, contentDescription, keywords FROM items "
        "WHERE items MATCH ? ORDER BY rank LIMIT ?");
    if (!statement) return statement.error();
    if (auto r = statement->bindAll({expression, static_cast<std::int64_t>(limit)}); !r) return r.error();
    while (true) {
        auto row = statement->step();
        // A failure part way through returns the error alone; rows already collected are dropped.
        if (!row) return row.error();
        if (!*row) break;
        found.push_back(SearchableItem{statement->columnText(0), statement->columnText(1), statement->columnText(2),
                                       statement->columnText(3), statement->columnText(4),
                                       splitKeywords(statement->columnText(5))});
    }
    return found;
}

Result<std::size_t> SearchableIndex::count() {
    std::lock_guard lock(mutex_);
    if (auto opened = open(); !opened) return opened.error();
    auto value = impl_->db.queryValue("SELECT count(*) FROM items");
    if (!value) return value.error();
    return static_cast<std::size_t>(std::get<std::int64_t>(*value));
}

void SearchableIndex::close() {
    std::lock_guard lock(mutex_);
    impl_.reset();
}

Result<void> SearchableIndex::deleteAllSearchableItems() {
    std::lock_guard lock(mutex_);
    if (auto opened = open(); !opened) return opened;
    return impl_->db.execute("DELETE FROM items");
}

}  // namespace kelvra
