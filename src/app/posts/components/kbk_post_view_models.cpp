/*
 * Turns one community post into the form rows that show it, and reads ids back out of row
 * identifiers. viewModels asks one private method per row, in display order, and then adds the
 * post id to each identifier, which KbkPostViewModelHelper::postId can later parse when a screen
 * gets a row back. Optional parts of a post are checked on the way, so a missing photo, author,
 * time or spot leaves out a row or a field and does not stop the build. Spot names come from
 * spotNameLookup when it is set, otherwise from the realm database.
 */
#include "app/posts/components/kbk_post_view_models.h"

#include <algorithm>
#include <charconv>

#include "app/categories/text_format_helper.h"
#include "app/data/klv_realm_manager.h"
#include "app/data/klv_spot.h"
#include "app/form/cells/images/klv_images_cell.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/posts/components/kbk_community_cells.h"
#include "app/posts/components/kbk_community_styles.h"
#include "app/styles/app_theme.h"
#include "app/styles/images_cell_styles.h"
#include "app/ui_foundation/attributed_strings.h"
#include "app/ui_foundation/popups/image_ref_deprecated.h"
#include "platform/foundation/localized_strings.h"
#include "platform/ui/application.h"
#include "platform/ui/screen.h"

namespace kelvra {
namespace {

// Limits how tall a narrow picture can make its row: at most side / 0.66, about 1.52 times the
// side.
constexpr double kMinPhotoRatio = 0.66;
// Largest share of the smaller screen side that a photo may take as its height in landscape.
constexpr double kLandscapeShare = 0.7;

// Gives none in three cases: the realm is not available, the lookup gives no result, or the result
// holds no spot.
std::optional<std::string> kbkStoredSpotName(std::int64_t spotId) {
    auto db = KLVRealmManager::realm();
    if (!db) return std::nullopt;
    auto spot = db->object<KLVSpot>(spotId);
    if (!spot || !*spot) return std::nullopt;
    return (*spot)->spotViewModel().simplifiedName;
}

// Adds a space before the badge unless the name is empty, so a user with both badges gets name,
// space, badge, space, badge. The rectangle starts at -1 to shift the 25 x 12 image against the
// text baseline.
void kbkAppendBadge(AttributedString& title, bool nameIsEmpty, const char* imageName) {
    if (!nameIsEmpty) title.append(" ");
    title.append(AttributedString::withAttachment(TextAttachment{Image::namedOrPlaceholder(imageName), Rect(0, -1, 25, 12)}));
}

// The text after the last `marker`, when there is one.
std::optional<std::string_view> kbkAfterLast(const std::string& identifier, std::string_view marker) {
    // Searches from the end, so an earlier occurrence of the marker does not matter. The result is
    // a view into `identifier`, and that string must outlive it.
    const auto at = identifier.rfind(marker);
    if (at == std::string::npos) return std::nullopt;
    return std::string_view(identifier).substr(at + marker.size());
}

}  // namespace

double KbkPostViewModelsBuilder::photoHeight(std::optional<std::int64_t> imageWidth,
                                             std::optional<std::int64_t> imageHeight, double screenSide,
                                             bool landscape) {
    if (!imageWidth || !imageHeight || *imageWidth < 1 || *imageHeight < 1) {
        return landscape ? kLandscapeShare * screenSide : screenSide;
    }
    // The conversion to double comes before the division, as integers would turn 900 / 1600 into
    // 0. A 400 x 1000 picture has ratio 0.4, which is raised to 0.66, so on a side of 375 the row
    // is about 568 high instead of 937.5.
    const double ratio = std::max(static_cast<double>(*imageWidth) / static_cast<double>(*imageHeight), kMinPhotoRatio);
    const double h = screenSide / ratio;
    // With a side of 375 the landscape limit is 262.5. A 1600 x 900 picture needs about 211 and
    // keeps it, while a square one would need 375 and is cut to 262.5.
    return landscape ? std::min(kLandscapeShare * screenSide, h) : h;
}

std::vector<KLVBaseViewModelPtr> KbkPostViewModelsBuilder::viewModels(const KbkPost& post) const {
    std::vector<KLVBaseViewModelPtr> rows;
    if (post.imageUrl() && !post.imageUrl()->empty()) {
        rows.push_back(photoViewModel(*post.imageUrl(), post.imageWidth(), post.imageHeight()));
    }
    rows.push_back(reporterViewModel(post));
    rows.push_back(descriptionViewModel(post));
    if (type == Type::feed) rows.push_back(likeCommentViewModel(post));
    // Runs after all rows are in the list, so none is missed. For post 42 each identifier ends in
    // "&postId=42". It must stay the last part, because postId() rejects a number followed by
    // other text.
    if (post.id()) {
        const std::string suffix = "&postId=" + std::to_string(*post.id());
        for (auto& row : rows) row->setIdentifier(row->identifier() + suffix);
    }
    return rows;
}

std::shared_ptr<KLVImagesViewModel> KbkPostViewModelsBuilder::photoViewModel(const std::string& imageUrl,
                                                                             std::optional<std::int64_t> imageWidth,
                                                                             std::optional<std::int64_t> imageHeight) const {
    auto vm = std::make_shared<KLVImagesViewModel>();
    vm->setIdentifier(vm->identifier() + KbkPostViewModelID::photo);
    vm->style = KLVImagesCellStyle::kbk_postPhotoStyle();
    vm->images = {std::make_shared<KLVImageRef_Deprecated>(imageUrl)};
    const Size screen = Screen::mainScreen().bounds().size;
    const auto orientation = Application::shared().statusBarOrientation();
    const bool landscape =
        orientation == InterfaceOrientation::LandscapeLeft || orientation == InterfaceOrientation::LandscapeRight;
    // The smaller side is the same in both orientations, so only the landscape flag changes the
    // result. The height is stored in the style and in the row, and the two must agree.
    vm->style->itemHeight = photoHeight(imageWidth, imageHeight, std::min(screen.width, screen.height), landscape);
    vm->itemHeight = vm->style->itemHeight;
    vm->style->imagesBgColor = makeColor(Color::fromHex(0xCACBCE, 0.3));
    vm->style->animationEnabled = false;
    vm->style->throbberColor = makeColor(Color::blackColor());
    vm->style->showThrobber = true;
    return vm;
}

std::shared_ptr<KlvKbkReporterViewModel> KbkPostViewModelsBuilder::reporterViewModel(const KbkPost& post) const {
    auto vm = std::make_shared<KlvKbkReporterViewModel>();
    vm->setIdentifier(vm->identifier() + KbkPostViewModelID::reporter);
    vm->style = KlvKbkReporterCellStyle::kbk_reporterStyle();
    const auto& reporter = post.reporter();

    std::string name;
    if (reporter) {
        name = reporter->chatName();  // the chat name, else the full name
        // An author without any name gets the localized anonymous title. A post without an author
        // keeps an empty title and gets no badges.
        if (name.empty()) name = localizedString("kbk_anonym_title");
    }
    AttributedString title = KLVAttributedString(name, vm->style->titleAttributes);
    if (reporter && reporter->isPro) kbkAppendBadge(title, name.empty(), "kbk_pro_badge");
    if (reporter && reporter->isBusiness) kbkAppendBadge(title, name.empty(), "kbk_biz_badge");
    vm->attributedTitle = std::move(title);

    const Image placeholder = Image::namedOrPlaceholder("menu_avatar_empty");
    if (reporter && reporter->avatarURL) {
        vm->imageURL = reporter->avatarURL;
        vm->placeholderImage = placeholder;
    } else {
        vm->image = placeholder;
        // The style is this row's own record, so tinting the placeholder here does not tint the
        // avatars of other rows. With an avatar URL the tint stays unset and the picture keeps its
        // colours.
        vm->style->imageTintColor = vm->style->placeholderImageTintColor;
    }

    // A missing, zero or negative timestamp leaves the time blank.
    if (post.creationTs() && *post.creationTs() > 0) {
        vm->onRightDetails = KLVTextFormatHelper::timeAgoForDate(Date(*post.creationTs()));
    }
    if (post.spotId()) {
        const auto spotName = spotNameLookup ? spotNameLookup(*post.spotId()) : kbkStoredSpotName(*post.spotId());
        // Pin and name are set together, so a spot that is unknown or has an empty name does not
        // leave a lone pin.
        if (spotName && !spotName->empty()) {
            vm->onBottomImage = Image::namedOrPlaceholder("map_tag_filled");
            vm->onBottomDetails = spotName;
        }
    }
    return vm;
}

std::shared_ptr<KLVDetailedLabelViewModel> KbkPostViewModelsBuilder::descriptionViewModel(const KbkPost& post) const {
    auto vm = std::make_shared<KLVDetailedLabelViewModel>();
    vm->setIdentifier(vm->identifier() + KbkPostViewModelID::comment);
    vm->title = post.comment();
    if (type == Type::feed) vm->details = localizedString("kbk_posts_feed_to_comment_title") + "...";
    vm->style = KbkCommunityStyles::kbk_postDescriptionStyle();
    if (!post.comment() || post.comment()->empty()) {
        // Without a comment there is no title to keep apart from the details. In the feed the
        // prompt to comment still fills the row; when viewing a post nothing is left, so the row
        // shrinks to the theme's top padding. The style is a new record, which makes these changes
        // local.
        vm->style->verticalGap = 0;
        if (type == Type::viewPost) vm->style->forcedHeight = KLVAppTheme::defaultTheme()->topPadding();
    }
    return vm;
}

std::shared_ptr<KlvKbkLikeCommentViewModel> KbkPostViewModelsBuilder::likeCommentViewModel(const KbkPost& post) const {
    auto vm = std::make_shared<KlvKbkLikeCommentViewModel>();
    vm->setIdentifier(vm->identifier() + KbkPostViewModelID::likeComment);
    vm->liked = post.liked();
    vm->likesCount = post.likesCount();
    vm->commentsCount = post.commentsCount();
    // This object is shared by all like and comment rows, so it must not be changed through the
    // row.
    vm->style = KlvKbkLikeCommentStyle::defaultStyle();
    return vm;
}

std::optional<std::int64_t> KbkPostViewModelHelper::postId(const KLVBaseViewModel& viewModel) {
    auto text = kbkAfterLast(viewModel.identifier(), "&postId=");
    if (!text || text->empty()) return std::nullopt;
    std::string_view digits = *text;
    // from_chars takes a minus sign but no plus sign.
    if (digits.front() == '+') {
        digits.remove_prefix(1);
        // Without this check "+-5" would pass, since from_chars accepts the minus sign that
        // remains.
        if (digits.empty() || digits.front() == '-') return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Requires the whole text to be used: "42" gives 42, "42x" gives none, and a number too large
    // for 64 bits sets the error and gives none too.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

std::optional<std::string> KbkPostViewModelHelper::userId(const KLVBaseViewModel& viewModel) {
    auto text = kbkAfterLast(viewModel.identifier(), "&userId=");
    if (!text || text->empty()) return std::nullopt;
    return std::string(*text);
}

}  // namespace kelvra
