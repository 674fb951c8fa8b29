#include "platform/store/archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <memory>
#include <system_error>

namespace kelvra::store {

std::optional<std::filesystem::path> safeEntryPath(const std::string& name) {
    if (name.empty() || name.front() == '/') return std::nullopt;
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

struct ReadCloser {
    void operator()(struct archive* a) const { archive_read_free(a); }
};
struct WriteCloser {
    void operator()(struct archive* a) const { archive_write_free(a); }
};

Error archiveError(struct archive* a, StoreErrc fallback, const std::string& context) {
    const char* msg = archive_error_string(a);
    int err = archive_errno(a);
    StoreErrc code = fallback;
    if (err == ENOSPC || err == EDQUOT) code = StoreErrc::diskFull;
    return makeStoreError(code, context + ": " + (msg ? msg : "unknown error"));
}

std::string entryName(struct archive_entry* entry) {
    if (const char* utf8 = archive_entry_pathname_utf8(entry)) return utf8;
    if (const char* raw = archive_entry_pathname(entry)) return raw;
    return {};
}

// A link target is accepted on the same terms as an entry path.
bool safeLinkTarget(const char* target) {
    return target && safeEntryPath(target).has_value();
}

}  // namespace

Result<UnpackReport> unpackArchive(const std::filesystem::path& archive, const std::filesystem::path& destination,
                                   const UnpackOptions& options) {
    std::error_code ec;
    const auto archiveSize = std::filesystem::file_size(archive, ec);
    if (ec) return makeStoreError(StoreErrc::io, "cannot read " + archive.string() + ": " + ec.message());
    std::filesystem::create_directories(destination, ec);
    if (ec) return makeStoreError(StoreErrc::io, "cannot create " + destination.string() + ": " + ec.message());
    // Resolved once, so that no symbolic link lies in the part of the path we add ourselves.
    const auto root = std::filesystem::canonical(destination, ec);
    if (ec) return makeStoreError(StoreErrc::io, "cannot resolve " + destination.string() + ": " + ec.message());

    std::unique_ptr<struct archive, ReadCloser> in(archive_read_new());
    archive_read_support_filter_all(in.get());
    archive_read_support_format_zip(in.get());
    archive_read_support_format_tar(in.get());
    archive_read_support_format_gnutar(in.get());
    if (archive_read_open_filename(in.get(), archive.c_str(), 64 * 1024) != ARCHIVE_OK) {
        return archiveError(in.get(), StoreErrc::invalidFormat, "cannot open archive " + archive.filename().string());
    }

    std::unique_ptr<struct archive, WriteCloser> out(archive_write_disk_new());
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    archive_write_disk_set_standard_lookup(out.get());

    UnpackReport report;
    UnpackProgress progress;
    progress.archiveSize = archiveSize;
    auto tell = [&] {
        if (!options.progress) return;
        progress.archiveBytesRead = static_cast<std::uint64_t>(archive_filter_bytes(in.get(), -1));
        progress.bytesWritten = report.bytesWritten;
        options.progress(progress);
    };

    for (;;) {
        struct archive_entry* entry = nullptr;
        int rc = archive_read_next_header(in.get(), &entry);
        if (rc == ARCHIVE_EOF) break;
        if (rc == ARCHIVE_FATAL || rc == ARCHIVE_RETRY) {
            return archiveError(in.get(), StoreErrc::invalidFormat, "cannot read archive " + archive.filename().string());
        }
        const std::string name = entryName(entry);
        if (++progress.entries > options.maxEntries) {
            return makeStoreError(StoreErrc::refused, "archive " + archive.filename().string() + " has more than " +
                                                          std::to_string(options.maxEntries) + " entries");
        }

        auto refuse = [&](const std::string& why) {
            report.refused.push_back(name + ": " + why);
            (void)archive_read_data_skip(in.get());
            tell();
        };

        auto relative = safeEntryPath(name);
        if (!relative) {
            refuse("path is absolute or leaves the destination");
            continue;
        }
        if (relative->empty()) {
            (void)archive_read_data_skip(in.get());
            continue;
        }
        const char* hardlink = archive_entry_hardlink(entry);
        if (hardlink && !safeLinkTarget(hardlink)) {
            refuse("link target is absolute or leaves the destination");
            continue;
        }
        const auto type = archive_entry_filetype(entry);
        if (type == AE_IFLNK && !safeLinkTarget(archive_entry_symlink(entry))) {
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
            if (!options.filter(*relative, kind)) {
                report.skipped.push_back(name);
                (void)archive_read_data_skip(in.get());
                tell();
                continue;
            }
        }

        archive_entry_set_pathname(entry, (root / *relative).c_str());
        if (hardlink) archive_entry_set_hardlink(entry, (root / *safeEntryPath(hardlink)).c_str());

        // A failure in the middle of a file leaves no half of it behind.
        const auto target = root / *relative;
        auto dropPartial = [&](Error failure) {
            out.reset();  // closes the file being written
            if (type == AE_IFREG && !hardlink) {
                std::error_code removeError;
                std::filesystem::remove(target, removeError);
            }
            return failure;
        };

        rc = archive_write_header(out.get(), entry);
        if (rc == ARCHIVE_FATAL) return archiveError(out.get(), StoreErrc::io, "cannot write " + name);
        if (rc < ARCHIVE_WARN) {
            const char* why = archive_error_string(out.get());
            refuse(why ? why : "refused");
            continue;
        }
        // Zip entries written as a stream carry no size in their header: the data is read to its end.
        if (archive_entry_size(entry) > 0 || (type == AE_IFREG && !archive_entry_size_is_set(entry))) {
            for (;;) {
                const void* buffer = nullptr;
                size_t size = 0;
                la_int64_t offset = 0;
                int r = archive_read_data_block(in.get(), &buffer, &size, &offset);
                if (r == ARCHIVE_EOF) break;
                if (r < ARCHIVE_WARN) {
                    return dropPartial(archiveError(in.get(), StoreErrc::invalidFormat, "cannot read " + name));
                }
                // The offset too: a sparse entry could otherwise make a file of any apparent size.
                if (size > options.maxBytes - report.bytesWritten || offset < 0 ||
                    static_cast<std::uint64_t>(offset) > options.maxBytes - size) {
                    return dropPartial(makeStoreError(StoreErrc::refused, "archive " + archive.filename().string() +
                                                                              " unpacks to more than " +
                                                                              std::to_string(options.maxBytes) + " bytes"));
                }
                if (archive_write_data_block(out.get(), buffer, size, offset) < ARCHIVE_WARN) {
                    return dropPartial(archiveError(out.get(), StoreErrc::io, "cannot write " + name));
                }
                report.bytesWritten += size;
                tell();
            }
        }
        if (archive_write_finish_entry(out.get()) < ARCHIVE_WARN) {
            return archiveError(out.get(), StoreErrc::io, "cannot finish " + name);
        }
        report.extracted.push_back(name);
        tell();
    }
    if (archive_write_close(out.get()) < ARCHIVE_WARN) {
        return archiveError(out.get(), StoreErrc::io, "cannot finish unpacking");
    }
    return report;
}

}  // namespace kelvra::store
