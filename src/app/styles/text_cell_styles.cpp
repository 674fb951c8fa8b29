/*
 * Builds ready-made looks for text input, text view and formatted label rows, plus the styled
 * strings and pictures of the weather report. A preset that needs the theme takes one TextTheme
 * snapshot, fills a fresh record from it and returns it as a shared pointer, so changing one
 * result leaves later calls unaffected. The report texts work the other way round: the plain
 * string is finished first, by formatting, trimming or joining, and fixed white attributes are
 * attached afterwards, so they do not follow the colour theme. The kite picture is drawn off
 * screen, with its number coloured to suit the kite's own colour.
 */
#include "app/styles/text_cell_styles.h"

#include "app/styles/preset_colors.h"

#include <cmath>

#include "app/categories/localized_string.h"
#include "app/core/yq_session.h"
#include "app/forecast/color_utils.h"
#include "app/styles/app_theme.h"
#include "app/styles/gfs_wind_view_helper.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/text_layout.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/format.h"
#include "platform/foundation/text.h"

namespace kelvra {
namespace {

// One snapshot per preset call, so all values in a record come from the same theme. Members are
// initialised in declaration order and the later ones read `app`, directly or through `colors`, so
// `app` has to stay first.
struct TextTheme {
    std::shared_ptr<KLVAppTheme> app = KLVAppTheme::defaultTheme();
    std::shared_ptr<const KLVColorTheme> colors = app->currentColorTheme();
    double L = app->screenLeftPadding();
    double R = app->screenRightPadding();
    double r = app->contentCornerRadius();

    // Every type other than Main counts as light, so a newly added theme type would take the light
    // branches until it is handled here.
    bool isLight() const { return colors->type != KLVColorThemeType::Main; }
};

using namespace preset_colors;

// The field background of both text input presets.
ColorRef inputBackground(const TextTheme& t) { return t.isLight() ? t.colors->checkboxColor : black(0.18); }

// Turns a shared attribute set into a plain value for the calls that want one. A none reference
// gives empty attributes instead of a null dereference.
TextAttributes attrs(const TextAttributesRef& ref) { return ref ? *ref : TextAttributes{}; }

// Strips ' ' at both ends and leaves tabs and other white space alone. For "  12 " the first kept
// index is 2 and the last is 3, so the length is 3 - 2 + 1 = 2 and the result is "12".
std::string trimSpaces(std::string s) {
    const auto first = s.find_first_not_of(' ');
    // Empty or all-space input ends here. Otherwise substr would get npos as its start and throw
    // std::out_of_range.
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

// Text input presets.

KLVTextInputCellStyle::Ref KLVTextInputCellStyle::nameEditStyle() {
    const TextTheme t;
    const double x = t.L;
    auto s = std::make_shared<KLVTextInputCellStyle>();
    s->bgColor = inputBackground(t);
    s->bgCornerRadius = t.r;
    // Top, left, bottom, right. The insets and the forced height grow together with the padding:
    // with x = 12 the top is 18, the bottom 12 - 4 = 8 and the height 3 * 12 + 50 = 86, which
    // leaves 60 for the background.
    s->bgContentInsets = {1.5 * x, x, x - x / 3, x};
    s->forcedCellHeight = 3 * x + 50;
    // Top and bottom repeat bgContentInsets, so change both together to keep the field level with
    // its background. The sides are a fixed 30 and do not move with the screen padding.
    s->contentInsets = {1.5 * x, 30, x - x / 3, 30};
    s->textAttributes = kelvra::textAttributes(ztmMediumFontOfSize(18), colorWithAlpha(t.colors->mainTintColor, 0.9));
    s->placeholderAttributes = kelvra::textAttributes(ztmFontOfSize(16), colorWithAlpha(t.colors->mainTintColor, 0.5));
    s->textFieldTintColor = t.colors->mainAccentColor;
    s->keyboardReturnKeyType = ReturnKeyType::Done;
    s->keyboardAppearance = KeyboardAppearance::Dark;
    return s;
}

KLVTextInputCellStyle::Ref KLVTextInputCellStyle::contactsUserProfileStyle() {
    const TextTheme t;
    const double x = t.L;
    auto s = std::make_shared<KLVTextInputCellStyle>();
    s->bgColor = inputBackground(t);
    s->bgCornerRadius = t.r;
    s->bgContentInsets = {15, x, 0, x};
    // With x = 12 this is 18 + 50 = 68. The top inset of 15 and the bottom inset of 0 leave 53 for
    // the background.
    s->forcedCellHeight = 1.5 * x + 50;
    s->contentInsets = {15, 30, 0, 30};
    s->horizontalGap = 15;
    s->iconFixedSize = {20, 20};
    s->iconTintColor = t.colors->mainTintColor;
    s->textAttributes = kelvra::textAttributes(ztmMediumFontOfSize(16), t.colors->mainTintColor);
    s->placeholderAttributes = kelvra::textAttributes(ztmFontOfSize(14), colorWithAlpha(t.colors->mainTintColor, 0.5));
    s->textFieldTintColor = t.colors->mainAccentColor;
    s->keyboardReturnKeyType = ReturnKeyType::Done;
    s->keyboardAppearance = KeyboardAppearance::Dark;
    s->disableAutocapitalization = true;
    return s;
}

// Text view presets.

KLVTextViewCellStyle::Ref KLVTextViewCellStyle::reportsStyle() {
    const TextTheme t;
    auto s = std::make_shared<KLVTextViewCellStyle>();
    s->contentInsets = {0, t.L, 0, t.R};
    s->maxHeight = 75;
    s->textContainerInset = {15, 15, 15, 15};
    // Under a light theme both states share one colour, so activation does not change the
    // background. Under Main the black goes from 0.25 to 0.75 opacity.
    s->normalBgColor = t.isLight() ? t.colors->checkboxColor : black(0.25);
    s->activeBgColor = t.isLight() ? t.colors->checkboxColor : black(0.75);
    s->bgCornerRadius = t.r;
    // Text and placeholder share this paragraph style and the font size, so the two are laid out
    // alike when one replaces the other.
    const auto para = paragraphStyle(1.3);
    s->textAttributes = kelvra::textAttributes(ztmFontOfSize(14), t.colors->mainTintColor, para);
    s->placeholderAttributes = kelvra::textAttributes(ztmFontOfSize(14), colorWithAlpha(t.colors->mainTintColor, 0.8), para);
    return s;
}

namespace {
// Common base of the two kbk presets. It leaves contentInsets and maxHeight at zero, so each
// caller has to set them. The colours are fixed and go with the light keyboard; the corner radius
// is all that comes from the theme. `mediumText` affects the typed text, while the placeholder
// stays in the regular font.
KLVTextViewCellStyle::Ref kbkTextViewStyle(const TextTheme& t, double fontSize, bool mediumText) {
    auto s = std::make_shared<KLVTextViewCellStyle>();
    s->textContainerInset = {15, 15, 15, 15};
    s->maxCharactersCount = 750;
    s->normalBgColor = colorRefWithHex(0xF0F0F0);
    s->activeBgColor = colorRefWithHex(0xF0F0F0);
    s->bgCornerRadius = t.r;
    s->textViewTintColor = black();
    const auto para = paragraphStyle(1.3);
    s->textAttributes =
        kelvra::textAttributes(mediumText ? ztmMediumFontOfSize(fontSize) : ztmFontOfSize(fontSize), black(), para);
    s->placeholderAttributes = kelvra::textAttributes(ztmFontOfSize(fontSize), colorRefWithHex(0x647F92), para);
    s->keyboardAppearance = KeyboardAppearance::Light;
    return s;
}
}  // namespace

KLVTextViewCellStyle::Ref KLVTextViewCellStyle::kbk_addDescriptionStyle() {
    const TextTheme t;
    auto s = kbkTextViewStyle(t, 15, true);
    s->contentInsets = {t.L, t.L, t.L, t.R};
    const DeviceProfile device = DeviceProfile::current();
    // The two tests leave a gap on purpose of the values used: a phone with a long side of 600 is
    // not small, and a device that is not a phone is not either.
    const bool smallPhone = device.isPhone() && (device.longSide() == 667 || device.longSide() <= 568);
    // The left padding is added in both cases: with L = 16 the height is 76 on a small phone and
    // 106 elsewhere.
    s->maxHeight = t.L + (smallPhone ? 60 : 90);
    return s;
}

KLVTextViewCellStyle::Ref KLVTextViewCellStyle::kbk_addPostCommentStyle() {
    const TextTheme t;
    auto s = kbkTextViewStyle(t, 13, false);
    s->contentInsets = {t.L, t.L, 0, t.R};
    s->maxHeight = 50;
    return s;
}

// Formatted label presets.

KLVFormattedLabelCellStyle::Ref KLVFormattedLabelCellStyle::reportsStyle() {
    auto s = std::make_shared<KLVFormattedLabelCellStyle>();
    s->contentInsets = {0, 20, 10, 20};
    s->iconWidth = 24;
    s->iconGap = 10;
    return s;
}

KLVFormattedLabelCellStyle::Ref KLVFormattedLabelCellStyle::reportsGustStyle() {
    auto s = reportsStyle();
    // The label starts where it does in reportsStyle.
    s->iconGap = s->iconGap + s->iconWidth - 21;
    // Has to follow the gap line, which still reads the old width: 10 + 24 - 21 = 13, and 13 + 21
    // equals the former 10 + 24 = 34. In the opposite order the gap would stay 10 and the label
    // would start 3 points further left.
    s->iconWidth = 21;
    return s;
}

KLVFormattedLabelCellStyle::Ref KLVFormattedLabelCellStyle::reportsDescStyle() {
    auto s = std::make_shared<KLVFormattedLabelCellStyle>();
    s->contentInsets = {0, 20, 5, 20};
    return s;
}

KLVFormattedLabelCellStyle::Ref KLVFormattedLabelCellStyle::reportsSpotNameStyle() {
    auto s = std::make_shared<KLVFormattedLabelCellStyle>();
    s->contentInsets = {5, 20, 5, 20};
    s->numberOfLine = 1;
    return s;
}

KLVFormattedLabelCellStyle::Ref KLVFormattedLabelCellStyle::brandSpotStyle() {
    const TextTheme t;
    auto s = std::make_shared<KLVFormattedLabelCellStyle>();
    s->contentInsets = {8, t.L, 8, t.R};
    const auto para = paragraphStyle(1.3);
    // Both attribute sets use the same font and paragraph style, so they differ in colour alone
    // and line heights stay even.
    s->markdownStyle = std::make_shared<const KLVMarkdownTextStyle>(
        attrs(kelvra::textAttributes(ztmSemiboldFontOfSize(12), t.colors->mainTintColor, para)),
        attrs(kelvra::textAttributes(ztmSemiboldFontOfSize(12), t.colors->mainAccentColor, para)));
    return s;
}

KLVFormattedLabelCellStyle::Ref KLVFormattedLabelCellStyle::klv_defaultStyleForDetails() {
    const TextTheme t;
    auto s = std::make_shared<KLVFormattedLabelCellStyle>();
    s->contentInsets = t.app->elementInsets();
    const auto para = paragraphStyle(3);
    s->markdownStyle = std::make_shared<const KLVMarkdownTextStyle>(
        attrs(kelvra::textAttributes(ztmFontOfSize(12), colorWithAlpha(t.colors->mainTintColor, 0.7), para)),
        attrs(kelvra::textAttributes(ztmMediumFontOfSize(14), t.colors->mainTintColor, para)));
    return s;
}

// Report texts.

AttributedString KLVFormattedLabelCellStyle::reportStyleViewWindSpeed(const std::string& units, float value) {
    // Rounded before formatting, because "%i" takes an integer: 7.5 becomes 8 and prints as "8".
    const std::string number = stringWithFormat("%i", {static_cast<long long>(std::round(value))});
    // The localised format is given two arguments. The second is left empty because the units are
    // appended below in a smaller font, and trimming removes the space this can leave: a format
    // with a space between its arguments would give "8 ", which becomes "8".
    const std::string value_ =
        trimSpaces(stringWithFormat(YQLocalizedString::stringForKey("report_wind_title"), {number, std::string()}));
    AttributedString result(value_, attrs(kelvra::textAttributes(ztmBoldFontOfSize(34), white())));
    result.append(" " + units, attrs(kelvra::textAttributes(ztmMediumFontOfSize(14), white())));
    return result;
}

AttributedString KLVFormattedLabelCellStyle::reportStyleViewGust(const std::string& text) {
    return AttributedString(text::uppercase(text), attrs(kelvra::textAttributes(ztmSemiboldFontOfSize(17), white())));
}

AttributedString KLVFormattedLabelCellStyle::reportStyleViewKiteSize(unsigned kiteSize) {
    // Filled first, then upper-cased: upper-casing the format would change its placeholder.
    const std::string value = text::uppercase(
        stringWithFormat(YQLocalizedString::stringForKey("report_kite_size_title_d"), {static_cast<long long>(kiteSize)}));
    AttributedString result(value,
                            attrs(kelvra::textAttributes(ztmSemiboldFontOfSize(17), white())));
    // The units are appended after the upper-casing, so they keep the letter case of their
    // localised string.
    result.append(" " + YQLocalizedString::stringForKey("report_kite_size_title_units"),
                  attrs(kelvra::textAttributes(ztmMediumFontOfSize(12), white())));
    return result;
}

AttributedString KLVFormattedLabelCellStyle::reportStyleViewDescr(const std::string& text) {
    return AttributedString(text, attrs(kelvra::textAttributes(ztmFontOfSize(15), white())));
}

AttributedString KLVFormattedLabelCellStyle::reportStyleViewSpotName(const std::string& text) {
    return AttributedString(text, attrs(kelvra::textAttributes(ztmFontOfSize(12), white(0.7))));
}

AttributedString KLVFormattedLabelCellStyle::reportStyleViewDate(const Date& date, double timezoneOffset,
                                                                 const std::string& username) {
    // Day title and time get the same offset. With different offsets, a moment close to midnight
    // could show the day of one zone beside the time of another.
    auto session = YQSession::session();
    std::string text = session->dayTitleForDate(date, timezoneOffset) + ", " +
                       session->timeStringWithAmPmForDate(date, timezoneOffset);
    if (!username.empty()) text += ", " + username;
    return AttributedString(text, attrs(kelvra::textAttributes(ztmFontOfSize(12), white(0.7))));
}

Image KLVFormattedLabelCellStyle::reportStyleViewImageForWind(float wind, float directionTo) {
    return KLVGFSWindViewHelper::forcedWhiteWindDirectionImageInCircleForWind(wind, directionTo);
}

Image KLVFormattedLabelCellStyle::reportStyleViewImageWithKiteColor(const Color& color, unsigned kiteSize) {
    const TextAttributes number =
        attrs(kelvra::textAttributes(ztmMediumFontOfSize(12), makeColor(textColorForBackgroundColor(color))));
    // Opacity is forced to 1, so a translucent colour still gives a solid kite. The number's
    // colour above is chosen from the colour as passed in.
    const Image kite = imageNamed("kiteSize", makeColor(color.withAlpha(1)));
    const AttributedString text(stringWithFormat("%i", {static_cast<long long>(kiteSize)}), number);
    return renderImage(Size(30, 30), DeviceProfile::current().scale, false, [&](GraphicsContext& context) {
        context.drawImage(kite, Rect(0, 0, 30, 30));
        // Measured without limits, so the size is that of the unwrapped number and can be used for
        // centring.
        const Size size = measureText(text, Size(kUnlimitedTextExtent, kUnlimitedTextExtent)).size;
        // Centres the number in the left 22 points and lifts it 2 points above the vertical
        // middle. A 14 x 16 text lands at x = (22 - 14) / 2 = 4 and y = (30 - 16) / 2 - 2 = 5.
        context.drawText(text, Rect((22 - size.width) / 2, (30 - size.height) / 2 - 2, size.width, size.height));
    });
}

}  // namespace kelvra
