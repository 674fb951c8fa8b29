// Gaussian blur by three box blurs, on premultiplied 32-bit images or on alpha alone.

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kelvra::graphics_detail {
namespace {

// Box sizes (odd) whose three passes approximate a Gaussian of the given standard deviation.
std::vector<int> boxesForGauss(double sigma, int n = 3) {
    // The width at which n equal boxes would have the Gaussian's variance. It is seldom an odd
    // whole number, so the passes mix the odd widths just below and above it.
    const double wIdeal = std::sqrt((12 * sigma * sigma / n) + 1);
    int wl = static_cast<int>(std::floor(wIdeal));
    if (wl % 2 == 0) wl--;
    const int wu = wl + 2;
    // How many passes take the smaller width so that the summed variance comes closest. For sigma
    // 2 and n = 3, wIdeal is about 4.12, wl drops from 4 to 3, wu is 5 and mIdeal is 1.5, rounded
    // to 2: the sizes are 3, 3, 5.
    const double mIdeal = (12 * sigma * sigma - n * wl * wl - 4 * n * wl - 3 * n) / (-4 * wl - 4);
    const int m = static_cast<int>(std::lround(mIdeal));
    std::vector<int> sizes;
    for (int i = 0; i < n; ++i) sizes.push_back(i < m ? wl : wu);
    return sizes;
}

// One box pass along lines of `count` samples `stride` apart, `channels` interleaved values per
// sample. Outside the line counts as zero, or as the edge value when `clamp`.
template <typename T>
void boxPass(const T* src, T* dst, int count, int stride, int channels, int radius, bool clamp) {
    // A box of width 1 changes nothing, but the caller copies `dst` back, so the samples must
    // still be carried over.
    if (radius <= 0) {
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < channels; ++c) dst[i * stride + c] = src[i * stride + c];
        return;
    }
    const int width = 2 * radius + 1;
    for (int c = 0; c < channels; ++c) {
        auto at = [&](int i) -> int {
            if (i < 0) return clamp ? src[c] : 0;
            if (i >= count) return clamp ? src[(count - 1) * stride + c] : 0;
            return src[i * stride + c];
        };
        long sum = 0;
        // Fills the window around sample 0, including positions before the line starts.
        for (int i = -radius; i <= radius; ++i) sum += at(i);
        for (int i = 0; i < count; ++i) {
            // Half the width is added to round to nearest. With radius 1 and samples 0, 0, 90
            // without clamping, the results are 0, 30, 30.
            dst[i * stride + c] = static_cast<T>((sum + width / 2) / width);
            // Slides the window by one sample, adding the one that enters and dropping the one
            // that leaves, so the cost does not grow with the radius. It reads samples behind i,
            // so `dst` must not overlap `src`.
            sum += at(i + radius + 1) - at(i - radius);
        }
    }
}

// Blurs tightly packed rows in place. Each box runs over all rows and then all columns, which
// equals a square box apart from rounding.
template <typename T>
void blurPlanes(T* data, int w, int h, int channels, double sigma, bool clamp) {
    // Written as a negation so that a NaN sigma also returns here.
    if (w <= 0 || h <= 0 || !(sigma > 0.05)) return;
    // Sized for the longer side, as it takes the output of both rows and columns.
    std::vector<T> line(static_cast<std::size_t>(std::max(w, h)) * channels);
    for (int box : boxesForGauss(sigma)) {
        const int r = (box - 1) / 2;
        for (int y = 0; y < h; ++y) {
            T* row = data + static_cast<std::size_t>(y) * w * channels;
            boxPass(row, line.data(), w, channels, channels, r, clamp);
            std::copy(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(w) * channels, row);
        }
        std::vector<T> column(static_cast<std::size_t>(h) * channels);
        for (int x = 0; x < w; ++x) {
            // Gathers the column into adjacent samples, so boxPass runs over it with the same
            // stride as over a row.
            for (int y = 0; y < h; ++y)
                for (int c = 0; c < channels; ++c)
                    column[static_cast<std::size_t>(y) * channels + c] = data[(static_cast<std::size_t>(y) * w + x) * channels + c];
            boxPass(column.data(), line.data(), h, channels, channels, r, clamp);
            for (int y = 0; y < h; ++y)
                for (int c = 0; c < channels; ++c)
                    data[(static_cast<std::size_t>(y) * w + x) * channels + c] = line[static_cast<std::size_t>(y) * channels + c];
        }
    }
}

}  // namespace

// Blurs a premultiplied image in place; sigma in pixels.
void blurImage(QImage& image, double sigma, bool clampEdges) {
    // Averaging straight colours would let the hidden colour of transparent pixels bleed into
    // their neighbours; premultiplied ones weigh by alpha.
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width(), h = image.height();
    // All four bytes of a pixel are blurred alike, so their order in memory does not matter.
    std::vector<std::uint8_t> plane(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        const uchar* row = image.constScanLine(y);
        std::copy(row, row + static_cast<std::ptrdiff_t>(w) * 4, plane.begin() + static_cast<std::ptrdiff_t>(y) * w * 4);
    }
    blurPlanes(plane.data(), w, h, 4, sigma, clampEdges);
    for (int y = 0; y < h; ++y) {
        // scanLine detaches shared pixel data, so other copies of the image keep the unblurred
        // content.
        uchar* row = image.scanLine(y);
        std::copy(plane.begin() + static_cast<std::ptrdiff_t>(y) * w * 4, plane.begin() + static_cast<std::ptrdiff_t>(y + 1) * w * 4, row);
    }
}

// The shadow of premultiplied content: its alpha blurred by sigma (pixels), in one colour.
QImage shadowOf(const QImage& content, double sigma, const QColor& color) {
    const int w = content.width(), h = content.height();
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        // Reads each pixel as a 32-bit QRgb without converting, so `content` must already be in
        // such a format with an alpha channel.
        const auto* row = reinterpret_cast<const QRgb*>(content.constScanLine(y));
        for (int x = 0; x < w; ++x) alpha[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(qAlpha(row[x]));
    }
    // Outside counts as transparent, so the shadow fades towards the image's border.
    blurPlanes(alpha.data(), w, h, 1, sigma, false);
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    const double ca = color.alphaF();
    const int r = color.red(), g = color.green(), b = color.blue();
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // The output is premultiplied, so the colour is scaled by this combined alpha: blurred
            // alpha 128 with a colour alpha of 0.5 gives about 0.251, turning a red of 200 into 50
            // and the stored alpha into 64.
            const double a = alpha[static_cast<std::size_t>(y) * w + x] / 255.0 * ca;
            row[x] = qRgba(static_cast<int>(std::lround(r * a)), static_cast<int>(std::lround(g * a)),
                           static_cast<int>(std::lround(b * a)), static_cast<int>(std::lround(255 * a)));
        }
    }
    return out;
}

}  // namespace kelvra::graphics_detail
