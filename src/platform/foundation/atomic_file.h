#pragma once
// Replacing a file's content so that a reader, or the next start after a crash, finds either the
// old content or the new one, never a mix.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/foundation/error.h"

namespace kelvra {

// Replaces `file` with `text` atomically: a new temporary file of exactly `mode` next to it (never
// one that already exists), flushed, renamed over it, and the directory flushed; the directory is
// made when missing. An error has `errorDomain`, the system's error number as its code, and names
// the file and the system's reason, never the text.
Result<void> writeFileAtomically(const std::filesystem::path& file, std::string_view text, mode_t mode,
                                 const std::string& errorDomain);

}  // namespace kelvra
