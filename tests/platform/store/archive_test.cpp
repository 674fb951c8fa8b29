/*
 * Checks unpacking of zip and tar archives: what is extracted, refused or skipped, the bounds on
 * size and entry count, and the errors. The archives are made with libarchive's own writer,
 * because it stores entry names and link targets exactly as given, including ones that point
 * outside the destination. unpackArchive() then reads them into a temporary directory, and its
 * report is compared with the files on disk. The last test runs in a child process, where the
 * library's name is replaced by one that cannot be loaded.
 */
#include "platform/store/archive.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/sysmacros.h>

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include "platform/store/shared_library.h"
#include "temp_dir.h"

namespace kelvra::store {
namespace {

namespace fs = std::filesystem;

// One entry for writeArchive(). A symlink target takes precedence: `content` and `type` are then
// not used for the entry's header.
struct Item {
    std::string name;
    std::string content;
    std::string symlink;  // non-empty: a symbolic link to this target
    unsigned type = AE_IFREG;  // with no symlink: the entry's file type
};

// libarchive's writer, loaded as the program loads the library (neither links it).
#define ARCHIVE_WRITER_FUNCTIONS(X)                                                                 \
    X(write_new) X(write_set_format_zip) X(write_set_format_pax_restricted) X(write_open_filename)  \
    X(entry_new) X(entry_set_pathname) X(entry_set_filetype) X(entry_set_symlink) X(entry_set_perm) \
    X(entry_set_rdev) X(entry_set_size) X(write_header) X(error_string) X(write_data) X(entry_free) \
    X(write_close) X(write_free)

// One function pointer per name in the list above, typed from libarchive's header. decltype does
// not evaluate its operand, so naming the functions here creates no link dependency.
struct ArchiveWriter {
#define ARCHIVE_WRITER_SLOT(name) decltype(&::archive_##name) name = nullptr;
    ARCHIVE_WRITER_FUNCTIONS(ARCHIVE_WRITER_SLOT)
#undef ARCHIVE_WRITER_SLOT
    std::string failure;
};

const ArchiveWriter& archiveWriter() {
    // Loaded once, on first use. The pointers are called after the local `library` is gone, so
    // they rely on SharedLibrary leaving the library loaded.
    static const ArchiveWriter writer = [] {
        SharedLibrary library("libarchive.so.13");
        ArchiveWriter loaded;
// The macro joins the name to its prefix: write_new is looked up as "archive_write_new".
#define ARCHIVE_WRITER_BIND(name) library.bind(loaded.name, "archive_" #name);
        ARCHIVE_WRITER_FUNCTIONS(ARCHIVE_WRITER_BIND)
#undef ARCHIVE_WRITER_BIND
        loaded.failure = library.failure();
        return loaded;
    }();
    return writer;
}

// Writes an archive with libarchive's writer, exactly as the entries are named.
void writeArchive(const fs::path& path, bool zip, const std::vector<Item>& items) {
    const ArchiveWriter& w = archiveWriter();
    // A failed ASSERT leaves this function but not the calling test, which then goes on without a
    // complete archive.
    ASSERT_EQ(w.failure, "");
    struct archive* a = w.write_new();
    if (zip) w.write_set_format_zip(a);
    else w.write_set_format_pax_restricted(a);
    ASSERT_EQ(w.write_open_filename(a, path.c_str()), ARCHIVE_OK);
    for (const auto& item : items) {
        struct archive_entry* e = w.entry_new();
        w.entry_set_pathname(e, item.name.c_str());
        if (!item.symlink.empty()) {
            w.entry_set_filetype(e, AE_IFLNK);
            w.entry_set_symlink(e, item.symlink.c_str());
            w.entry_set_perm(e, 0777);
        } else {
            w.entry_set_filetype(e, item.type);
            w.entry_set_perm(e, 0644);
            // Device nodes are the entries that carry a device number.
            if (item.type == AE_IFCHR || item.type == AE_IFBLK) w.entry_set_rdev(e, makedev(1, 3));
            // The size must be set before the header is written, because a tar header states it
            // ahead of the data.
            w.entry_set_size(e, static_cast<la_int64_t>(item.content.size()));
        }
        ASSERT_EQ(w.write_header(a, e), ARCHIVE_OK) << w.error_string(a);
        if (!item.content.empty()) w.write_data(a, item.content.data(), item.content.size());
        w.entry_free(e);
    }
    // Closing writes the end of the archive, which for a zip includes its central directory, so it
    // has to come after the last entry.
    w.write_close(a);
    w.write_free(a);
}

// Gives an empty string for a file that cannot be opened as well as for an empty one, so an
// expected empty file needs a separate check that it exists.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The parameter chooses the format: true for zip, false for tar. Each test runs once with each.
class ArchiveTest : public ::testing::TestWithParam<bool> {
protected:
    kelvra::testing::TempDir dir_{"kelvra-archive"};
};

TEST_P(ArchiveTest, UnpacksEntriesAndReportsProgress) {
    const fs::path archive = dir_ / (GetParam() ? "tiles.zip" : "forecast.tar");
    const std::string big(200'000, 'x');
    // The second name has a "./" and a double slash, which must be gone from the path on disk; the
    // third entry has no content but must still be created.
    writeArchive(archive, GetParam(), {{"a.mbtiles", "tiles"}, {"./sub//1546300800.png", big}, {"empty", ""}});

    std::vector<UnpackProgress> seen;
    UnpackOptions options;
    options.progress = [&](const UnpackProgress& p) { seen.push_back(p); };
    // Neither "out" nor "deeper" exists yet, so unpacking has to create the whole destination.
    auto report = unpackArchive(archive, dir_ / "out" / "deeper", options);
    ASSERT_TRUE(report.ok()) << report.error();
    EXPECT_TRUE(report->refused.empty());
    EXPECT_EQ(report->extracted.size(), 3u);
    EXPECT_EQ(readFile(dir_ / "out" / "deeper" / "a.mbtiles"), "tiles");
    EXPECT_EQ(readFile(dir_ / "out" / "deeper" / "sub" / "1546300800.png"), big);
    EXPECT_TRUE(fs::exists(dir_ / "out" / "deeper" / "empty"));

    ASSERT_FALSE(seen.empty());
    // Starts at 1 because each report is compared with the one before it: neither count may go
    // back.
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_GE(seen[i].bytesWritten, seen[i - 1].bytesWritten);
        EXPECT_GE(seen[i].archiveBytesRead, seen[i - 1].archiveBytesRead);
    }
    // 200,000 bytes of `big`, 5 of "tiles" and none of "empty" make 200,005.
    EXPECT_EQ(seen.back().bytesWritten, big.size() + 5);
    EXPECT_EQ(seen.back().entries, 3u);
    EXPECT_GT(seen.back().fraction(), 0.5);
}

// Covers paths that leave by "..", an absolute path, and links whose target lies outside. A
// refusal does not stop the run: the good entry after the bad ones must still be extracted.
TEST_P(ArchiveTest, RefusesEntriesThatLeaveTheDestination) {
    const fs::path archive = dir_ / (GetParam() ? "evil.zip" : "evil.tar");
    const fs::path outside = dir_ / "outside";
    fs::create_directories(outside);
    writeArchive(archive, GetParam(),
                 {{"good.txt", "fine"},
                  {"../outside/evil", "escaped"},
                  {(outside / "abs").string(), "absolute"},
                  {"sub/../../outside/evil2", "escaped"},
                  {"link", "", (outside).string()},
                  {"uplink", "", "../outside"},
                  {"after.txt", "still fine"}});

    auto report = unpackArchive(archive, dir_ / "target");
    ASSERT_TRUE(report.ok()) << report.error();
    EXPECT_TRUE(fs::is_empty(outside)) << "nothing is written outside the destination";
    EXPECT_EQ(readFile(dir_ / "target" / "good.txt"), "fine");
    EXPECT_EQ(readFile(dir_ / "target" / "after.txt"), "still fine");
    // The five are the two paths with "..", the absolute one and the two links.
    ASSERT_EQ(report->refused.size(), 5u);
    // rfind with position 0 tests for a prefix. A refusal reads as the entry's name as stored,
    // then a colon and the reason.
    EXPECT_EQ(report->refused[0].rfind("../outside/evil: ", 0), 0u) << report->refused[0];
    EXPECT_EQ(report->refused[1].rfind(outside.string() + "/abs: ", 0), 0u) << report->refused[1];
    EXPECT_FALSE(fs::exists(dir_ / "target" / "link"));
    EXPECT_EQ(report->extracted, (std::vector<std::string>{"good.txt", "after.txt"}));
}

TEST_P(ArchiveTest, TheFilterChoosesAmongSafeEntriesByPathAndKind) {
    const fs::path archive = dir_ / (GetParam() ? "frames.zip" : "frames.tar");
    writeArchive(archive, GetParam(),
                 {{"1.png", "frame"}, {"run.sh", "#!/bin/sh"}, {"2.png", "", "1.png"}, {"sub/3.png", "deep"},
                  {"../4.png", "escaped"}});
    // Records what the filter is asked, so the test can tell an entry it turned down from one it
    // never saw.
    std::vector<std::pair<std::string, UnpackEntryKind>> asked;
    UnpackOptions options;
    options.filter = [&](const fs::path& path, UnpackEntryKind kind) {
        asked.emplace_back(path.string(), kind);
        // "2.png" has the right extension but is a link, so it is the kind that excludes it;
        // "run.sh" is a file and fails on its extension.
        return kind == UnpackEntryKind::file && path.extension() == ".png";
    };
    auto report = unpackArchive(archive, dir_ / "frames", options);
    ASSERT_TRUE(report.ok()) << report.error();
    EXPECT_EQ(report->extracted, (std::vector<std::string>{"1.png", "sub/3.png"}));
    EXPECT_EQ(report->skipped, (std::vector<std::string>{"run.sh", "2.png"}));
    EXPECT_EQ(report->refused.size(), 1u) << "the safety rule comes before the filter";
    // Five entries but four questions, because "../4.png" is refused before the filter is reached.
    EXPECT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[2], std::make_pair(std::string("2.png"), UnpackEntryKind::link));
    EXPECT_FALSE(fs::exists(dir_ / "frames" / "run.sh"));
    EXPECT_FALSE(fs::exists(dir_ / "frames" / "2.png"));
}

INSTANTIATE_TEST_SUITE_P(ZipAndTar, ArchiveTest, ::testing::Values(true, false),
                         [](const auto& testInfo) { return testInfo.param ? "zip" : "tar"; });

// Device nodes and FIFOs (and sockets) are never made; an archive beyond a bound of bytes or entries
// fails with `refused`, keeping the entries completed before it and no half-written one.
TEST(ArchiveBounds, RefusesSpecialFilesAndStopsAtItsBoundsKeepingWhatWasComplete) {
    struct Case {
        const char* name;
        std::vector<Item> items;
        // Default options where a case sets none; the special files are refused without any bound
        // being set.
        UnpackOptions options;
        bool fails;
        std::vector<std::string> extracted;  // on disk afterwards
        // Compared only when unpacking succeeds, because a failure gives no report to count in.
        std::size_t refused;
    };
    // 1,048,576 bytes. The bytes bound is 1,049,576, so "a.txt" and "big1" fit with 1,048,577
    // together. That leaves 999 bytes, and "big2" goes past the bound and must not remain, not
    // even in part.
    const std::string mib(1 << 20, 'z');
    const Case cases[] = {
        {"special files",
         {{"a.txt", "a"}, {"fifo", "", "", AE_IFIFO}, {"null", "", "", AE_IFCHR}, {"disk", "", "", AE_IFBLK},
          {"b.txt", "b"}},
         {}, false, {"a.txt", "b.txt"}, 3},
        {"beyond the bytes bound",
         {{"a.txt", "a"}, {"big1", mib}, {"big2", mib}, {"c.txt", "c"}},
         {.maxBytes = (1 << 20) + 1000}, true, {"a.txt", "big1"}, 0},
        {"beyond the entries bound",
         {{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}},
         {.maxEntries = 2}, true, {"a.txt", "b.txt"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kelvra::testing::TempDir dir("kelvra-archive");
        writeArchive(dir / "in.tar", /*zip=*/false, c.items);
        auto report = unpackArchive(dir / "in.tar", dir / "out", c.options);
        std::vector<std::string> onDisk;
        for (const auto& entry : fs::directory_iterator(dir / "out")) onDisk.push_back(entry.path().filename().string());
        // A directory is listed in no particular order, so the names are sorted before they are
        // compared.
        std::sort(onDisk.begin(), onDisk.end());
        EXPECT_EQ(onDisk, c.extracted);
        if (c.fails) {
            ASSERT_FALSE(report.ok());
            EXPECT_TRUE(isStoreError(report.error(), StoreErrc::refused)) << report.error();
            // A failed case has no report, so the checks below do not apply to it.
            continue;
        }
        ASSERT_TRUE(report.ok()) << report.error();
        EXPECT_EQ(report->refused.size(), c.refused);
        for (const auto& r : report->refused) EXPECT_NE(r.find("not a file, directory or link"), std::string::npos) << r;
    }
}

// "." parts and doubled slashes are dropped. A ".." part refuses the name even when the path would
// stay inside, as in "a/../b", whereas "..foo" is an ordinary name. "./" gives an empty path,
// which is not the same as the refusal that an empty name gets.
TEST(ArchivePaths, SafeEntryPathRule) {
    struct Case {
        std::string name;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"a/b.txt", "a/b.txt"}, {"./a//b", "a/b"}, {"..", std::nullopt},  {"a/../b", std::nullopt},
        {"/etc/x", std::nullopt}, {"..foo/x", "..foo/x"}, {"./", ""},     {"", std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = safeEntryPath(c.name);
        EXPECT_EQ(got.has_value(), c.expected.has_value()) << c.name;
        // Compares the text when both have a value; a mismatch in having one was reported just
        // above.
        if (got && c.expected) {
            EXPECT_EQ(got->string(), *c.expected) << c.name;
        }
    }
}

// A file that can be read but is in no known format and a file that does not exist give different
// error codes, which lets a caller tell them apart.
TEST(ArchiveFiles, NotAnArchiveIsInvalidFormat) {
    kelvra::testing::TempDir dir("kelvra-archive");
    {
        // The inner scope closes the stream, so all the bytes are in the file before it is read.
        std::ofstream f(dir / "junk.tar", std::ios::binary);
        f << std::string(4096, '\x07');
    }
    auto report = unpackArchive(dir / "junk.tar", dir / "out");
    ASSERT_FALSE(report.ok());
    EXPECT_TRUE(isStoreError(report.error(), StoreErrc::invalidFormat)) << report.error();
    auto missing = unpackArchive(dir / "none.zip", dir / "out");
    EXPECT_TRUE(isStoreError(missing.error(), StoreErrc::io)) << missing.error();
}

// In a fresh process on a system without libarchive: unpacking fails with an error that names the
// missing library, twice alike. Ends the process with 0 when it went so.
void unpackWithoutLibarchive() {
    // Has to come before the first unpacking, so that the real library is not already loaded.
    SharedLibrary::substituteForTesting("libarchive.so.13", "libkelvra-absent.so.13");
    kelvra::testing::TempDir dir("kelvra-archive");
    for (int i = 0; i < 2; ++i) {
        // "tiles.zip" is never created, so an error that names the library also shows that the
        // library is tried before the archive is opened.
        const auto report = unpackArchive(dir / "tiles.zip", dir / "out");
        // The exit codes tell the parent what went wrong: 3 when unpacking succeeded, 4 when the
        // error was a different one.
        if (report.ok()) std::_Exit(3);
        // EXPECT_EXIT matches its pattern against the child's stderr, so the message has to be
        // printed there.
        std::fprintf(stderr, "%s\n", report.error().description.c_str());
        if (!isStoreError(report.error(), StoreErrc::io) ||
            report.error().description.find("cannot unpack tiles.zip: libarchive.so.13 cannot be loaded") != 0) {
            std::_Exit(4);
        }
    }
    // Exits explicitly, because a death test whose statement simply returns counts as failed.
    std::exit(0);
}

TEST(ArchiveFiles, WithoutLibarchiveUnpackingFailsNamingTheLibrary) {
    // This style starts the test program again for the child instead of carrying on in a forked
    // copy of the parent, where earlier tests may have loaded libarchive.
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child has loaded nothing yet
    EXPECT_EXIT(unpackWithoutLibarchive(), ::testing::ExitedWithCode(0), "libarchive.so.13 cannot be loaded");
}

}  // namespace
}  // namespace kelvra::store
