/*
 * Turns a spot's attributes into the ordered rows of its screen, and builds the rows shown while
 * loading, after an error and when nothing is known. The content builder asks one helper per
 * block; a helper with nothing to show returns null, and the block's separator and title are then
 * left out with it. Nothing is kept between calls, but units come from the shared session and
 * tints from the current theme, so the texts are fixed when built and a later change of units
 * needs new rows. Identifiers set here mark the rows and contact items that other code has to
 * find.
 */
#include "app/spot_info/klv_spot_info_view_models_builder.h"

#include "app/categories/localized_string.h"
#include "app/categories/text_format_helper.h"
#include "app/core/yq_session.h"
#include "app/form/cells/attributes/klv_attributes_collection_cell.h"
#include "app/form/cells/components/klv_info_banner_view_model.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/components/klv_throbber_cell.h"
#include "app/form/cells/images/klv_images_cell.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/settings/cells/klv_feedback_button_style.h"
#include "app/categories/foundation_helpers.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/detailed_label_cell_style.h"
#include "app/styles/images_cell_styles.h"
#include "app/styles/info_banner_cell_style.h"
#include "app/styles/line_cell_style.h"
#include "app/styles/style_values.h"
#include "app/styles/throbber_cell_style.h"
#include "app/ui_foundation/popups/image_ref_deprecated.h"
#include "platform/foundation/date_format.h"
#include "platform/foundation/decimal.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/format.h"
#include "platform/foundation/text.h"

namespace kelvra {

namespace {

namespace Ids = KLVSpotInfoIdentifiers;
using ItemStyles = KLVAttributeItemStylePresets::Ref;

std::string spotInfoText(std::string_view key) { return YQLocalizedString::stringForKey(key); }

const std::string& skiResortCollection() { return KLVSpotAttributesStorage::skiResortCollectionName(); }

// The title holds the value and the details hold its label: a slope of 5 km has the distance as
// title and the slope's kind as details. The ticket heading, which has no value, puts its own name
// in the title.
std::shared_ptr<KLVAttributeItemViewModel> spotInfoItem(std::string title, std::string details,
                                                        std::shared_ptr<KLVAttributeItemStyle> style) {
    auto item = std::make_shared<KLVAttributeItemViewModel>();
    item->title = std::move(title);
    item->details = std::move(details);
    item->style = std::move(style);
    return item;
}

// Null for no items is what lets callers test the block before adding a separator and a title.
// With at least one item the result is never null and has its style set, so a caller that passes a
// fixed item may use the block unchecked. Without an icon name the image stays unset.
KLVSpotInfoViewModelsBuilder::Block spotInfoBlock(std::vector<std::shared_ptr<KLVAttributeItemViewModel>> items,
                                                  long columns, const char* iconName = nullptr) {
    if (items.empty()) return nullptr;
    auto block = std::make_shared<KLVAttributesCollectionViewModel>();
    block->itemViewModels = std::move(items);
    block->numberOfColumns = columns;
    block->style = KLVAttributesCollectionCellStyle::spotInfoStyle();
    if (iconName) block->image = Image::named(iconName);
    return block;
}

// The text of a field of the ski resort, as a number (0 without one).
double spotInfoFieldNumber(const KLVSpotAttributesStorage& spotInfo, const char* field) {
    return doubleValue(spotInfo.stringAttributeForKey(field, skiResortCollection()).value_or(""));
}

// Photos are fetched over http or https only.
bool spotInfoIsWebURL(const std::string& text) {
    // Both tests must pass: the text has to parse as a URL and start with one of the two schemes.
    // The prefix comparison is case-sensitive, so a scheme in capitals is refused.
    return klv_URLWithString(text) && (text.starts_with("http://") || text.starts_with("https://"));
}

// A built-in picture drawn in the theme's tint.
Image spotInfoTintedImage(std::string_view name) { return imageNamed(name, KLVAppTheme::colorTheme()->mainTintColor); }

std::string spotInfoSkipassCurrencySymbol(const std::string& code) {
    // Only the comparison ignores case: "USD" and "usd" both give "$". An unlisted code comes back
    // as it was received, so "CHF" stays "CHF" and is shown in place of a symbol.
    const std::string lower = text::lowercase(code);
    if (lower == "rub") return "₽";
    if (lower == "usd") return "$";
    if (lower == "eur") return "€";
    return code;
}

}  // namespace

// --- Common rows -------------------------------------------------------------------------------

std::shared_ptr<KLVDetailedLabelViewModel> KLVSpotInfoViewModelsBuilder::p_labelWithIdentifier(
    const std::optional<std::string>& identifier, const std::optional<std::string>& title,
    const std::optional<std::string>& details, std::shared_ptr<KLVDetailedLabelCellStyle> style) const {
    // A label without a title is no row at all, whatever its details say. Callers must therefore
    // expect null: the content builder's append drops it, and the no-information page checks its
    // message before adding it.
    if (!title || title->empty()) return nullptr;
    auto label = std::make_shared<KLVDetailedLabelViewModel>();
    // Without an identifier the label keeps the one it was created with, as section titles do.
    if (identifier) label->setIdentifier(*identifier);
    label->title = title;
    label->details = details;
    label->style = std::move(style);
    return label;
}

KLVBaseViewModelPtr KLVSpotInfoViewModelsBuilder::p_separatorViewModel() const {
    auto line = std::make_shared<KLVLineViewModel>();
    line->style = KLVLineCellStyle::themeOneAndHalfSideInsetsStyle();
    return line;
}

KLVBaseViewModelPtr KLVSpotInfoViewModelsBuilder::p_sectionTitle(const std::string& key) const {
    return p_labelWithIdentifier(std::nullopt, text::capitalized(spotInfoText(key)), std::nullopt,
                                 KLVDetailedLabelCellStyle::spopInfoTitleStyle());
}

KLVBaseViewModelPtr KLVSpotInfoViewModelsBuilder::p_freeSpaceViewModel() const {
    auto line = std::make_shared<KLVLineViewModel>();
    // The line's own identifier stays in front and the suffix marks the row as free space, so such
    // a row has to be recognised by finding the marker inside the identifier, not by comparing the
    // whole of it.
    line->setIdentifier(line->identifier() + "-" + Ids::kFreeSpace);
    return line;
}

// --- Content -----------------------------------------------------------------------------------

KLVSpotInfoViewModelsBuilder::Rows KLVSpotInfoViewModelsBuilder::viewModelsForSpotInfo(
    const KLVSpotAttributesStorage& spotInfo) const {
    Rows rows;
    // Skips null rows, so helpers that may return nothing can be passed straight in. It does not
    // take back a separator already added, which is why optional blocks are tested before theirs.
    const auto append = [&rows](const KLVBaseViewModelPtr& row) {
        if (row) rows.push_back(row);
    };

    append(p_imagesViewModelForImagesUrls(spotInfo.skiPhotos()));

    const std::string resortName = spotInfo.skiResortName().value_or("");
    const std::optional<std::string> regionName = spotInfo.skiRegionName();
    // The region stands in for a missing resort name, and is shown as details only when it differs
    // from the title. Resort "A" in region "B" gives "A" over "B"; with no resort, "B" stands
    // alone; with neither, the title is empty and the row is dropped.
    const std::string name = resortName.empty() ? regionName.value_or("") : resortName;
    const std::optional<std::string> details = regionName && *regionName != name ? regionName : std::nullopt;
    append(p_labelWithIdentifier(std::string(Ids::kSpotName), name, details,
                                 KLVDetailedLabelCellStyle::spopInfoTitleStyle()));

    // Exactly one row is added here in either case: the button when there is a map, else a line of
    // zero height.
    if (spotInfo.skiTrailMapURL()) {
        append(p_labelWithIdentifier(std::string(Ids::kTrailMapButton), text::uppercase(spotInfoText("spot_info_trail_map")),
                                     text::capitalized(spotInfoText("spot_info_season")),
                                     KLVDetailedLabelCellStyle::spotInfoMapButtonStyle()));
    } else {
        auto flat = std::make_shared<KLVLineViewModel>();
        flat->style = KLVLineCellStyle::defaultStyle();
        flat->style->lineHeight = 0;
        append(flat);
    }

    // The block is built first, because only its result tells whether the separator and the title
    // belong on the screen.
    if (auto slopes = p_slopesAttributesForSpotInfo(spotInfo)) {
        append(p_separatorViewModel());
        append(p_sectionTitle("spot_info_slopes_title"));
        append(slopes);
    }
    if (auto lifts = p_liftsAttributesForSpotInfo(spotInfo)) {
        append(p_separatorViewModel());
        append(p_sectionTitle("spot_info_lifts_title"));
        append(lifts);
        // The hours depend on the lift counts: they are added only inside this branch, under the
        // same title and with no separator of their own. When the hours are unknown the null is
        // skipped.
        append(p_liftsWorkingHoursForSpotInfo(spotInfo));
    }
    // No test is needed for this separator: the altitude block holds its highest and lowest points
    // even when the spot gives neither, so it is never null.
    append(p_separatorViewModel());
    append(p_heightAttributesForSpotInfo(spotInfo));
    if (auto ticket = p_ticketAttributesForSpotInto(spotInfo)) {
        append(p_separatorViewModel());
        append(ticket);
    }
    if (auto season = p_seasonAttributesWithSpotInfo(spotInfo)) {
        append(p_separatorViewModel());
        append(season);
    }
    if (auto contacts = p_contactsAttributesForSpotInfo(spotInfo)) {
        append(p_separatorViewModel());
        append(p_sectionTitle("flea_add_offer_button_contacts"));
        append(contacts);
    }
    return rows;
}

std::shared_ptr<KLVImagesViewModel> KLVSpotInfoViewModelsBuilder::p_imagesViewModelForImagesUrls(
    const std::optional<std::vector<std::string>>& urls) const {
    auto row = std::make_shared<KLVImagesViewModel>();
    row->setIdentifier(std::string(Ids::kImages));
    // The built-in picture is chosen by the list itself, absent or empty. Listed photos keep their
    // order, and the first one listed that passes the test comes first.
    if (urls && !urls->empty()) {
        for (const auto& text : *urls) {
            if (spotInfoIsWebURL(text)) row->images.push_back(KLVImageRef_Deprecated::initWithURL(text));
        }
    } else {
        row->images.push_back(KLVImageRef_Deprecated::initWithImage(spotInfoTintedImage("default_spot_photo")));
    }
    row->placeholder = Image::named("image_placeholder");
    row->style = KLVImagesCellStyle::spotInfoStyle();
    // The row's height is copied from its style, so a change to the style's height after this
    // point would not reach the row.
    row->itemHeight = row->style->itemHeight;
    return row;
}

KLVSpotInfoViewModelsBuilder::Block KLVSpotInfoViewModelsBuilder::p_slopesAttributesForSpotInfo(
    const KLVSpotAttributesStorage& spotInfo) const {
    struct Slope {
        const char* field;
        const char* label;
        std::optional<Color> color;
    };
    const auto tint = KLVAppTheme::colorTheme()->mainTintColor;
    // The order of this table is the order on screen. Each entry joins the attribute's field, the
    // key of its label and the colour of its item; the last takes the theme's tint instead of a
    // fixed colour.
    const Slope slopes[] = {
        {"slopes_easy_km", "spot_info_slope_easy", Color::fromHex(0x1DF383)},
        {"slopes_intermediate_km", "spot_info_slope_intermediate", Color::fromHex(0x5EBCFF)},
        {"slopes_difficult_km", "spot_info_slope_difficult", Color::fromHex(0xFF625F)},
        {"ski_routes_km", "spot_info_ski_trail", Color::fromHex(0xFFB843)},
        {"freeride_km", "spot_info_free_ride_routes", colorOf(tint)},
    };
    std::vector<std::shared_ptr<KLVAttributeItemViewModel>> items;
    for (const Slope& slope : slopes) {
        const double km = spotInfoFieldNumber(spotInfo, slope.field);
        // Written as a negated comparison so that a value that is not a number is skipped along
        // with zero and negatives. A missing field reads as 0 and is skipped here too.
        if (!(km > 0)) continue;
        // The fields are in kilometres and are multiplied by 1000 before formatting: "12.5"
        // becomes 12500. The session then picks the unit and writes it into the text.
        items.push_back(spotInfoItem(YQSession::session()->distanceWithUnitString(static_cast<float>(km * 1000)),
                                     spotInfoText(slope.label),
                                     KLVAttributeItemStylePresets::slopeInfoStyleWithColor(slope.color)));
    }
    return spotInfoBlock(std::move(items), 3);
}

KLVSpotInfoViewModelsBuilder::Block KLVSpotInfoViewModelsBuilder::p_liftsAttributesForSpotInfo(
    const KLVSpotAttributesStorage& spotInfo) const {
    struct Lift {
        const char* field;
        const char* label;
        const char* icon;
    };
    // Label and icon are separate columns because their names do not always agree: the T-bar entry
    // uses "spot_info_t_bar_j_bar" for its text and "spot_info_tbar" for its picture. Table order
    // is screen order.
    static constexpr Lift kLifts[] = {
        {"lift_count_gondola", "spot_info_gondola", "spot_info_gondola"},
        {"lift_count_tramway", "spot_info_tramway", "spot_info_tramway"},
        {"lift_count_funicular", "spot_info_funicular", "spot_info_funicular"},
        {"lift_count_chairlift", "spot_info_chairlift", "spot_info_chairlift"},
        {"lift_count_tbar", "spot_info_t_bar_j_bar", "spot_info_tbar"},
        {"lift_count_ropetow", "spot_info_rope_tow", "spot_info_ropetow"},
        {"lift_count_cograilway", "spot_info_cog_railway", "spot_info_cograilway"},
        {"lift_count_combined", "spot_info_combined", "spot_info_combined"},
    };
    // One style object serves all the lift items, unlike the slopes, where each item gets a style
    // in its own colour. Changing it through one item would change the others.
    const auto style = KLVAttributeItemStylePresets::liftsStyle();
    std::vector<std::shared_ptr<KLVAttributeItemViewModel>> items;
    for (const Lift& lift : kLifts) {
        const auto text = spotInfo.stringAttributeForKey(lift.field, skiResortCollection());
        // An absent field and a text that does not scan as an integer both count as 0, and the
        // next line leaves that lift out.
        const std::int64_t count = text ? DecimalScanner(*text).scanInt64().value_or(0) : 0;
        if (count <= 0) continue;
        auto item = spotInfoItem(formatNumber("%i", count), spotInfoText(lift.label), style);
        item->titleImage = Image::named(lift.icon);
        items.push_back(std::move(item));
    }
    return spotInfoBlock(std::move(items), 3);
}

KLVSpotInfoViewModelsBuilder::Block KLVSpotInfoViewModelsBuilder::p_liftsWorkingHoursForSpotInfo(
    const KLVSpotAttributesStorage& spotInfo) const {
    const std::string open = spotInfo.skiLiftOpen().value_or("");
    const std::string close = spotInfo.skiLiftClose().value_or("");
    // Half a range is not shown: both times must be present. "09:00" and "16:30" give "09:00 -
    // 16:30"; the texts are joined as received, with no parsing or change of time format.
    if (open.empty() || close.empty()) return nullptr;
    auto block = spotInfoBlock({spotInfoItem(open + " - " + close, spotInfoText("spot_info_lifts_working_hours"),
                                             KLVAttributeItemStylePresets::liftsStyle())},
                               1);
    // The block has one fixed item, so it cannot be null here. Its top inset is halved because it
    // follows the lift counts directly, with no separator between them.
    block->style->contentInsets.top /= 2;
    return block;
}

KLVSpotInfoViewModelsBuilder::Block KLVSpotInfoViewModelsBuilder::p_heightAttributesForSpotInfo(
    const KLVSpotAttributesStorage& spotInfo) const {
    const auto session = YQSession::session();
    const auto height = [&](double metres, const char* label) {
        return spotInfoItem(session->heightWithUnitStringSeparated(metres), spotInfoText(label),
                            KLVAttributeItemStylePresets::spotInfoStyle());
    };
    // An unknown altitude is shown as 0, so these two items are there for every spot.
    std::vector<std::shared_ptr<KLVAttributeItemViewModel>> items{
        height(static_cast<float>(spotInfo.liftTop().value_or(0)), "spot_info_lift_highest_point"),
        height(static_cast<float>(spotInfo.liftBottom().value_or(0)), "spot_info_lift_lowest_point")};
    // The difference is a third item only when positive. With a top of 2500 and a difference of
    // 900 there are three items in two columns; with a difference of 0 there are two.
    if (spotInfo.liftDiff() > 0) items.push_back(height(spotInfo.liftDiff(), "spot_info_lifts_altitude_difference"));
    return spotInfoBlock(std::move(items), 2, "spot_info_height");
}

long KLVSpotInfoViewModelsBuilder::ticketColumnsForCurrentDevice() {
    const DeviceProfile device = DeviceProfile::current();
    if (!device.isPhone()) return 1;
    // Three columns fit the fullest block side by side: heading, adults, children. One column
    // stacks the same items. A phone with a long side of 736 gets three, one with 667 gets one.
    return device.longSide() >= 736 ? 3 : 1;
}

KLVSpotInfoViewModelsBuilder::Block KLVSpotInfoViewModelsBuilder::p_ticketAttributesForSpotInto(
    const KLVSpotAttributesStorage& spotInfo) const {
    const std::optional<std::string> code = spotInfo.skipassCurrency();
    const auto style = [] { return KLVAttributeItemStylePresets::spotInfoStyle(); };
    // The heading goes in first and is there even when no price is known, which is why the test at
    // the end looks for fewer than two items and not for an empty list.
    std::vector<std::shared_ptr<KLVAttributeItemViewModel>> items{
        spotInfoItem(text::uppercase(spotInfoText("spot_info_day_ticket")), spotInfoText("spot_info_main_season"),
                     style())};
    // Without a currency no price is listed, even if the amounts are known, and the whole block is
    // then dropped.
    if (code) {
        const std::string currency = spotInfoSkipassCurrencySymbol(*code);
        const std::pair<double, const char*> prices[] = {{spotInfo.skipassPriceAdults(), "spot_info_adults"},
                                                         {spotInfo.skipassPriceChildren(), "spot_info_children"}};
        for (const auto& [price, label] : prices) {
            // A price of 0 is left out, not shown as free. A spot with an adult price of 50 and a
            // child price of 0 has two items: the heading and the adult price.
            if (price > 0) {
                items.push_back(spotInfoItem(KLVTextFormatHelper::currencyStringFromValue(price, currency),
                                             spotInfoText(label), style()));
            }
        }
    }
    if (items.size() < 2) return nullptr;
    return spotInfoBlock(std::move(items), ticketColumnsForCurrentDevice(), "spot_info_ticket");
}

KLVSpotInfoViewModelsBuilder::Block KLVSpotInfoViewModelsBuilder::p_seasonAttributesWithSpotInfo(
    const KLVSpotAttributesStorage& spotInfo) const {
    std::string season;
    // The all-year flag wins over the months, which are not read at all when it is set.
    if (spotInfo.skiSeasonAroundYear()) {
        season = spotInfoText("spot_info_all_year_round");
    } else {
        // "LLLL" is the stand-alone form of the month name, the right one for a name outside a
        // date in languages that inflect it.
        const auto months = DateFormatter("LLLL").standaloneMonthSymbols();
        const long start = spotInfo.skiSeasonStartMonth();
        const long end = spotInfo.skiSeasonEndMonth();
        // Months count from 1 while the list counts from 0, so 0 or 13 would index outside it. One
        // month out of range leaves the season empty and the block is dropped.
        const auto valid = [&](long month) { return month >= 1 && month <= static_cast<long>(months.size()); };
        if (valid(start) && valid(end)) {
            // Start may be later than end, as in a season that runs over the new year: 12 and 4
            // read entries 11 and 3, which in English gives "December - April".
            season = text::capitalized(months[start - 1]) + " - " + text::capitalized(months[end - 1]);
        }
    }
    if (season.empty()) return nullptr;
    return spotInfoBlock({spotInfoItem(season, spotInfoText("spot_info_season"),
                                       KLVAttributeItemStylePresets::spotInfoStyle())},
                         1, "spot_info_callendar");
}

KLVSpotInfoViewModelsBuilder::Block KLVSpotInfoViewModelsBuilder::p_contactsAttributesForSpotInfo(
    const KLVSpotAttributesStorage& spotInfo) const {
    // The order on screen is phone, site, e-mail. Missing contacts are skipped and the rest move
    // up, so an item has to be told by its identifier and not by its position.
    const std::pair<const char*, std::optional<std::string>> contacts[] = {
        {Ids::kContactsPhoneNumber, spotInfo.skiInfoCenterPhone()},
        {Ids::kContactsSiteLink, spotInfo.skiInfoCenterWebURL()},
        {Ids::kContactsEmail, spotInfo.skiInfoCenterEmail()},
    };
    std::vector<std::shared_ptr<KLVAttributeItemViewModel>> items;
    for (const auto& [identifier, value] : contacts) {
        if (!value || value->empty()) continue;
        auto item = std::make_shared<KLVAttributeItemViewModel>();
        item->identifier = identifier;
        item->title = *value;
        item->style = KLVAttributeItemStylePresets::contactStyle();
        items.push_back(std::move(item));
    }
    auto block = spotInfoBlock(std::move(items), 1, "spot_info_info");
    // With no contacts there is no block, and the identifier and the gap below must not be set
    // through a null pointer.
    if (!block) return nullptr;
    block->setIdentifier(std::string(Ids::kContacts));
    block->style->verticalGap = 12;
    return block;
}

// --- Other states ------------------------------------------------------------------------------

KLVSpotInfoViewModelsBuilder::Rows KLVSpotInfoViewModelsBuilder::viewModelsForNoInfo() const {
    auto icon = std::make_shared<KLVImagesViewModel>();
    icon->images.push_back(KLVImageRef_Deprecated::initWithImage(spotInfoTintedImage("no_info_icon")));
    icon->style = KLVImagesCellStyle::noInfoStyle();
    icon->itemHeight = icon->style->itemHeight;

    auto message = p_labelWithIdentifier(std::nullopt, spotInfoText("empty_spot_info_title"),
                                         spotInfoText("empty_spot_info_text"), KLVDetailedLabelCellStyle::noInfoStyle());

    auto feedback = std::make_shared<KLVButtonViewModel>();
    feedback->setIdentifier(std::string(Ids::kFeedbackButton));
    feedback->title = text::uppercase(spotInfoText("menu_feedback"));
    feedback->style = KLVFeedbackButtonCellStyle::feedbackStyle();

    // Free space comes before the icon and again before the button. With the message the free rows
    // are at positions 0 and 3, without it at 0 and 2, so their indexes should be searched for and
    // not assumed.
    Rows rows{p_freeSpaceViewModel(), icon};
    if (message) rows.push_back(message);
    rows.push_back(p_freeSpaceViewModel());
    rows.push_back(feedback);
    return rows;
}

KLVSpotInfoViewModelsBuilder::Rows KLVSpotInfoViewModelsBuilder::viewModelsForError(const Error& error) const {
    auto banner = std::make_shared<KLVInfoBannerViewModel>();
    banner->setIdentifier(std::string(Ids::kError));
    // The error's description is shown as it stands, so it has to be text fit for the user. The
    // banner is the only row of this state.
    banner->title = error.description;
    banner->style = KLVInfoBannerCellStyle::errorStyle();
    banner->actionTitle = text::uppercase(spotInfoText("title_retry"));
    return {banner};
}

KLVSpotInfoViewModelsBuilder::Rows KLVSpotInfoViewModelsBuilder::throbberViewModel() const {
    auto throbber = std::make_shared<KLVThrobberViewModel>();
    // The identifier is fixed, so each loading state carries the same one and the row can be found
    // by it.
    throbber->setIdentifier(std::string(Ids::kThrobber));
    throbber->style = KLVThrobberCellStyle::spotInfoStyle();
    return {throbber};
}

}  // namespace kelvra
