// The more menu's entries for the kinds of spot, and the title with its image.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/analytics/klv_ab_testing_service.h"
#include "app/spot/detail/menu/klv_spot_menu_view_model.h"
#include "app/spot/detail/menu/klv_spot_title_view_model.h"
#include "app/styles/app_theme.h"
#include "app/ui_foundation/screens/klv_image_ref.h"
#include "app/ui_foundation/title_views.h"
#include "app/ui_foundation/web_image.h"
#include "platform/ui/image_view.h"

namespace kelvra {
namespace {

// Turns the named A/B flags on for the life of the object.
class ScopedFlags {
public:
    // The reader is shared by the whole process and owns its copy of the names. A listed key reads
    // as 1 and any other as 0, so a test does not depend on flags set elsewhere.
    explicit ScopedFlags(std::vector<std::string> on) {
        KLVABTestingService::setConfigValueReader([on = std::move(on)](std::string_view key) -> std::int64_t {
            for (const auto& k : on) {
                if (k == key) return 1;
            }
            return 0;
        });
    }
    // Clears the reader and does not bring back an earlier one. When a nested object ends, the
    // flags of the outer one are gone as well.
    ~ScopedFlags() { KLVABTestingService::setConfigValueReader(nullptr); }
};

constexpr const char* kHideMenuFlag = "ab_spot_hide_menu_under_table";
constexpr const char* kAvatarFlag = "ab_spot_info_avatar";

// An empty id makes a free point. The tags are a set of bits that choose the sport icon of the
// title.
KLVSpotViewModel spotWith(std::string id, bool favourite = false, std::int32_t tags = 0,
                          std::string name = "Tarifa") {
    KLVSpotViewModel spot;
    spot.ID = std::move(id);
    spot.name = name;
    spot.simplifiedName = name;
    spot.favorited = favourite;
    spot.tags = tags;
    return spot;
}

std::shared_ptr<KLVForecastTableProfile> profileWithIcon(std::optional<std::string> url) {
    auto profile = std::make_shared<KLVForecastTableProfile>();
    profile->iconURL = std::move(url);
    return profile;
}

std::vector<std::string> idsOf(const KlvSpotMenuViewModel& menu) {
    std::vector<std::string> ids;
    for (const auto& action : menu.actions()) ids.push_back(action->id());
    return ids;
}

// The id matches the spot with id 7 that the menu cases are built from.
KLVWindAlert alert(bool enabled) {
    KLVWindAlert a;
    a.enabled = enabled;
    a.spotID = "7";
    return a;
}

TEST(SpotMenu, EntriesFollowTheSpotTheAlertAndTheFlag) {
    struct Case {
        const char* what;
        KLVSpotViewModel spot;
        std::optional<KLVWindAlert> alert;
        bool flag;
        bool withProfile;
        // The expected ids in the order in which the menu shows them.
        std::vector<std::string> ids;
    };
    // An empty id takes out share and offline, and a favourite gains unFavorite after share. The
    // flag decides about the tail: offers comes with the flag alone, while a wind-alert entry also
    // needs an alert, whose state picks between enabling and disabling.
    const std::vector<Case> cases = {
        {"free point", spotWith(""), std::nullopt, false, true, {"map", "route", "changeProfile", "history"}},
        {"favourite",
         spotWith("7", true),
         std::nullopt,
         false,
         true,
         {"share", "unFavorite", "map", "route", "offline", "changeProfile", "history"}},
        {"alert given but flag off", spotWith("7"), alert(true), false, true,
         {"share", "map", "route", "offline", "changeProfile", "history"}},
        {"flag on, alert enabled",
         spotWith("7"),
         alert(true),
         true,
         true,
         {"share", "map", "route", "offline", "changeProfile", "history", "windAlertDisable", "offers"}},
        {"flag on, alert not enabled",
         spotWith("7"),
         alert(false),
         true,
         true,
         {"share", "map", "route", "offline", "changeProfile", "history", "windAlertEnable", "offers"}},
        {"flag on, free point, no alert",
         spotWith(""),
         std::nullopt,
         true,
         true,
         {"map", "route", "changeProfile", "history", "offers"}},
        {"favourite flag on without current profile",
         spotWith("7", true),
         alert(true),
         true,
         false,
         {"share", "unFavorite", "map", "route", "offline", "changeProfile", "history", "windAlertDisable",
          "offers"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The flags have to be in place before the menu is built and stay until its entries have
        // been read.
        ScopedFlags flags(c.flag ? std::vector<std::string>{kHideMenuFlag} : std::vector<std::string>{});
        // Without a profile the changeProfile entry is still there, as the last case expects.
        KlvSpotMenuViewModelFromSpot menu(c.spot, c.alert,
                                          c.withProfile ? profileWithIcon("https://x.test/p.png") : nullptr);
        EXPECT_EQ(idsOf(menu), c.ids);
    }
}

TEST(SpotMenu, EveryIdTurnsBackIntoItsOptionAndLogsItsOwnEvent) {
    ScopedFlags flags({kHideMenuFlag});
    // A favourite with an id, an enabled alert and the flag gives nine entries. The enabling entry
    // cannot be among them, so its id is checked on its own further down.
    KlvSpotMenuViewModelFromSpot full(spotWith("7", true), alert(true), profileWithIcon(std::nullopt));
    for (const auto& action : full.actions()) {
        const auto option = KlvSpotMenuOptionFromRawValue(action->id());
        ASSERT_TRUE(option) << action->id();
        EXPECT_EQ(KlvSpotMenuOptionRawValue(*option), action->id());
        // A title equal to its key would mean that the lookup found no text for it.
        EXPECT_NE(action->title(), KlvSpotMenuOptionTitleKey(*option)) << "no text for " << action->id();
        // The icon of this entry is a pair of references and not a single image; profileIconURL
        // below takes it apart.
        if (*option == KlvSpotMenuOption::changeProfile) continue;
        auto icon = std::dynamic_pointer_cast<KLVImageRefImage>(action->icon());
        ASSERT_TRUE(icon) << action->id();
        EXPECT_TRUE(icon->image()) << "no built-in icon for " << action->id();
    }
    EXPECT_EQ(KlvSpotMenuOptionTitleKey(KlvSpotMenuOption::unfavorite), "unmark_as_favorite");
    EXPECT_EQ(KlvSpotMenuOptionEventName(KlvSpotMenuOption::history), "spot_menu_forecast_history");
    EXPECT_EQ(KlvSpotMenuOptionEventName(KlvSpotMenuOption::unfavorite), "spot_menu_unfavorite");
    EXPECT_EQ(KlvSpotMenuOptionFromRawValue("windAlertEnable"), KlvSpotMenuOption::enableWindAlert);
    // Ids are matched exactly, including case: the id is unFavorite although its event ends in
    // unfavorite, and the entry for offers is called offers.
    for (const char* unknown : {"", "unfavorite", "Share", "specialOffers"}) {
        EXPECT_FALSE(KlvSpotMenuOptionFromRawValue(unknown)) << unknown;
    }
}

// The address the change-profile entry fetches its icon from; its built-in picture stands behind it.
std::optional<std::string> profileIconURL(const KlvSpotMenuViewModel& menu) {
    for (const auto& action : menu.actions()) {
        if (action->id() != "changeProfile") continue;
        auto refs = std::dynamic_pointer_cast<KLVImageRefMulticast>(action->icon());
        // Reference 0 is the web address and reference 1 the built-in picture.
        EXPECT_TRUE(refs && refs->imageRefs().size() == 2);
        // A failed EXPECT does not stop the function, so it has to leave here before indexing into
        // a list of the wrong size.
        if (!refs || refs->imageRefs().size() != 2) return std::nullopt;
        auto builtIn = std::dynamic_pointer_cast<KLVImageRefImage>(refs->imageRefs()[1]);
        EXPECT_TRUE(builtIn && builtIn->image()) << "a built-in picture behind the address";
        auto ref = std::dynamic_pointer_cast<KLVImageRefUrl>(refs->imageRefs()[0]);
        EXPECT_TRUE(ref);
        return ref ? ref->imageURL() : std::nullopt;
    }
    // An ASSERT needs a function returning void, so the missing entry is reported this way and the
    // function still returns a value.
    ADD_FAILURE() << "no changeProfile entry";
    return std::nullopt;
}

TEST(SpotMenu, ProfileIconIsFetchedOnlyFromWebAddresses) {
    ScopedFlags flags({});
    // The scheme has to be http or https in either case, and an accepted address is passed on as
    // it was written. An address with a scheme but no host is refused, just like a missing one.
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases = {
        {"https://cdn.test/icon.png", "https://cdn.test/icon.png"},
        {"HTTP://cdn.test/icon.png", "HTTP://cdn.test/icon.png"},
        {"file:///etc/passwd", std::nullopt},
        {"ftp://cdn.test/icon.png", std::nullopt},
        {"https://", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [given, fetched] : cases) {
        SCOPED_TRACE(given.value_or("<none>"));
        KlvSpotMenuViewModelFromSpot menu(spotWith("7"), std::nullopt, profileWithIcon(given));
        EXPECT_EQ(profileIconURL(menu), fetched);
    }
    // A missing profile ends like a profile without an address: the entry falls back on its
    // built-in picture.
    KlvSpotMenuViewModelFromSpot noProfile(spotWith("7"), std::nullopt, nullptr);
    EXPECT_EQ(profileIconURL(noProfile), std::nullopt);
}

// Shows nothing: it keeps the number of rows and the completion, so that the test can play the
// user's choice later.
class RecordingRouter : public KlvActionSheetRouter {
public:
    void presentActionSheet(const std::vector<KlvActionSheetActionPtr>& actions,
                            KlvActionSheetCompletion onChoice) override {
        shown = actions.size();
        completion = std::move(onChoice);
    }
    std::size_t shown = 0;
    KlvActionSheetCompletion completion;
};

TEST(SpotMenu, ChosenRowComesBackAsItsOption) {
    ScopedFlags flags({});
    RecordingRouter router;
    std::vector<KlvSpotMenuOption> chosen;
    // The menu is a temporary that ends with this statement, while the completion is called
    // further down. Handling a choice must therefore not depend on this object.
    KlvSpotShowMenu(router, KlvSpotMenuViewModelFromSpot(spotWith(""), std::nullopt, nullptr),
                    [&](KlvSpotMenuOption option) { chosen.push_back(option); });
    // A free point without the flag has four rows: map, route, changeProfile and history.
    EXPECT_EQ(router.shown, 4u);
    ASSERT_TRUE(router.completion);
    router.completion("route");
    // An id that matches no option must not reach the handler, so one choice is recorded for two
    // calls.
    router.completion("no such row");
    EXPECT_EQ(chosen, std::vector<KlvSpotMenuOption>{KlvSpotMenuOption::route});
}

// --- Title

TextAlignment alignmentOf(const AttributedString& title) {
    // Looks at the first character, so the title must not be empty. A title without a paragraph
    // style counts as natural alignment.
    const auto& paragraph = title.attributesAt(0).paragraphStyle;
    return paragraph ? paragraph->alignment : TextAlignment::Natural;
}

bool hasAttachment(const AttributedString& title) {
    bool found = false;
    // The enumeration goes through all runs, so the result is accumulated and a later run without
    // an attachment cannot undo it.
    title.enumerateRuns([&](TextRange, const TextAttributes& a) { found = found || a.attachment.has_value(); });
    return found;
}

TEST(SpotTitle, SportTagsChooseTheImageAndTheAlignment) {
    ScopedFlags flags({});
    struct Case {
        std::int32_t tags;
        const char* image;  // "" for none
        TextAlignment alignment;
    };
    // Several bits may be set, and then one icon wins. 0x18 is 0x10 with 0x08 and gives surf,
    // though 0x08 alone gives kite; 0x82 and 0xC0 contain 0x80 but give snow and fish rather than
    // marina. 0x25 is 0x20, 0x04 and 0x01, none of which brings an icon here, so the title is
    // centred.
    const std::vector<Case> cases = {
        {0x18, "surf_tag_icon", TextAlignment::Left},   {0x08, "kite_tag_icon", TextAlignment::Left},
        {0x82, "snow_tag_icon", TextAlignment::Left},   {0xC0, "fish_tag_icon", TextAlignment::Left},
        {0x80, "marina_tag_icon", TextAlignment::Left}, {0x01, "", TextAlignment::Center},
        {0x04, "", TextAlignment::Center},              {0x25, "", TextAlignment::Center},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tags);
        EXPECT_EQ(KlvSpotTitleViewModelFromSpot::sportIconName(c.tags), c.image);
        KlvSpotTitleViewModelFromSpot model(spotWith("7", false, c.tags, "Tarifa"));
        EXPECT_EQ(alignmentOf(model.title()), c.alignment);
        EXPECT_EQ(model.image().has_value(), *c.image != '\0');
        // Holds for the rows without an image too.
        EXPECT_TRUE(model.isTemplateImage());
    }
}

// In the bar, a sport spot's title starts at the left edge on one line as well as wrapped; a spot
// without a sport icon stays centred.
TEST(SpotTitle, SportSpotTitleStartsAtTheLeftShortOrLong) {
    ScopedFlags flags({});
    struct Case {
        std::int32_t tags;
        const char* name;
        bool left;
    };
    for (const Case c : {Case{0x08, "Tarifa", true},
                         Case{0x08, "Playa de los Lances Norte, Tarifa, Cadiz, Andalucia", true},
                         Case{0x01, "Tarifa", false}}) {
        SCOPED_TRACE(c.name);
        auto titleView = View::create<KLVNavBarTitleView>();
        titleView->label().setNumberOfLines(3);
        titleView->setImageMaxSize(Size(23, 23));
        // The empty id keeps the info icon out of the text, so the widths below come from the name
        // and the sport icon alone.
        KlvSpotTitleViewModelFromSpot model(spotWith("", false, c.tags, c.name));
        KlvSpotTitleViewApply(*titleView, model);
        const Size fit = titleView->sizeThatFits(Size(240, 44));
        titleView->setFrame(Rect(0, 0, 240, 44));
        titleView->layoutIfNeeded();
        const Rect label = titleView->label().frame();
        const Rect image = titleView->imageView().frame();
        if (c.left) {
            // A title with an icon claims the full width it is offered, even for a short name. If
            // it asked for just what it needs, a bar that centres its title view would move it
            // away from the left edge.
            EXPECT_DOUBLE_EQ(fit.width, 240);
            EXPECT_DOUBLE_EQ(image.origin.x, 0);
            // The label follows the image with a gap of 8: beside an image 23 wide it starts at
            // 31.
            EXPECT_DOUBLE_EQ(label.origin.x, image.size.width + 8);
        } else {
            EXPECT_LT(fit.width, 240);
            // The label sits in the middle of the 240 points: one 100 wide starts at 70. The
            // tolerance allows for rounding in the layout.
            EXPECT_NEAR(label.origin.x, (240 - label.size.width) / 2, 0.01);
        }
    }
}

TEST(SpotTitle, TextIsTheUpperCaseNameWithAnInfoIconForKnownSpots) {
    ScopedFlags flags({});
    KlvSpotTitleViewModelFromSpot known(spotWith("7", false, 0, "Praia da Rocha"));
    const AttributedString title = known.title();
    // Fourteen characters of the name and one space. The info icon follows as an attachment, which
    // is why just the beginning is compared.
    EXPECT_EQ(title.string().substr(0, 15), "PRAIA DA ROCHA ");
    EXPECT_TRUE(hasAttachment(title));

    KlvSpotTitleViewModelFromSpot freePoint(spotWith("", false, 0, "Somewhere"));
    EXPECT_EQ(freePoint.title().string(), "SOMEWHERE");
    EXPECT_FALSE(hasAttachment(freePoint.title()));

    // An empty name: an empty title without attributes, the tag image still shown.
    KlvSpotTitleViewModelFromSpot unnamed(spotWith("7", false, 0x10, ""));
    // Compared as a whole, so leftover attributes or an info icon on the empty text would fail
    // here.
    EXPECT_EQ(unnamed.title(), AttributedString());
    EXPECT_TRUE(unnamed.image().has_value());
}

TEST(SpotTitle, AvatarDesignMovesTheInfoIconIntoTheImage) {
    ScopedFlags flags({kAvatarFlag});
    KlvSpotTitleViewModelFromSpot known(spotWith("7", false, 0x10, "Tarifa"));
    // The comparison covers the whole string, so the space and the attachment of the other design
    // must both be absent.
    EXPECT_EQ(known.title().string(), "TARIFA");
    ASSERT_TRUE(known.image().has_value());
    // A template image is drawn in the tint colour, whereas the avatar has to keep its own
    // colours.
    EXPECT_FALSE(known.isTemplateImage());
    // Without an id the design falls back to the sport icon.
    KlvSpotTitleViewModelFromSpot freePoint(spotWith("", false, 0x10, "Tarifa"));
    EXPECT_TRUE(freePoint.isTemplateImage());
    EXPECT_TRUE(freePoint.image().has_value());
}

TEST(SpotTitle, ComputedOnceThenKept) {
    ScopedFlags flags({});
    KlvSpotTitleViewModelFromSpot model(spotWith("7", false, 0x10, "Tarifa"));
    // This first request fixes the image while the avatar flag is off.
    const auto first = model.image();
    {
        // A later flag change does not touch what was computed.
        ScopedFlags avatar({kAvatarFlag});
        ASSERT_TRUE(first && model.image());
        EXPECT_TRUE(first->isSameImage(*model.image()));
        // This was not asked before the flag changed, so it must have been settled along with the
        // image or earlier. Worked out now, it would be false for a spot with an id.
        EXPECT_TRUE(model.isTemplateImage());
    }
}

// Loads answer when the test says so.
class ManualWebImages : public KLVWebImageManager {
public:
    // Keeps each address but just the latest completion, so a test has to answer one load before
    // it starts the next.
    void loadImage(const void*, const std::string& url, Completion completion) override {
        urls.push_back(url);
        pending = std::move(completion);
    }
    // Cancelling does nothing, so a kept completion can still be called.
    void cancelLoading(const void*) override {}
    std::vector<std::string> urls;
    Completion pending;
};

class ScopedWebImages {
public:
    // The manager is a member with an initialiser, so it exists before this body runs even though
    // it is declared further down.
    ScopedWebImages() { KLVWebImageManager::setShared(manager); }
    ~ScopedWebImages() { KLVWebImageManager::setShared(nullptr); }
    std::shared_ptr<ManualWebImages> manager = std::make_shared<ManualWebImages>();
};

TEST(SpotTitle, PhotoIsFetchedOnlyFromWebAddressesAndFailureKeepsTheIcon) {
    ScopedFlags flags({});
    ScopedWebImages web;
    auto titleView = View::create<KLVNavBarTitleView>();
    titleView->setImageMaxSize(Size(30, 30));
    KlvSpotTitleViewModelFromSpot model(spotWith("7", false, 0x10, "Tarifa"));
    KlvSpotTitleViewApply(*titleView, model);
    // The sport icon from the model, kept to tell later whether the photo has replaced it.
    const auto icon = titleView->imageView().image();
    ASSERT_TRUE(icon);

    std::vector<bool> results;
    // A local file, inline data and an address without a scheme. Each is refused at once: the
    // loader is not asked and the callback gets false.
    for (const char* url : {"file:///home/user/photo.jpg", "data:image/png;base64,AAAA", "//cdn.test/p.jpg"}) {
        KlvSpotTitleViewSetPhoto(titleView, url, [&](bool shown) { results.push_back(shown); });
    }
    EXPECT_TRUE(web.manager->urls.empty());
    EXPECT_EQ(results, (std::vector<bool>{false, false, false}));

    KlvSpotTitleViewSetPhoto(titleView, "https://cdn.test/p.jpg", [&](bool shown) { results.push_back(shown); });
    ASSERT_EQ(web.manager->urls, std::vector<std::string>{"https://cdn.test/p.jpg"});
    // The completion takes either an error or an image; this one is the failure.
    web.manager->pending(Error::make(Error::kURLDomain, -1001, "timed out"));
    EXPECT_TRUE(titleView->imageView().image()->isSameImage(*icon));
    // The rounding belongs to the photo, so a failed load must leave the corners of the icon
    // square.
    EXPECT_EQ(titleView->imageView().layer().cornerRadius(), 0);

    // The same address is asked for again after the failure, and this time the load succeeds.
    KlvSpotTitleViewSetPhoto(titleView, "https://cdn.test/p.jpg", [&](bool shown) { results.push_back(shown); });
    web.manager->pending(Image::withColor(Color::whiteColor(), Size(60, 60)));
    EXPECT_FALSE(titleView->imageView().image()->isSameImage(*icon));
    // Half of the maximum image size of 30 set above, which turns the square photo into a circle.
    EXPECT_EQ(titleView->imageView().layer().cornerRadius(), 15);
    EXPECT_EQ(results.back(), true);
}

}  // namespace
}  // namespace kelvra
