#pragma once
// Reading a reply whose arrays the sender could make as long as it likes: the JSON text is read as
// `parseJson` reads it (the same errors, the same bounds of size and depth), but every array keeps
// only its first `maxElements` elements. The elements past that bound are read for their syntax
// and never built, so a page of a million elements costs what a page of `maxElements` costs.

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/foundation/error.h"

namespace kelvra {

struct KLVBoundedJson {
    nlohmann::json value;
    // Elements left out, over every array of the document (those inside a left-out element are
    // not counted again).
    std::size_t droppedElements = 0;
};

Result<KLVBoundedJson> klvParseJsonKeepingElements(std::string_view text, std::size_t maxElements);

}  // namespace kelvra
