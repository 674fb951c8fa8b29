/*
 * Unpacks an archive entry by entry through libarchive, which is bound at run time into a table of
 * function pointers. The loop reads a header, checks its name, link target, type and the caller's
 * filter, rewrites the paths below the resolved destination, then copies the data blocks from a
 * reader handle to a disk writer handle. A refused or filtered entry is noted in the report and
 * passed over; a broken archive, a passed bound or a fatal write ends the call with an error.
 */
#include "platform/store/archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

#include "platform/store/shared_library.h"

namespace kelvra::store {

// Splits at each slash and keeps the components that count: "./a//b/" gives "a/b", and "./" gives
// an empty path, which is not a refusal. A ".." is refused even where it would stay inside, as in
// "a/../b", while "..a" is an ordinary name.
std::optional<std::filesystem::path> safeEntryPath(const std::string& name) {
    if (name.empty() || name.front() == '/') return std::nullopt;
    // A C string ends at the first NUL, so a path passed on that way would be shorter than the one
    // checked here.
    if (name.find('\0') != std::string::npos) return std::nullopt;
    std::filesystem::path out;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") out /= part;
        start = end + 1;
    }
    return out;
}

namespace {

// libarchive, loaded by the first unpacking rather than with the program: the functions used
// here, each as libarchive names it without its "archive_" prefix.
#define KELVRA_ARCHIVE_FUNCTIONS(X)                                                                 \
    X(read_free) X(write_free) X(error_string) X(entry_pathname_utf8) X(entry_pathname)             \
    X(read_new) X(read_support_filter_all) X(read_support_format_zip) X(read_support_format_tar)    \
    X(read_support_format_gnutar) X(read_open_filename) X(write_disk_new) X(write_disk_set_options) \
    X(write_disk_set_standard_lookup) X(filter_bytes) X(read_next_header) X(read_data_skip)         \
    X(entry_hardlink) X(entry_filetype) X(entry_symlink) X(entry_set_pathname)                      \
    X(entry_set_hardlink) X(write_header) X(entry_size) X(entry_size_is_set) X(read_data_block)     \
    X(write_data_block) X(write_finish_entry) X(write_close)

// One pointer per listed function, typed from the header with `decltype`, which is unevaluated and
// so needs no libarchive at link time. A new call needs its name added to the list above.
struct ArchiveLibrary {
#define KELVRA_ARCHIVE_SLOT(name) decltype(&::archive_##name) name = nullptr;
    KELVRA_ARCHIVE_FUNCTIONS(KELVRA_ARCHIVE_SLOT)
#undef KELVRA_ARCHIVE_SLOT
    decltype(&::archive_errno) error_number = nullptr;  // "errno" is the C library's macro
    std::string failure;  // empty when every function was found
};

// Loaded once, by the first caller; concurrent callers wait for it.
const ArchiveLibrary& libarchive() {
    static ArchiveLibrary* loaded = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        SharedLibrary library("libarchive.so.13");
        loaded = new ArchiveLibrary();  // never destroyed: unpacking may run while the process exits
#define KELVRA_ARCHIVE_BIND(name) library.bind(loaded->name, "archive_" #name);
        KELVRA_ARCHIVE_FUNCTIONS(KELVRA_ARCHIVE_BIND)
#undef KELVRA_ARCHIVE_BIND
        library.bind(loaded->error_number, "archive_errno");
        // Kept for later callers, as the load is not tried again. The pointers may be called only
        // while this is empty, which unpackArchive checks first.
        loaded->failure = library.failure();
    });
    return *loaded;
}

struct ReadCloser {
    void operator()(struct archive* a) const { libarchive().read_free(a); }
};
// Freeing the disk writer also closes the file it has open, which `dropPartial` relies on.
struct WriteCloser {
    void operator()(struct archive* a) const { libarchive().write_free(a); }
};

// The text and errno belong to the handle, so this must run before the handle is freed. A full
// disk or an exhausted quota overrides the caller's fallback code.
Error archiveError(struct archive* a, StoreErrc fallback, const std::string& context) {
    const char* msg = libarchive().error_string(a);
    int err = libarchive().error_number(a);
    StoreErrc code = fallback;
    if (err == ENOSPC || err == EDQUOT) code = StoreErrc::diskFull;
    return makeStoreError(code, context + ": " + (msg ? msg : "unknown error"));
}

// The UTF-8 form is null when the name cannot be converted; the raw bytes are then used. With
// neither, safeEntryPath refuses the empty result.
std::string entryName(struct archive_entry* entry) {
    if (const char* utf8 = libarchive().entry_pathname_utf8(entry)) return utf8;
    if (const char* raw = libarchive().entry_pathname(entry)) return raw;
    return {};
}

// A link target is accepted on the same terms as an entry path.
bool safeLinkTarget(const char* target) {
    return target && safeEntryPath(target).has_value();
}

}  // namespace

Result<UnpackReport> unpackArchive(const std::filesystem::path& archive, const std::filesystem::path& destination,
                                   const UnpackOptions& options) {
    if (const auto& failure = libarchive().failure; !failure.empty()) {
        return makeStoreError(StoreErrc::io, "cannot unpack " + archive.filename().string() + ": " + failure);
    }
    std::error_code ec;
    // Read before anything is created, so a missing archive leaves no new directory behind; the
    // size is also the total for the progress share.
    const auto archiveSize = std::filesystem::file_size(archive, ec);
    if (ec) return makeStoreError(StoreErrc::io, "cannot read " + archive.string() + ": " + ec.message());
    std::filesystem::create_directories(destination, ec);
    if (ec) return makeStoreError(StoreErrc::io, "cannot create " + destination.string() + ": " + ec.message());
    // Resolved once, so that no symbolic link lies in the part of the path we add ourselves.
    const auto root = std::filesystem::canonical(destination, ec);
    if (ec) return makeStoreError(StoreErrc::io, "cannot resolve " + destination.string() + ": " + ec.message());

    std::unique_ptr<struct archive, ReadCloser> in(libarchive().read_new());
    libarchive().read_support_filter_all(in.get());
    libarchive().read_support_format_zip(in.get());
    libarchive().read_support_format_tar(in.get());
    libarchive().read_support_format_gnutar(in.get());
    if (libarchive().read_open_filename(in.get(), archive.c_str(), 64 * 1024) != ARCHIVE_OK) {
        return archiveError(in.get(), StoreErrc::invalidFormat, "cannot open archive " + archive.filename().string());
    }

    std::unique_ptr<struct archive, WriteCloser> out(libarchive().write_disk_new());
    // The symlink check covers the whole path, root included, hence the canonical root.
    // libarchive's flag against absolute paths cannot join these, because the entries are given
    // absolute paths below root.
    libarchive().write_disk_set_options(out.get(), ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    libarchive().write_disk_set_standard_lookup(out.get());

    UnpackReport report;
    UnpackProgress progress;
    progress.archiveSize = archiveSize;
    // Filter -1 is the one nearest the file, so this counts compressed bytes and can be compared
    // with archiveSize.
    auto tell = [&] {
        if (!options.progress) return;
        progress.archiveBytesRead = static_cast<std::uint64_t>(libarchive().filter_bytes(in.get(), -1));
        progress.bytesWritten = report.bytesWritten;
        options.progress(progress);
    };

    for (;;) {
        struct archive_entry* entry = nullptr;
        int rc = libarchive().read_next_header(in.get(), &entry);
        if (rc == ARCHIVE_EOF) break;
        if (rc == ARCHIVE_FATAL || rc == ARCHIVE_RETRY) {
            return archiveError(in.get(), StoreErrc::invalidFormat, "cannot read archive " + archive.filename().string());
        }
        const std::string name = entryName(entry);
        // Refused and filtered entries count as well: with maxEntries 2, the third header makes
        // the count 3 and ends the call.
        if (++progress.entries > options.maxEntries) {
            return makeStoreError(StoreErrc::refused, "archive " + archive.filename().string() + " has more than " +
                                                          std::to_string(options.maxEntries) + " entries");
        }

        auto refuse = [&](const std::string& why) {
            report.refused.push_back(name + ": " + why);
            (void)libarchive().read_data_skip(in.get());
            tell();
        };

        auto relative = safeEntryPath(name);
        if (!relative) {
            refuse("path is absolute or leaves the destination");
            continue;
        }
        if (relative->empty()) {
            (void)libarchive().read_data_skip(in.get());
            continue;
        }
        const char* hardlink = libarchive().entry_hardlink(entry);
        if (hardlink && !safeLinkTarget(hardlink)) {
            refuse("link target is absolute or leaves the destination");
            continue;
        }
        const auto type = libarchive().entry_filetype(entry);
        if (type == AE_IFLNK && !safeLinkTarget(libarchive().entry_symlink(entry))) {
            refuse("link target is absolute or leaves the destination");
            continue;
        }
        if (!hardlink && type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK) {
            refuse("not a file, directory or link");
            continue;
        }
        if (options.filter) {
            const auto kind = hardlink || type == AE_IFLNK ? UnpackEntryKind::link
                              : type == AE_IFDIR           ? UnpackEntryKind::directory
                                                           : UnpackEntryKind::file;
            // The filter sees the normalised path but the report keeps the archive's spelling: for
            // "./a//b" it is asked about "a/b", and "./a//b" is listed.
            if (!options.filter(*relative, kind)) {
                report.skipped.push_back(name);
                (void)libarchive().read_data_skip(in.get());
                tell();
                continue;
            }
        }

        // From here the entry holds absolute paths, while `name` keeps the archive's text for
        // messages and the report. A hard link's target gets the same prefix; a symbolic link's
        // text is left as it is.
        libarchive().entry_set_pathname(entry, (root / *relative).c_str());
        if (hardlink) libarchive().entry_set_hardlink(entry, (root / *safeEntryPath(hardlink)).c_str());

        // A failure in the middle of a file leaves no half of it behind.
        const auto target = root / *relative;
        // The argument is built before this body runs, so its message is already taken from `out`
        // when the reset frees it. Callers must return at once, as `out` is null afterwards.
        auto dropPartial = [&](Error failure) {
            out.reset();  // closes the file being written
            if (type == AE_IFREG && !hardlink) {
                std::error_code removeError;
                std::filesystem::remove(target, removeError);
            }
            return failure;
        };

        rc = libarchive().write_header(out.get(), entry);
        if (rc == ARCHIVE_FATAL) return archiveError(out.get(), StoreErrc::io, "cannot write " + name);
        // libarchive's codes fall as they get worse: warn is -20, failed -25, fatal -30. So a
        // failed header costs only this entry, and a warning goes on.
        if (rc < ARCHIVE_WARN) {
            const char* why = libarchive().error_string(out.get());
            refuse(why ? why : "refused");
            continue;
        }
        // Zip entries written as a stream carry no size in their header: the data is read to its end.
        if (libarchive().entry_size(entry) > 0 || (type == AE_IFREG && !libarchive().entry_size_is_set(entry))) {
            for (;;) {
                const void* buffer = nullptr;
                size_t size = 0;
                la_int64_t offset = 0;
                int r = libarchive().read_data_block(in.get(), &buffer, &size, &offset);
                if (r == ARCHIVE_EOF) break;
                if (r < ARCHIVE_WARN) {
                    return dropPartial(archiveError(in.get(), StoreErrc::invalidFormat, "cannot read " + name));
                }
                // The offset too: a sparse entry could otherwise make a file of any apparent size.
                if (size > options.maxBytes - report.bytesWritten || offset < 0 ||
                    static_cast<std::uint64_t>(offset) > options.maxBytes - size) {
                    // With maxBytes 100 and 90 written, a block of 20 fails because only 10 are
                    // left, and a block of 10 at offset 95 fails because 95 is above 100 - 10. The
                    // size test comes first so that neither unsigned subtraction can wrap.
                    return dropPartial(makeStoreError(StoreErrc::refused, "archive " + archive.filename().string() +
                                                                              " unpacks to more than " +
                                                                              std::to_string(options.maxBytes) + " bytes"));
                }
                if (libarchive().write_data_block(out.get(), buffer, size, offset) < ARCHIVE_WARN) {
                    return dropPartial(archiveError(out.get(), StoreErrc::io, "cannot write " + name));
                }
                report.bytesWritten += size;
                tell();
            }
        }
        if (libarchive().write_finish_entry(out.get()) < ARCHIVE_WARN) {
            return archiveError(out.get(), StoreErrc::io, "cannot finish " + name);
        }
        report.extracted.push_back(name);
        tell();
    }
    // Closing by hand shows errors from work libarchive puts off to the end, such as directory
    // attributes; the deleter would drop the result.
    if (libarchive().write_close(out.get()) < ARCHIVE_WARN) {
        return archiveError(out.get(), StoreErrc::io, "cannot finish unpacking");
    }
    return report;
}

}  // namespace kelvra::store
