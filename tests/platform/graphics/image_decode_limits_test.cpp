// Pictures from outside decoded no larger than they are drawn, within the process's decoding
// budget: small files that declare huge pictures, pictures within bounds, refusals.

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "picture_bombs.h"
#include "platform/graphics/decode_budget.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/image.h"

namespace kelvra {
namespace {

std::vector<std::uint8_t> solidPng(int width, int height, std::array<std::uint8_t, 4> rgba) {
    return testing::solidColourPng(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), rgba);
}

// Encodes through a QBuffer that grows `bytes` in memory, so no file is touched; the RGB32 image
// carries no alpha, which JPEG could not store anyway.
std::vector<std::uint8_t> solidJpeg(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.write(image);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// The CRC-32 that PNG chunks carry, worked out bit by bit without a table: the register starts as
// all ones, takes in each byte at its low end and is inverted on return.
std::uint32_t pngChunkCrc(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // `0u - (crc & 1u)` is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied only when a one is shifted out, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Writes the lowest `bytes` bytes of the value, highest first: 20000 (0x4E20) becomes 00 00 4E 20
// with 4 bytes and 4E 20 with 2. The caller must make sure there is room at `at`.
void putBigEndian(std::uint8_t* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - i)));
}

// A small PNG whose header claims another size (its checksum mended), so only the header lies.
std::vector<std::uint8_t> pngDeclaring(std::uint32_t width, std::uint32_t height) {
    auto png = solidPng(4, 4, {0, 0, 0, 255});
    // Signature (8), IHDR length (4) and type (4), then width and height; the CRC covers type and data.
    putBigEndian(&png[16], width, 4);
    putBigEndian(&png[20], height, 4);
    // Has to come after both sides are written. The 17 bytes from offset 12 are the type (4) and
    // the IHDR data (13), which puts the checksum at 12 + 17 = 29. With a stale checksum the
    // picture could be refused for that instead of for its size.
    putBigEndian(&png[29], pngChunkCrc(&png[12], 17), 4);
    return png;
}

// A small JPEG whose start-of-frame claims another size.
std::vector<std::uint8_t> jpegDeclaring(std::uint16_t width, std::uint16_t height) {
    auto jpeg = solidJpeg(16, 16, Qt::black);
    // Starts behind the two-byte start marker; the bound keeps the last byte written, i + 8,
    // inside the vector.
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        // C0 is a baseline frame and C2 a progressive one. After the marker come the length (2
        // bytes) and the precision (1), then the height at i + 5 and the width at i + 7, height
        // first.
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            putBigEndian(&jpeg[i + 5], height, 2);
            putBigEndian(&jpeg[i + 7], width, 2);
            break;
        }
    }
    return jpeg;
}

struct DecodeCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    PixelBox box;
    PixelBox expected;  // {0, 0}: refused with an Error
    // Text that the error's description must contain; read only for the cases that expect a
    // refusal.
    const char* errorHas = "";
};

// Lets SCOPED_TRACE print the case by its name.
std::ostream& operator<<(std::ostream& os, const DecodeCase& c) { return os << c.name; }

TEST(ImageDecodeLimitsTest, PicturesAreDecodedNoLargerThanDrawnAndAbsurdOnesRefused) {
    const auto bomb = solidPng(3072, 3072, {40, 120, 200, 255});
    // Where covering the box would take more pixels than it holds, the area decides. For 300 x 100
    // a square picture would need 300 x 300, so it gets the side sqrt(30000), about 173. For 2048
    // x 1024 in 256 x 256 the scale is sqrt(65536 / 2097152), about 0.177, giving 362 x 181.
    const std::vector<DecodeCase> cases = {
        {"PNG bomb for a 256 px tile", bomb, {256, 256}, {256, 256}},
        {"PNG bomb for a 512 px tile", bomb, {512, 512}, {512, 512}},
        {"PNG bomb for a wide view keeps its aspect", bomb, {300, 100}, {173, 173}},
        {"JPEG picture for a 256 px tile", solidJpeg(3072, 3072, QColor(40, 120, 200)), {256, 256}, {256, 256}},
        {"wide JPEG is scaled to cover, no more pixels than the box", solidJpeg(2048, 1024, QColor(40, 120, 200)),
         {256, 256}, {362, 181}},
        {"PNG within bounds is unchanged", solidPng(200, 100, {40, 120, 200, 255}), {256, 256}, {200, 100}},
        {"JPEG within bounds is unchanged", solidJpeg(200, 100, QColor(40, 120, 200)), {256, 256}, {200, 100}},
        {"PNG declaring 20000 x 20000", pngDeclaring(20000, 20000), {256, 256}, {}, "20000 x 20000"},
        {"PNG declaring 2^31 - 1 a side", pngDeclaring(0x7FFFFFFF, 0x7FFFFFFF), {256, 256}, {}, "2147483647 x 2147483647"},
        {"JPEG declaring 60000 x 60000", jpegDeclaring(60000, 60000), {256, 256}, {}, "60000 x 60000"},
        {"PNG bomb cut short", std::vector<std::uint8_t>(bomb.begin(), bomb.begin() + static_cast<long>(bomb.size() / 2)),
         {256, 256}, {}, "PNG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c);
        auto image = Image::decode(c.bytes, c.box, 1.0);
        if (c.expected == PixelBox{}) {
            // The message is evaluated only when the check fails, that is when there is an image,
            // so dereferencing it here is valid.
            ASSERT_FALSE(image.ok()) << image->pixelWidth() << " x " << image->pixelHeight();
            EXPECT_NE(image.error().description.find(c.errorHas), std::string::npos) << image.error();
            continue;
        }
        ASSERT_TRUE(image.ok()) << image.error();
        EXPECT_EQ((PixelBox{image->pixelWidth(), image->pixelHeight()}), c.expected);
        // The tolerance of 3 / 255 leaves room for JPEG's rounding of the colour.
        EXPECT_TRUE(image->pixelColor(image->pixelWidth() / 2, image->pixelHeight() / 2)
                        .value_or(Color())
                        .nearlyEquals(Color(40 / 255.0, 120 / 255.0, 200 / 255.0, 1), 3 / 255.0));
    }
    EXPECT_EQ(DecodeBudget::shared().inUse(), 0u);  // nothing decoded is kept any more
}

TEST(ImageDecodeLimitsTest, RowByRowScalingAveragesAreasInPremultipliedAlpha) {
    // Two columns of 3 x 3 blocks: opaque red beside clear, scaled to 2 x 1.
    std::vector<std::uint8_t> rgba(6 * 3 * 4, 0);
    // Only columns 0 to 2 are written; the rest stay at zero, clear. Each output pixel covers
    // exactly one 3 x 3 block, so any weight leaking across the border would show as red that is
    // not opaque or as alpha in the clear pixel.
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            std::uint8_t* p = &rgba[static_cast<std::size_t>((y * 6 + x) * 4)];
            p[0] = 255;
            p[3] = 255;
        }
    }
    const auto png = Image::fromRGBA(6, 3, rgba).pngData();
    auto image = Image::decode(png, PixelBox{2, 1});
    ASSERT_TRUE(image.ok()) << image.error();
    ASSERT_EQ(image->pixelWidth(), 2);
    ASSERT_EQ(image->pixelHeight(), 1);
    EXPECT_TRUE(image->pixelColor(0, 0)->nearlyEquals(Color::redColor()));
    EXPECT_EQ(image->pixelColor(1, 0)->alpha, 0);
}

TEST(ImageDecodeLimitsTest, FittedSizeCoversTheBoxWithNoMorePixelsThanItHolds) {
    struct Row {
        int width, height;
        PixelBox box, expected;
    };
    // The second row traced: covering 750 x 1624 would need about 2165 x 1624, far over the box's
    // 1218000 pixels, so the scale is sqrt(1218000 / 12000000), about 0.3186, and the sides round
    // to 1274 and 956. For the sliver the same rule would give about 80954 x 1, so its long side
    // is cut to the box's 65536 pixels.
    const Row rows[] = {
        {5792, 5792, {256, 256}, {256, 256}},
        {4000, 3000, {750, 1624}, {1274, 956}},   // no more pixels than the box holds
        {1000, 4000, {100, 100}, {50, 200}},      // a tall strip: area bound
        {100, 50, {256, 256}, {100, 50}},         // never enlarged
        {100000, 1, {256, 256}, {65536, 1}},      // a sliver keeps a side of one pixel
        {300, 300, {0, 256}, {300, 300}},         // no box
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.width << " x " << r.height << " in " << r.box);
        EXPECT_EQ(fittedPixelSize(r.width, r.height, r.box), r.expected);
    }
}

TEST(ImageDecodeLimitsTest, BudgetMakesDecodesWaitTheirTurnAndRefusesWhatKeptPicturesLeaveNoRoomFor) {
    DecodeBudget budget(100);
    // More than the whole limit can never fit, so this is refused at once even though the budget
    // is empty.
    auto tooMuch = budget.reserve(101);
    ASSERT_FALSE(tooMuch.ok());
    EXPECT_NE(tooMuch.error().description.find("allowed for decoded pictures"), std::string::npos) << tooMuch.error();

    // A decode that does not fit beside a running one waits for it to end.
    auto first = budget.reserve(80);
    ASSERT_TRUE(first.ok());
    std::atomic<bool> ended{false}, got{false}, gotAfterEnd{false};
    std::shared_ptr<const void> kept;
    std::thread second([&] {
        // The lease is local to the thread's function, so its 50 bytes are given back before
        // join() returns.
        auto lease = budget.reserve(50);
        gotAfterEnd = lease.ok() && ended.load();
        got = true;
    });
    while (budget.waiting() == 0) std::this_thread::yield();
    // waiting() is no longer zero, so the second thread is held inside reserve(50): 80 + 50 would
    // pass 100.
    EXPECT_FALSE(got.load());
    // Set before keep(), which is what lets the second thread go on; the other way round it could
    // get its lease and still read `ended` as false.
    ended = true;
    kept = first->keep(40);  // the picture keeps 40 of its 80 bytes
    second.join();
    EXPECT_TRUE(gotAfterEnd.load());
    EXPECT_EQ(budget.inUse(), 40u);
    EXPECT_EQ(budget.kept(), 40u);

    // With nothing running, kept pictures leave no room: refused at once, not waited for.
    auto noRoom = budget.reserve(70);
    // 40 kept + 70 asked is 110, over the limit of 100, and no running decode is left whose end
    // could free any room.
    ASSERT_FALSE(noRoom.ok());
    EXPECT_NE(noRoom.error().description.find("kept already take"), std::string::npos) << noRoom.error();
    auto copy = kept;
    kept.reset();
    EXPECT_EQ(budget.kept(), 40u);  // a copy still holds the picture
    copy.reset();
    EXPECT_EQ(budget.inUse(), 0u);
    EXPECT_TRUE(budget.reserve(70).ok());
}

TEST(ImageDecodeLimitsTest, DecodedPicturesStayOnTheSharedBudgetWhileImagesShareThem) {
    DecodeBudget& budget = DecodeBudget::shared();
    const std::size_t limit = budget.limit();
    const std::size_t before = budget.inUse();
    const auto png = solidPng(1024, 1024, {0, 0, 0, 255});
    // Leaves 5 MiB above what is already in use: one 1024 x 1024 picture at 4 bytes a pixel takes
    // 4 MiB, so a second whole one cannot fit, while the one fitted to 256 x 256 needs just 256
    // KiB for its pixels.
    budget.setLimit(before + (std::size_t{5} << 20));
    auto whole = Image::decode(png, 1.0);  // 4 MiB
    ASSERT_TRUE(whole.ok()) << whole.error();
    EXPECT_EQ(budget.inUse(), before + (std::size_t{4} << 20));
    const Image scaled = whole->withScale(2);  // shares the pixels
    auto second = Image::decode(png, 1.0);     // would pass the limit beside the first
    auto fitted = Image::decode(png, PixelBox{256, 256}, 1.0);
    *whole = Image();
    // Read once `whole` has let go, so the 4 MiB are still held through `scaled` alone. `fitted`
    // is alive as well, hence the "at least" in the check below.
    const std::size_t heldByCopy = budget.inUse();
    // Put back before the checks on `second` and `fitted`, because a failing ASSERT leaves the
    // test at once and later tests share this budget.
    budget.setLimit(limit);
    ASSERT_FALSE(second.ok());
    EXPECT_NE(second.error().description.find("MiB"), std::string::npos) << second.error();
    ASSERT_TRUE(fitted.ok()) << fitted.error();
    EXPECT_EQ(fitted->pixelWidth(), 256);
    EXPECT_GE(heldByCopy, before + (std::size_t{4} << 20));
}

TEST(ImageDecodeLimitsTest, ImageContextSidesSaturate) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        Size size;
        double scale;
        int width, height;  // 0: an empty image
    };
    // 10.2 points at scale 2 are 20.4 pixels, rounded up to 21. The other rows give sides that are
    // too large for an int, not a number, infinite (10 x 1e308 overflows a double) or negative;
    // converting such a double straight to int is undefined, and an empty image is expected
    // instead.
    const Row rows[] = {
        {Size(10.2, 5), 2, 21, 10},
        {Size(1e300, 10), 2, 0, 0},
        {Size(3e9, 1), 1, 0, 0},
        {Size(nan, 10), 1, 0, 0},
        {Size(10, 10), 1e308, 0, 0},
        {Size(-1e300, 10), 1, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.size << " @" << r.scale);
        ImageContext context(r.size, false, r.scale);
        // Drawing also runs on the contexts without pixels, so those calls have to cope with an
        // empty target.
        context.context().setFillColor(Color::redColor());
        context.context().fillRect(Rect(0, 0, 4, 4));
        const Image image = context.image();
        EXPECT_EQ(image.pixelWidth(), r.width);
        EXPECT_EQ(image.pixelHeight(), r.height);
    }
}

}  // namespace
}  // namespace kelvra
