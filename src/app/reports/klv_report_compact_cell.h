#pragma once
// The compact weather-report row: the gust symbol, the speed and its unit, a line, the time-ago
// text, a line and the kite-size badge in the report block, then the button. A press of the
// button sends "reportCompactDidPressOnButton" through the actions delegate; a tap elsewhere
// selects the row. Main thread only.

#include <memory>

#include "app/form/klv_form_cell.h"
#include "app/reports/klv_report_compact_view_model.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace kelvra {

class KLVBackgroundContentView;

class KLVReportCompactCell : public KLVFormCell<KLVReportCompactViewModel, KLVReportCompactCellStyle> {
public:
    KLVReportCompactCell();

    const std::shared_ptr<KLVBackgroundContentView>& bgContentView() const { return bgContentView_; }
    const std::shared_ptr<View>& dataContainerView() const { return dataContainerView_; }
    const std::shared_ptr<View>& shadowView() const { return shadowView_; }
    const std::shared_ptr<ImageView>& gustImageView() const { return gustImageView_; }
    const std::shared_ptr<Label>& speedLabel() const { return speedLabel_; }
    const std::shared_ptr<Label>& unitsLabel() const { return unitsLabel_; }
    const std::shared_ptr<Label>& dateLabel() const { return dateLabel_; }
    const std::shared_ptr<ImageView>& kiteSizeImageView() const { return kiteSizeImageView_; }
    const std::shared_ptr<View>& line1() const { return line1_; }
    const std::shared_ptr<View>& line2() const { return line2_; }
    const std::shared_ptr<Button>& button() const { return button_; }

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    void setSelected(bool selected) override;
    std::string debugName() const override { return "KLVReportCompactCell"; }

protected:
    void reload() override;

private:
    void p_configureLayout();

    std::shared_ptr<KLVBackgroundContentView> bgContentView_;
    std::shared_ptr<View> dataContainerView_;
    std::shared_ptr<View> shadowView_;
    std::shared_ptr<Button> button_;
    std::shared_ptr<ImageView> gustImageView_;
    std::shared_ptr<Label> speedLabel_;
    std::shared_ptr<Label> unitsLabel_;
    std::shared_ptr<View> line1_;
    std::shared_ptr<Label> dateLabel_;
    std::shared_ptr<View> line2_;
    std::shared_ptr<ImageView> kiteSizeImageView_;
    Rect cachedButtonViewFrame_;
};

}  // namespace kelvra
