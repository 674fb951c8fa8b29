#pragma once
// Errors of the store. Every failure of platform/store is an `Error` of the domain
// "kelvra.store" whose code is one of `StoreErrc`. Callers that may replace a damaged file ask
// `isCorruptOrUnmigratable`: only that kind of failure justifies throwing a file away; a busy,
// unreadable or full disk is not the file's fault.

#include <iosfwd>
#include <string>

#include "platform/foundation/error.h"

namespace kelvra::store {

inline constexpr const char* kStoreErrorDomain = "kelvra.store";

enum class StoreErrc : long {
    corrupt = 1,           // the file is not a database, or its content is damaged
    unmigratable = 2,      // schema newer than the configuration, a failed migration, or a schema
                           // change without a new schema version
    busy = 3,              // another connection or process holds the lock
    io = 4,                // the file cannot be opened, read or written, or permission is denied
    diskFull = 5,          // no space left
    constraint = 6,        // a required value is missing, or a key is not unique
    misuse = 7,            // an unknown entity or property, a write outside a transaction, bad SQL
    refused = 8,           // unsafe input that was refused (archives)
    invalidFormat = 9,     // an archive or tile file that cannot be read
};

Error makeStoreError(StoreErrc code, std::string description);

// The store error code of `error`, or 0 when it is not an error of the store.
long storeErrorCode(const Error& error);
bool isStoreError(const Error& error, StoreErrc code);

// True for errors after which the file may rightly be replaced: corrupt or unmigratable.
bool isCorruptOrUnmigratable(const Error& error);

const char* toString(StoreErrc code);
std::ostream& operator<<(std::ostream& os, StoreErrc code);

}  // namespace kelvra::store
