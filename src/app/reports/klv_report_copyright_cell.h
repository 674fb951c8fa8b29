#pragma once
// The footer row of the report screen: the application's icon and name at the left, its web
// address, then the Google Play and App Store badges at the right, in white. Shared report
// pictures carry the application's mark through it. The row sends no actions. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "app/form/klv_base_view_model.h"
#include "app/form/klv_form_cell.h"
#include "app/styles/style_values.h"
#include "platform/graphics/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace kelvra {

class KLVReportCopyrightCellStyle {
public:
    using Ref = std::shared_ptr<KLVReportCopyrightCellStyle>;

    EdgeInsets contentInsets;
    double appIconGap = 0;
    double storeIconsGap = 0;
    double urlGap = 0;
    Size appIconSize;
    Size googleStoreSize;
    Size appleStoreSize;
    std::optional<Image> googleStoreImage;
    std::optional<Image> appleStoreImage;
    TextAttributesRef appNameAttributes;
    TextAttributesRef urlAttributes;

    // The report screen's footer: 17 / 20 padding, a 30-point icon, 20-point badges, white texts.
    static Ref reportsStyle();
};

struct KLVReportCopyrightViewModel : KLVBaseViewModel {
    std::optional<Image> appIconImage;
    std::optional<std::string> appName;
    // Shown as plain text, not a link.
    std::optional<std::string> url;
    KLVReportCopyrightCellStyle::Ref style;

    CellClass defaultCellClass() const override;
};

class KLVReportCopyrightCell : public KLVFormCell<KLVReportCopyrightViewModel, KLVReportCopyrightCellStyle> {
public:
    KLVReportCopyrightCell();

    const std::shared_ptr<ImageView>& appImageView() const { return appImageView_; }
    const std::shared_ptr<Label>& appNameLabel() const { return appNameLabel_; }
    const std::shared_ptr<Label>& urlLabel() const { return urlLabel_; }
    const std::shared_ptr<ImageView>& googleIconImageView() const { return googleIconImageView_; }
    const std::shared_ptr<ImageView>& appleIconImageView() const { return appleIconImageView_; }

    // The given width and the height of the flex layout for the given size.
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVReportCopyrightCell"; }

protected:
    void reload() override;

private:
    void p_setupLayout();

    std::shared_ptr<ImageView> appImageView_;
    std::shared_ptr<Label> appNameLabel_;
    std::shared_ptr<Label> urlLabel_;
    std::shared_ptr<ImageView> googleIconImageView_;
    std::shared_ptr<ImageView> appleIconImageView_;
};

}  // namespace kelvra
