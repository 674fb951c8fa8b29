#pragma once
// The activities picker row: a grid of tiles (an icon above a title) for sports or kinds of
// business, switched on and off by taps when the row is editable. Every change of the selection
// goes out as the form action "activitiesDidChangeSelection" with the new set of ids; the view
// model keeps the set it receives. The cell rebuilds only for a new view model or style.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "app/accounts/klv_business_info.h"
#include "app/form/klv_form_cell.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace kelvra {

class KLVFormSectionControllerBuilder;

using KLVActivityList = std::vector<std::shared_ptr<const KLVActivityCellModelProtocol>>;

struct KLVActivitiesCellStyle {
    Color backgroundColor = Color::clearColor();
    double numberOfColumns = 0;  // 0: the grid's 3
    Color activityTintColor = Color::whiteColor();
    Color selectedActivityTintColor = Color::whiteColor();
    Size activitySize;  // zero: the grid's 60 x 90
    EdgeInsets contentInsets;

    static std::shared_ptr<KLVActivitiesCellStyle> defaultStyle();
    static std::shared_ptr<KLVActivitiesCellStyle> compactStyle();
    static std::shared_ptr<KLVActivitiesCellStyle> compactEditableStyle();
    static std::shared_ptr<KLVActivitiesCellStyle> tutorialStyle();
};

class KLVActivitiesViewModel : public KLVBaseViewModel {
public:
    // A row that keeps the selection its cell sends.
    static std::shared_ptr<KLVActivitiesViewModel> create();

    bool isEditable = false;
    KLVActivityList activities;
    std::set<std::int64_t> selectedActivityIDs;
    std::shared_ptr<KLVActivitiesCellStyle> style;

    CellClass defaultCellClass() const override;

private:
    void p_addDefaultActionsForSlider();
};

// One tile.
class KLVActivityView : public View {
public:
    KLVActivityView();
    void configureWithTitle(const std::string& title, const KLVActivityIcon& icon, const Color& tintColor,
                            const Color& activeTintColor, bool isActive);
    bool isActive() const { return isActive_; }
    void setIsActive(bool active);
    ImageView& imageView() { return *imageView_; }
    Label& titleLabel() { return *titleLabel_; }
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVActivityView"; }

private:
    bool isActive_ = false;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<Label> titleLabel_;
    Color inactiveTintColor_ = Color::whiteColor();
    Color activeTintColor_ = Color::whiteColor();
};

// The grid: tiles fill the view in rows of `numberOfColumns`.
class KLVActivitiesContainerView : public View {
public:
    std::int64_t numberOfColumns = 3;
    double horizontalGap = 8;
    double verticalGap = 8;
    Size activitySize = Size(60, 90);
    EdgeInsets contentInsets;

    const std::vector<std::shared_ptr<KLVActivityView>>& activityViews() const { return activityViews_; }
    void setActivityViews(std::vector<std::shared_ptr<KLVActivityView>> views);
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVActivitiesContainerView"; }

private:
    std::int64_t p_columns() const { return numberOfColumns < 1 ? 1 : numberOfColumns; }
    std::int64_t p_rows() const;
    std::vector<std::shared_ptr<KLVActivityView>> activityViews_;
};

class KLVActivitiesTableViewCell;

class KLVActivitiesTableViewCellProtocol {
public:
    virtual ~KLVActivitiesTableViewCellProtocol() = default;
    virtual void activitiesTableCellDidSelectActivityWithID(KLVActivitiesTableViewCell& cell, std::int64_t activityID) = 0;
};

// The activities view inside the cell: an optional title over the grid.
class KLVActivitiesTableViewCell : public View {
public:
    KLVActivitiesTableViewCell();
    bool titleHidden() const { return titleHidden_; }
    void setTitleHidden(bool hidden);
    void setDelegate(KLVActivitiesTableViewCellProtocol* delegate) { delegate_ = delegate; }
    Color inactiveTintColor = Color::whiteColor();
    Color activeTintColor = Color::whiteColor();
    double xOffset = 0;

    void configureWithActivities(const KLVActivityList& activities, const std::set<std::int64_t>& selectedIDs);
    void setNumberOfColumns(double columns) { activityContainerView_->numberOfColumns = static_cast<std::int64_t>(columns); }
    void setActivitySize(Size size) { activityContainerView_->activitySize = size; }
    void tappedActivity(KLVActivityView& tile);
    KLVActivitiesContainerView& activityContainerView() { return *activityContainerView_; }
    Label& titleLabel() { return *titleLabel_; }

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVActivitiesTableViewCell"; }

private:
    bool titleHidden_ = false;
    KLVActivitiesTableViewCellProtocol* delegate_ = nullptr;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<KLVActivitiesContainerView> activityContainerView_;
};

class KLVActivitiesCell : public KLVFormCell<KLVActivitiesViewModel, KLVActivitiesCellStyle>,
                          public KLVActivitiesTableViewCellProtocol {
public:
    KLVActivitiesCell();
    const std::shared_ptr<KLVActivitiesTableViewCell>& activitiesView() const { return activitiesView_; }

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    void activitiesTableCellDidSelectActivityWithID(KLVActivitiesTableViewCell& cell, std::int64_t activityID) override;
    std::string debugName() const override { return "KLVActivitiesCell"; }

    static void registerRow(KLVFormSectionControllerBuilder& builder);
    // Adds the row to the registry of every new list.
    static void registerDefaultRow();

protected:
    void reload() override;

private:
    void p_setupViews();
    EdgeInsets p_insets() const;
    std::shared_ptr<KLVActivitiesTableViewCell> activitiesView_;
};

}  // namespace kelvra
