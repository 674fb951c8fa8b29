/*
 * Opens an object database for a single operation and, for writes, runs the caller's change inside
 * one transaction. Failures are logged here, so callers only test the result.
 */
#include "app/offline/klv_offline_database.h"

#include <string>

#include "app/analytics/klv_log.h"

namespace kelvra {

std::optional<store::ObjectDatabase> KLVOpenOfflineDatabase(const store::Configuration& configuration,
                                                            const char* failureFormat) {
    std::error_code ec;
    // The error code overload keeps a file system error from throwing; the open below decides the
    // result.
    std::filesystem::create_directories(configuration.fileURL.parent_path(), ec);
    auto db = store::ObjectDatabase::open(configuration);
    if (db) return std::move(*db);
    KLVLogMessage(KlgLogLevel::error, __func__, nullptr, failureFormat, configuration.fileURL.string(), db.error().description);
    return std::nullopt;
}

void KLVLogOfflineStoreError(const char* tag, const Error& error) {
    KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "[%@] %@", std::string(tag), error.description);
}

bool KLVWriteOfflineDatabase(const store::Configuration& configuration, const char* failureFormat, const char* tag,
                             const std::function<Result<void>(store::ObjectDatabase&, store::WriteTransaction&)>& change) {
    auto db = KLVOpenOfflineDatabase(configuration, failureFormat);
    // The open has already logged its failure.
    if (!db) return false;
    auto write = db->beginWrite();
    if (!write) {
        KLVLogOfflineStoreError(tag, write.error());
        return false;
    }
    auto done = change(*db, *write);
    // Commits only if the change succeeded. Either way the variable ends up holding the one error
    // to log, from the change or from the commit.
    if (done) done = write->commit();
    if (!done) KLVLogOfflineStoreError(tag, done.error());
    return done.ok();
}

}  // namespace kelvra
