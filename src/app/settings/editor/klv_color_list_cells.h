#pragma once
// The speed colour list: one row per band between two neighbouring colour steps, the lower speed
// at the left, the upper at the right and a gradient between their colours. Tapping a speed asks
// to edit that step; swiping a row offers "Delete" (its upper step); the plus button asks for a
// new step. The list changes nothing itself: requests go ColorCell -> ColorTableContainerView ->
// ColorTableViewCell -> the colour profile screen. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/settings/editor/klv_new_color_view_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/table_view.h"

namespace kelvra {

using KLVColorItemList = std::vector<KLVColorItem>;

class ProfileColorsProtocol {
public:
    virtual ~ProfileColorsProtocol() = default;
    virtual void tappedAtItem(const KLVColorItem& item) = 0;
    virtual void addNewItem() = 0;
    virtual void removedColorAtIndex(std::int64_t index) = 0;
};

class ColorCellProtocol {
public:
    virtual ~ColorCellProtocol() = default;
    virtual void changeItem(const KLVColorItem& item) = 0;
    virtual void addNewColor() {}
    virtual void didRemoveItemAtIndex(std::int64_t /*index*/) {}
};

// One band.
class ColorCell : public TableViewCell {
public:
    explicit ColorCell(std::string reuseIdentifier = "cell");

    ColorCellProtocol* delegate() const { return delegate_; }
    void setDelegate(ColorCellProtocol* delegate) { delegate_ = delegate; }
    void configureWithColorItemFrom(const KLVColorItem& from, const KLVColorItem& to);
    void cleanView();
    void addSeparators();
    static Color getTextColorForBackgroudColor(const Color& color);
    void changeFromItem();
    void changeToItem();

    const KLVColorItem& fromColorItem() const { return fromColorItem_; }
    const KLVColorItem& toColorItem() const { return toColorItem_; }
    Button* from() const { return from_.get(); }
    Button* to() const { return to_.get(); }
    KLVLinearGradientView* gradientLayer() const { return gradientLayer_.get(); }

    void layoutSubviews() override;
    std::string debugName() const override { return "ColorCell"; }

private:
    std::shared_ptr<Button> makeSpeedButton(const KLVColorItem& item);

    ColorCellProtocol* delegate_ = nullptr;
    KLVColorItem fromColorItem_;
    KLVColorItem toColorItem_;
    std::shared_ptr<Button> from_;
    std::shared_ptr<Button> to_;
    std::shared_ptr<KLVLinearGradientView> gradientLayer_;
    std::shared_ptr<View> leftSeparator_;
    std::shared_ptr<View> rightSeparator_;
    std::shared_ptr<View> bottomSeparator_;
};

// The list proper: the bands' table and the plus button.
class ColorTableContainerView : public View, public ColorCellProtocol {
public:
    static constexpr double kRowHeight = 44;

    ColorTableContainerView();
    ~ColorTableContainerView() override;

    ColorCellProtocol* delegate() const { return delegate_; }
    void setDelegate(ColorCellProtocol* delegate) { delegate_ = delegate; }
    const KLVColorItemList& colors() const { return colors_; }
    void configureWithColorItems(KLVColorItemList items);
    void clean();
    void addNewColor() override;
    void changeItem(const KLVColorItem& item) override;

    TableView* mainTableView() const { return mainTableView_.get(); }
    Button* addButton() const { return addButton_.get(); }

    void layoutSubviews() override;
    std::string debugName() const override { return "ColorTableContainerView"; }

private:
    class Source;
    ColorCellProtocol* delegate_ = nullptr;
    KLVColorItemList colors_;
    std::shared_ptr<Source> source_;
    std::shared_ptr<TableView> mainTableView_;
    std::shared_ptr<Button> addButton_;
};

// The row of the colour profile screen that holds the list.
class ColorTableViewCell : public TableViewCell, public ColorCellProtocol {
public:
    static constexpr const char* kReuseIdentifier = "colorItemsCell";
    explicit ColorTableViewCell(std::string reuseIdentifier = kReuseIdentifier);

    // The row's height for the steps: 44 per step + 24.
    static double heightForColorItems(std::size_t count) { return static_cast<double>(count) * 44 + 24; }

    std::shared_ptr<ProfileColorsProtocol> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ProfileColorsProtocol> delegate) { delegate_ = std::move(delegate); }
    const KLVColorItemList& colors() const { return colors_; }
    void configureWithColorItems(KLVColorItemList items);
    void clean();
    ColorTableContainerView* tableContainer() const { return tableContainer_.get(); }

    void addNewColor() override;
    void didRemoveItemAtIndex(std::int64_t index) override;
    void changeItem(const KLVColorItem& item) override;

    void layoutSubviews() override;
    std::string debugName() const override { return "ColorTableViewCell"; }

private:
    std::weak_ptr<ProfileColorsProtocol> delegate_;
    KLVColorItemList colors_;
    std::shared_ptr<ColorTableContainerView> tableContainer_;
};

}  // namespace kelvra
