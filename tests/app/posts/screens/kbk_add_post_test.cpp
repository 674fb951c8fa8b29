/*
 * Drives the add-post screen's real interactor and presenter against in-memory fakes of the
 * service, the router and the view. The fixture's `make` wires a new set for one spot id and calls
 * viewIsReady; a test then edits or fires the rows that the presenter handed to the view. Results
 * are read back from the service's recorded requests, the router's errors, the view's rows and the
 * HUD balance. Nothing answers a request by itself: publishing stays open until a test calls
 * publishDone or publishFailed, so the state in between can be checked as well.
 */
#include <gtest/gtest.h>

#include "app/form/cells/images/klv_images_cell.h"
#include "app/form/cells/images/klv_photo_stack_cells.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/form/cells/text/klv_text_cells.h"
#include "app/posts/kbk_add_post.h"
#include "kbk_posts_fakes.h"
#include "platform/foundation/localized_strings.h"

namespace kelvra {
namespace {

using kbk_test::FakePostsService;
using kbk_test::fire;

class FakeAddPostView : public KbkAddPostViewInput {
public:
    std::vector<KLVBaseViewModelPtr> rows;
    // Shows minus hides: 1 while a request has the HUD up, 0 once it is matched by a hide, so a
    // forgotten or doubled hide shows in the value.
    int hud = 0;
    void setViewModels(const KLVViewModelArray& viewModels) override {
        // A null array empties the list. Otherwise the pointers are copied, not the rows, so a
        // test that edits a row edits the very object the presenter built.
        rows = viewModels ? *viewModels : std::vector<KLVBaseViewModelPtr>{};
    }
    KLVViewModelArray viewModels() const override { return KLVMakeViewModelArray(rows); }
    void showHUD() override { ++hud; }
    void hideHUD() override { --hud; }
};

class FakeAddPostRouter : public KbkAddPostRouterInput {
public:
    std::vector<std::string> errors;
    int searches = 0;
    void showErrorWithMessage(const std::string& message) override { errors.push_back(message); }
    // The output is ignored, because the tests play the search module themselves by calling the
    // presenter's callback.
    void openSpotSearchWithOutput(std::weak_ptr<KLVSearchModuleOutput>) override { ++searches; }
};

class DismissCounter : public KLVSearchModuleInput {
public:
    int dismissed = 0;
    void dismiss() override { ++dismissed; }
};

class KbkAddPostTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (service) service->dropRequests();
    }

    void make(std::optional<std::string> spotId) {
        // Tests call this once per case in a loop. The old service must let go of its open blocks
        // before it is replaced, as nothing could reach that reference cycle afterwards.
        if (service) service->dropRequests();
        service = std::make_shared<FakePostsService>();
        KbkMutablePost post;
        // The interactor gets the parsed id while the module config further down keeps the raw
        // text, so an unusable id such as "abc" goes through both paths.
        post.spotId = KbkParseSpotId(spotId);
        interactor = std::make_shared<KbkAddPostInteractor>(service, post);
        interactor->mutator.currentUserId = [] { return std::optional<std::string>("me"); };
        router = std::make_shared<FakeAddPostRouter>();
        view = std::make_shared<FakeAddPostView>();
        presenter = std::make_shared<KbkAddPostPresenter>(interactor, router, view, KbkAddPostModuleConfig(spotId));
        // Only 123 has a name, so a row that reads "Tarifa" proves that the configured id went
        // through this lookup.
        presenter->builder.spotNameLookup = [](std::int64_t id) -> std::optional<std::string> {
            return id == 123 ? std::optional<std::string>("Tarifa") : std::nullopt;
        };
        // The presenter takes the interactor in its constructor, so the link back can be made only
        // now. It has to be in place before viewIsReady starts the screen.
        interactor->output = presenter;
        presenter->viewIsReady();
    }

    // First match or null. `type` and `typed` dereference the cast row without a check, so they
    // need a list with the description row in it; `fire` accepts null and does nothing.
    KLVBaseViewModelPtr rowWithId(const char* id) const {
        for (const auto& row : view->rows)
            if (row->identifier() == id) return row;
        return nullptr;
    }
    // Writes straight into the row and fires no action, so the presenter has to read the text from
    // the row when it sends or rebuilds the list.
    void type(const std::string& text) {
        std::dynamic_pointer_cast<KLVTextViewViewModel>(rowWithId(KbkAddPostViewModelID::description))->text = text;
    }
    std::optional<std::string> typed() const {
        return std::dynamic_pointer_cast<KLVTextViewViewModel>(rowWithId(KbkAddPostViewModelID::description))->text;
    }
    void pressSend() { fire(rowWithId(KbkAddPostViewModelID::send), KLVFormActionEnum::buttonDidPress()); }
    static Image photo() { return Image::withColor(Color::redColor(), Size(4, 3)); }

    std::shared_ptr<FakePostsService> service;
    std::shared_ptr<KbkAddPostInteractor> interactor;
    std::shared_ptr<FakeAddPostRouter> router;
    std::shared_ptr<FakeAddPostView> view;
    std::shared_ptr<KbkAddPostPresenter> presenter;
};

TEST_F(KbkAddPostTest, TheConfiguredSpotIsShownAndSent) {
    const struct {
        std::optional<std::string> spotId;
        bool named;
        std::optional<std::string> sent;
    } cases[] = {{"123", true, "123"}, {std::nullopt, false, std::nullopt}, {"abc", false, std::nullopt}, {"0", false, std::nullopt}};
    for (const auto& c : cases) {
        make(c.spotId);
        auto spot = std::dynamic_pointer_cast<KLVDetailedLabelViewModel>(rowWithId(KbkAddPostViewModelID::selectSpot));
        ASSERT_TRUE(spot);
        // For "0" neither branch runs, so that case pins down only what is sent.
        if (c.named) {
            ASSERT_TRUE(spot->attributedTitle);
            // A search from the end that may start no later than index 0 can match only at the
            // start, which makes this a prefix check; what follows the name is not compared.
            EXPECT_EQ(spot->attributedTitle->string().rfind("Tarifa   ", 0), 0u) << spot->attributedTitle->string();
        } else if (c.spotId != "0") {
            EXPECT_EQ(spot->title, localizedString("special_choose_location")) << c.spotId.value_or("-");
        }
        // 25 characters, over the 20 needed without a photo, so the send is not refused for its
        // length.
        type("a description long enough");
        pressSend();
        ASSERT_EQ(service->publishedSpots.size(), 1u);
        EXPECT_EQ(service->publishedSpots[0], c.sent) << c.spotId.value_or("-");
    }
}

TEST_F(KbkAddPostTest, ADescriptionOfTwentyCharactersOrAPhotoIsNeeded) {
    // Surrounding blanks do not count: the first text has 19 digits and is refused, the second has
    // 20 and passes. An empty text passes with a photo. The last text takes more than 20 bytes in
    // UTF-8 and is still refused, so the length is counted in characters, not bytes.
    const struct {
        const char* text;
        bool withPhoto;
        bool sent;
    } cases[] = {
        {"  1234567890123456789  \n", false, false},
        {"  12345678901234567890  ", false, true},
        {"", true, true},
        {"ééééééééééééééééééé", false, false},
    };
    for (const auto& c : cases) {
        make(std::nullopt);
        if (c.withPhoto) presenter->photoDidChange(photo());
        type(c.text);
        pressSend();
        EXPECT_EQ(service->publishedComments.size(), c.sent ? 1u : 0u) << c.text;
        // A refusal means exactly one error and no request, a valid post one request and no error.
        EXPECT_EQ(router->errors.size(), c.sent ? 0u : 1u) << c.text;
        if (c.sent) {
            EXPECT_EQ(service->publishedComments[0], std::optional<std::string>(c.text)) << "sent untrimmed";
            EXPECT_EQ(service->publishedWithImage[0], c.withPhoto);
            // No reply has come yet, so the HUD of the running request is still up.
            EXPECT_EQ(view->hud, 1);
        }
    }
}

TEST_F(KbkAddPostTest, PickingAndDeletingAPhotoSwapsTheRowsAndKeepsTheText) {
    make(std::nullopt);
    type("typed first");
    presenter->photoDidChange(photo());
    // The same identifier names two kinds of row: a preview while a photo is chosen and a button
    // while none is. The casts tell which one is in the list.
    EXPECT_TRUE(std::dynamic_pointer_cast<KLVPhotoPreviewViewModel>(rowWithId(KbkAddPostViewModelID::selectPhoto)));
    EXPECT_FALSE(std::dynamic_pointer_cast<KLVImagesViewModel>(rowWithId(KbkAddPostViewModelID::photo))->imageIsPlaceholder);
    // Looks the description row up again after the list was set, so the text has to survive
    // whether the row was kept or rebuilt.
    EXPECT_EQ(typed(), "typed first");

    fire(rowWithId(KbkAddPostViewModelID::selectPhoto), KLVFormActionEnum::photoPreviewActionDidPress());
    EXPECT_TRUE(std::dynamic_pointer_cast<KLVButtonViewModel>(rowWithId(KbkAddPostViewModelID::selectPhoto)));
    EXPECT_TRUE(std::dynamic_pointer_cast<KLVImagesViewModel>(rowWithId(KbkAddPostViewModelID::photo))->imageIsPlaceholder);
    EXPECT_FALSE(interactor->mutablePost.image);
    EXPECT_EQ(typed(), "typed first");
}

TEST_F(KbkAddPostTest, AFailedSendKeepsEverythingAndSuccessShowsTheMessage) {
    make("123");
    presenter->photoDidChange(photo());
    type("caption");
    pressSend();
    service->publishFailed(kbk_test::fakeError());
    EXPECT_EQ(view->hud, 0);
    // One error after one failed reply; the checks below show that text, photo and spot are all
    // still there for another try.
    EXPECT_EQ(router->errors, std::vector<std::string>{localizedString("kbk_add_post_send_error")});
    EXPECT_EQ(typed(), "caption");
    EXPECT_TRUE(interactor->mutablePost.image);
    EXPECT_EQ(interactor->mutablePost.spotId, 123);

    // Nothing is typed or picked again, so this second send works from what the failure left in
    // place.
    pressSend();
    service->publishDone();
    // Success puts a message in the first of four rows.
    EXPECT_EQ(view->rows.size(), 4u);
    EXPECT_EQ(std::dynamic_pointer_cast<KLVDetailedLabelViewModel>(view->rows[0])->title,
              localizedString("kbk_add_post_success_message"));
}

TEST_F(KbkAddPostTest, AChosenSpotReplacesTheOldOneOnlyWhenValid) {
    make(std::nullopt);
    type("kept");
    DismissCounter search;
    // None of these four is a valid spot id, so the post stays without a spot, yet each choice
    // still closes the search.
    for (const char* id : {"", "abc", "-4", "0"}) presenter->searchModuleDidSelectSpotID(search, id);
    EXPECT_EQ(interactor->mutablePost.spotId, std::nullopt);
    presenter->searchModuleDidSelectSpotID(search, "123");
    EXPECT_EQ(interactor->mutablePost.spotId, 123);
    // Four rejected ids and one accepted: 4 + 1 = 5 dismissals.
    EXPECT_EQ(search.dismissed, 5);
    EXPECT_EQ(typed(), "kept");
    fire(rowWithId(KbkAddPostViewModelID::selectSpot), KLVFormActionEnum::select());
    EXPECT_EQ(router->searches, 1);
}

}  // namespace
}  // namespace kelvra
