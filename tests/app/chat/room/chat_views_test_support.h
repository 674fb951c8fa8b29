#pragma once
// An image reference that answers when the test says so. Its cancel is counted but does not stop a
// late answer: the worst case for the view that asked.

#include <optional>

#include "app/ui_foundation/screens/klv_image_ref.h"

namespace kelvra::testing {

class ScriptedImageRef : public KLVImageRefI {
public:
    void imageWithSuccessBlock(SuccessBlock success, ErrorBlock error) override {
        success_ = std::move(success);
        error_ = std::move(error);
        ++asked;
    }
    void cancelLoading() override { ++cancels; }
    void give(const Image& image) {
        if (success_) success_(image);
    }
    void fail() {
        if (error_) error_(Error::make("test", 1, "failed"));
    }
    int asked = 0;
    int cancels = 0;

private:
    SuccessBlock success_;
    ErrorBlock error_;
};

}  // namespace kelvra::testing
