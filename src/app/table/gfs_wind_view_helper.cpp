/*
 * Keeps one optional wind arrow image for the whole process behind a mutex. Readers get a copy, so
 * a later reset or replacement does not affect an image already handed out.
 */
#include "app/table/gfs_wind_view_helper.h"

namespace kelvra {

KLVGFSWindViewHelper& KLVGFSWindViewHelper::sharedInstance() {
    static KLVGFSWindViewHelper helper;
    return helper;
}

void KLVGFSWindViewHelper::resetWindArrow() { sharedInstance().setArrow(std::nullopt); }

std::optional<Image> KLVGFSWindViewHelper::arrow() const {
    std::lock_guard lock(mutex_);
    return arrow_;
}

void KLVGFSWindViewHelper::setArrow(std::optional<Image> arrow) {
    std::lock_guard lock(mutex_);
    arrow_ = std::move(arrow);
}

}  // namespace kelvra
