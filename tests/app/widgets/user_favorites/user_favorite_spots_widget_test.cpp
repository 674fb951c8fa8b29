// The favourite spots of another user over a stand-in backend answer: the empty and failure
// messages, the list of eight cut to five with the more button, and a fresh widget collapsed again.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/search/klv_spot_compact_cell.h"
#include "app/widgets/user_favorites/klv_user_favorite_spots_widget.h"
#include "platform/foundation/localized_strings.h"
#include "../spots_list/spots_list_support.h"

namespace kelvra {
namespace {

using spots_list_test::makeSpot;
using Spots = std::vector<KLVSpotViewModel>;

class UserFavoriteSpotsWidgetTest : public ::testing::Test {
protected:
    std::shared_ptr<KLVUserFavoriteSpotsWidgetPresenter> makeWidget() {
        auto widget = KLVUserFavoriteSpotsWidgetAssembly().userFavoriteSpotsWidgetWithParentViewController(
            nullptr, [this](const std::string& userID, KLVUserFavoriteSpotsWidgetInteractor::FavoritesCompletion done) {
                askedUsers.push_back(userID);
                done(answer, error);
            });
        widget->setConfiguration(KLVSpotsWidgetConfiguration::publicUserFavoritesWidgetConfiguration());
        widget->setQuery(KLVUserFavoriteSpotsWidgetQuery::favoriteSpotsQueryForUser("u8", 0));
        widget->start();
        return widget;
    }

    // Counts only rows of spots, leaving out the header and the more button.
    static std::size_t placeRows(const KLVSpotsWidgetPresenter& widget) {
        std::size_t count = 0;
        for (const auto& row : *widget.viewModels()) count += std::dynamic_pointer_cast<KLVSpotCompactViewModel>(row) != nullptr;
        return count;
    }
    // Returns a marker text when the list is not a single message row, so a failed comparison
    // shows what was wrong.
    static std::string onlyMessage(const KLVSpotsWidgetPresenter& widget) {
        if (widget.viewModels()->size() != 1) return "(not one row)";
        auto row = std::dynamic_pointer_cast<KLVDetailedLabelViewModel>(widget.viewModels()->front());
        return row && row->details ? *row->details : "(no message)";
    }

    // An empty list by default: an answer that succeeded and found nothing.
    std::optional<Spots> answer = Spots{};
    std::optional<Error> error;
    std::vector<std::string> askedUsers;
};

TEST_F(UserFavoriteSpotsWidgetTest, NoFavoritesOrAFailureShowOnlyAMessage) {
    auto empty = makeWidget();
    EXPECT_EQ(askedUsers, std::vector<std::string>{"u8"});
    EXPECT_EQ(onlyMessage(*empty), localizedString("no_user_favorites"));

    // `answer` still holds the empty list, so this also shows that the error's text wins over the
    // "no favourites" message.
    error = Error::make("KLVErrorDomain", 500, "The server is unavailable");
    auto failed = makeWidget();
    EXPECT_EQ(onlyMessage(*failed), "The server is unavailable");
}

TEST_F(UserFavoriteSpotsWidgetTest, EightFavoritesShowFiveUntilExpandedAndAReopenedProfileCollapses) {
    answer = Spots{};
    for (int id = 1; id <= 8; ++id) answer->push_back(makeSpot(id));
    auto widget = makeWidget();
    // This is the collapsed list; `placeRows` asks the widget for its current one after the press.
    const auto& rows = *widget->viewModels();
    EXPECT_EQ(rows.front()->identifier(), widget->viewModelBuilder()->vmPrefix() + "-header");
    EXPECT_EQ(rows.back()->identifier(), widget->viewModelBuilder()->vmPrefix() + "-more");
    EXPECT_EQ(placeRows(*widget), 5u);
    widget->didPressMoreButton();
    EXPECT_EQ(placeRows(*widget), 8u);
    // The same eight spots in a new widget show five again, so the expanded state belongs to the
    // widget and not to the answer.
    EXPECT_EQ(placeRows(*makeWidget()), 5u);
}

}  // namespace
}  // namespace kelvra
