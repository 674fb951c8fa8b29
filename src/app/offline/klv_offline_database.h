#pragma once
// Opening and writing the offline stores' object-database files: each operation opens the file on
// the calling thread (making its folder when missing) and logs what fails.

#include <functional>
#include <optional>

#include "platform/store/object_database.h"

namespace kelvra {

// The database of `configuration`, or none after logging `failureFormat` (one "%@": the file, and
// a second, when there is one, the error).
std::optional<store::ObjectDatabase> KLVOpenOfflineDatabase(const store::Configuration& configuration,
                                                            const char* failureFormat);

// Runs `change` in one write transaction and commits it; false, after logging the error under
// `tag` ("[TAG] <error>"), when nothing was written.
bool KLVWriteOfflineDatabase(const store::Configuration& configuration, const char* failureFormat, const char* tag,
                             const std::function<Result<void>(store::ObjectDatabase&, store::WriteTransaction&)>& change);

// Logs "[TAG] <error>".
void KLVLogOfflineStoreError(const char* tag, const Error& error);

}  // namespace kelvra
