#pragma once
// The overlay on a photo while it downloads or uploads: a dimmed rectangle with a circular
// progress arc, an arrow in the middle (down for a download, turned upside down for an upload)
// and under the circle a small label with the transferred and total byte counts ("1 MB / 2 MB"),
// or a loading or uploading text when the total is 0. Main thread only.

#include <memory>
#include <optional>

#include "app/data/yq_image_loader_progress.h"
#include "app/ui_foundation/small_views/klv_byte_count_formatter.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace kelvra {

class KLVRoundProgressView : public View, public YQImageLoaderProgress {
public:
    // 50 x 50 points.
    KLVRoundProgressView();
    explicit KLVRoundProgressView(const Rect& frame);

    // The fraction done, kept within 0…1; none draws no arc.
    const std::optional<double>& progress() const override { return progress_; }
    void setProgress(std::optional<double> progress) override;
    // The total in bytes; setting one shows the label (its text follows on the next setProgress).
    std::optional<double> fileSize() const override { return fileSize_; }
    void setFileSize(std::optional<double> bytes) override;
    bool uploading() const { return uploading_; }
    // Turns the arrow upside down (the image stays).
    void setUploading(bool uploading);
    const std::optional<Image>& image() const { return image_; }
    // No image hides the image view.
    void setImage(std::optional<Image> image);
    double progressRadius() const { return progressRadius_; }
    void setProgressRadius(double radius);
    double progressWidth() const { return progressWidth_; }
    void setProgressWidth(double width);
    const std::shared_ptr<Label>& progressSizeLbl() const { return progressSizeLbl_; }
    const std::shared_ptr<ImageView>& imageView() const { return imageView_; }
    // The arc's centre as the last layout placed it.
    Point arcCenter() const { return center_; }

    void layoutSubviews() override;
    void drawRect(const Rect& rect) override;
    std::string debugName() const override { return "KLVRoundProgressView"; }

private:
    void configureView();

    std::optional<double> progress_;
    std::optional<double> fileSize_;
    bool uploading_ = false;
    std::optional<Image> image_;
    double progressRadius_ = 14;
    double progressWidth_ = 3;
    std::shared_ptr<Label> progressSizeLbl_;
    std::shared_ptr<ImageView> imageView_;
    KLVByteCountFormatter formatter_;
    Point center_;
};

}  // namespace kelvra
