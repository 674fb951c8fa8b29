#pragma once
// Images made of premultiplied 32-bit words, for frames drawn on the CPU one after another: the
// image keeps the words as they are, without copying or converting them, and can hand them back
// for the next frame once it is gone.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/graphics/image.h"

namespace kelvra {

using ImageWordsRelease = std::function<void(std::vector<std::uint32_t>)>;

// `argb` holds the rows top-down, a word 0xAARRGGBB (alpha in the high byte) a pixel, colours
// premultiplied. When the last copy of the image goes (on whichever thread lets go of it),
// `release`, if given, receives the words back. Too few words: an empty image (and `release` gets
// them back at once).
Image imageFromPremultipliedWords(int pixelWidth, int pixelHeight, std::vector<std::uint32_t> argb,
                                  double scale = 1.0, ImageWordsRelease release = {});

}  // namespace kelvra
