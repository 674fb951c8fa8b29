/*
 * Declares a shared holder for an optional wind arrow image, whose getter and setter lock the same
 * mutex; an empty value means that no arrow is currently stored.
 */
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "platform/graphics/image.h"

namespace kelvra {

class KLVGFSWindViewHelper {
public:
    static KLVGFSWindViewHelper& sharedInstance();
    static void resetWindArrow();

    std::optional<Image> arrow() const;
    void setArrow(std::optional<Image> arrow);

private:
    mutable std::mutex mutex_;
    std::optional<Image> arrow_;
};

}  // namespace kelvra
