#pragma once
// The forecast table rows editor: one line per row of a profile (enabled rows strong, disabled
// rows dimmed) with a selection button and the row's title. Tapping a line or its button asks for
// the row to be switched; an enabled row can be dragged by its handle to another place. The editor
// changes nothing itself: requests go PrefferenceTableViewRow / PreferenceTableContainerView ->
// PrefferencesTableViewCell -> the colour profile screen. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "app/table/model/klv_forecast_table_profile.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"

namespace kelvra {

using KLVProfileRef = std::shared_ptr<KLVForecastTableProfile>;

class ProfilePreferencesProtocol {
public:
    virtual ~ProfilePreferencesProtocol() = default;
    virtual void selectionPreferenceOfType(const KLVForecastTableRow& row, const KLVProfileRef& profile) = 0;
    virtual void reorderedWithNewPrefference(const std::vector<KLVForecastTableRow>& rows) = 0;
};

class PreferenceRowProtocol {
public:
    virtual ~PreferenceRowProtocol() = default;
    virtual void didTapRow(const KLVForecastTableRow& row) = 0;
    virtual void reorderedWithNewPrefference(const std::vector<KLVForecastTableRow>& rows) = 0;
};

// One line.
class PrefferenceTableViewRow : public TableViewCell {
public:
    explicit PrefferenceTableViewRow(std::string reuseIdentifier = "cell");

    PreferenceRowProtocol* delegate() const { return delegate_; }
    void setDelegate(PreferenceRowProtocol* delegate) { delegate_ = delegate; }
    void configureWithRow(const KLVForecastTableRow& row);
    void clean();
    void didTap();
    void selection() { didTap(); }

    const std::optional<KLVForecastTableRow>& row() const { return row_; }
    std::int64_t rowType() const { return rowType_; }
    Button* selectionButton() const { return selectionButton_.get(); }
    Label* paramNameLabel() const { return paramNameLabel_.get(); }

    void layoutSubviews() override;
    std::string debugName() const override { return "PrefferenceTableViewRow"; }

private:
    PreferenceRowProtocol* delegate_ = nullptr;
    std::optional<KLVForecastTableRow> row_;
    std::int64_t rowType_ = 0;
    std::shared_ptr<Button> selectionButton_;
    std::shared_ptr<Label> paramNameLabel_;
    std::shared_ptr<View> sepView_;
};

class PreferenceTableContainerView : public View {
public:
    static constexpr double kRowHeight = 44;

    PreferenceTableContainerView();
    ~PreferenceTableContainerView() override;

    PreferenceRowProtocol* delegate() const { return delegate_; }
    void setDelegate(PreferenceRowProtocol* delegate) { delegate_ = delegate; }
    const KLVProfileRef& profile() const { return profile_; }
    void configureWithProfile(const KLVProfileRef& profile);
    TableView* preferencesTableView() const { return preferencesTableView_.get(); }

    void layoutSubviews() override;
    std::string debugName() const override { return "PreferenceTableContainerView"; }

private:
    class Source;
    PreferenceRowProtocol* delegate_ = nullptr;
    KLVProfileRef profile_;
    std::shared_ptr<Source> source_;
    std::shared_ptr<TableView> preferencesTableView_;
};

// The row of the colour profile screen that holds the editor.
class PrefferencesTableViewCell : public TableViewCell, public PreferenceRowProtocol {
public:
    static constexpr const char* kReuseIdentifier = "preferenceCell";
    explicit PrefferencesTableViewCell(std::string reuseIdentifier = kReuseIdentifier);

    // The row's height for a profile: 44 per table row.
    static double heightForProfile(const KLVProfileRef& profile) {
        return profile ? static_cast<double>(profile->tableRows.size()) * 44 : 0;
    }

    std::shared_ptr<ProfilePreferencesProtocol> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ProfilePreferencesProtocol> delegate) { delegate_ = std::move(delegate); }
    const KLVProfileRef& profile() const { return profile_; }
    void configureWithProfile(const KLVProfileRef& profile);
    void clean();
    PreferenceTableContainerView* tableContainer() const { return tableContainer_.get(); }

    void didTapRow(const KLVForecastTableRow& row) override;
    void reorderedWithNewPrefference(const std::vector<KLVForecastTableRow>& rows) override;

    void layoutSubviews() override;
    std::string debugName() const override { return "PrefferencesTableViewCell"; }

private:
    std::weak_ptr<ProfilePreferencesProtocol> delegate_;
    KLVProfileRef profile_;
    std::shared_ptr<PreferenceTableContainerView> tableContainer_;
};

}  // namespace kelvra
