/*
 * Creates and keeps the process-wide theme: layout metrics derived from base gaps, plus a
 * replaceable colour theme. One lock guards the slot that holds the instance, another inside each
 * instance guards its colour theme pointer. The metrics are written only in the constructor, so
 * their getters need no lock. A colour switch replaces the pointer first, then drops cached styles
 * and images, and posts the notification last, so that observers rebuilding their looks already
 * find the new theme.
 */
#include "app/styles/app_theme.h"

#include <ostream>

#include "app/categories/safe_values.h"
#include "app/styles/favorite_spot_compact_cell_style.h"
#include "app/styles/spot_compact_cell_style.h"
#include "app/styles/gfs_wind_view_helper.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"

namespace kelvra {
namespace {

std::mutex& defaultThemeMutex() {
    static std::mutex m;
    return m;
}

// Use the slot only with defaultThemeMutex held; the returned reference has no protection of its
// own.
std::shared_ptr<KLVAppTheme>& defaultThemeSlot() {
    static std::shared_ptr<KLVAppTheme> theme;
    return theme;
}

}  // namespace

KLVAppTheme::BaseGaps KLVAppTheme::baseGapsForDevice(const DeviceProfile& device) {
    if (!device.isPhone()) return {12, 12, 12};
    const double longSide = device.longSide();
    // For a phone, a longer side of 480 gives 8, 8, 8; exactly 568 gives 12, 12, 8, because this
    // test excludes 568 and the next includes it; 667 gives 12, 12, 12.
    const double small = longSide < 568 ? 8 : 12;
    return {small, small, longSide <= 568 ? 8.0 : 12.0};
}

std::shared_ptr<KLVAppTheme> KLVAppTheme::defaultTheme() {
    // The lock stays held while the constructor runs, which is what keeps creation to one
    // instance. std::mutex is not recursive, so nothing the constructor calls may ask for
    // defaultTheme() or colorTheme().
    std::lock_guard lock(defaultThemeMutex());
    auto& slot = defaultThemeSlot();
    if (!slot) {
        slot = std::make_shared<KLVAppTheme>(DeviceProfile::current(), UserDefaults::standard());
    }
    return slot;
}

std::shared_ptr<const KLVColorTheme> KLVAppTheme::colorTheme() { return defaultTheme()->currentColorTheme(); }

// Callers that still hold the old pointer keep that instance alive, but a later
// setLightColorThemeEnabled changes only the new one.
void KLVAppTheme::resetDefaultTheme() {
    std::lock_guard lock(defaultThemeMutex());
    defaultThemeSlot().reset();
}

void KLVAppTheme::setLightColorThemeEnabled(bool enabled) {
    defaultTheme()->setCurrentColorTheme(enabled ? KLVColorTheme::lightColorTheme()
                                                 : KLVColorTheme::mainColorTheme());
    // The choice stays in memory when the store cannot be written; it then lasts for this run only.
    (void)UserDefaults::standard().setInteger(kKLVColorThemeTypeUDKey, enabled ? 1 : 0);
    // These caches must be emptied before the post, or an observer that rebuilds during it could
    // get looks in the old colours.
    KLVFavoriteSpotCompactCellStyle::resetSharedSpotStyles();
    KLVSpotCompactCellStyle::resetSharedSpotStyles();
    KLVGFSWindViewHelper::resetWindArrow();
    NotificationCenter::defaultCenter().post(kKLVAppColorThemeDidChangeNotification);
}

KLVAppTheme::KLVAppTheme(const DeviceProfile& device, const UserDefaults& defaults) {
    const BaseGaps gaps = baseGapsForDevice(device);
    const double t = gaps.topPadding;
    const double p = gaps.screenPadding;

    screenLeftPadding_ = p;
    screenRightPadding_ = p;
    topPadding_ = t;
    // One third above and two thirds below: 12 gives 4 and 8, which together make up topPadding.
    contentTopPadding_ = t / 3;
    contentBottomPadding_ = t / 3 + t / 3;
    // Multiples of half the top gap: 12 gives 6, 12, 18 and 24; 8 gives 4, 8, 12 and 16.
    verticalGap1_ = t * 0.5;
    verticalGap2_ = 2 * (t * 0.5);
    verticalGap3_ = 3 * (t * 0.5);
    verticalGap4_ = 4 * (t * 0.5);
    horizontalGap1_ = screenLeftPadding_;
    horizontalGap2_ = 2 * screenLeftPadding_;
    elementInsets_ = {t, screenLeftPadding_, t, screenRightPadding_};
    elementHalfInsets_ = {t * 0.5, screenLeftPadding_ * 0.5, t * 0.5, screenRightPadding_ * 0.5};
    elementDoubleInsets_ = {2 * t, 2 * screenLeftPadding_, 2 * t, 2 * screenRightPadding_};
    elementDoubleHorizontalInsets_ = {t, 2 * screenLeftPadding_, t, 2 * screenLeftPadding_};
    elementOnlyHorizontalInsets_ = {0, screenLeftPadding_, 0, screenRightPadding_};
    elementWithoutButtonInsets_ = {t, screenLeftPadding_, 0, screenRightPadding_};
    reportsBaseVerticalGap_ = gaps.reportsGap;
    contentCornerRadius_ = 6.0;
    mainBgColor_ = colorRefWithHex(0x27465A);
    buttonTitleFont1_ = ztmSemiboldFontOfSize(14);

    // A value the switch never writes would leave no colour theme at all; it counts as the main one.
    const auto stored = defaults.object(kKLVColorThemeTypeUDKey);
    const std::int32_t type = stored ? intValueSafe(*stored) : 0;
    colorTheme_ = type == 1 ? KLVColorTheme::lightColorTheme() : KLVColorTheme::mainColorTheme();
}

std::shared_ptr<const KLVColorTheme> KLVAppTheme::currentColorTheme() const {
    // Returns a copy of the pointer, so the caller's theme stays alive even if another thread
    // replaces it straight afterwards.
    std::lock_guard lock(colorThemeMutex_);
    return colorTheme_;
}

// Changes this instance only: it stores no choice, clears no cached styles and posts nothing;
// setLightColorThemeEnabled adds those steps.
void KLVAppTheme::setCurrentColorTheme(std::shared_ptr<const KLVColorTheme> theme) {
    std::lock_guard lock(colorThemeMutex_);
    colorTheme_ = std::move(theme);
}

std::ostream& operator<<(std::ostream& os, const KLVAppTheme& t) {
    using styles::describe;
    auto line = [&os](const char* name, const std::string& value) { os << "  " << name << " " << value << "\n"; };
    line("screenLeftPadding", describe(t.screenLeftPadding()));
    line("screenRightPadding", describe(t.screenRightPadding()));
    line("topPadding", describe(t.topPadding()));
    line("contentTopPadding", describe(t.contentTopPadding()));
    line("contentBottomPadding", describe(t.contentBottomPadding()));
    line("verticalGap1", describe(t.verticalGap1()));
    line("verticalGap2", describe(t.verticalGap2()));
    line("verticalGap3", describe(t.verticalGap3()));
    line("verticalGap4", describe(t.verticalGap4()));
    line("horizontalGap1", describe(t.horizontalGap1()));
    line("horizontalGap2", describe(t.horizontalGap2()));
    line("reportsBaseVerticalGap", describe(t.reportsBaseVerticalGap()));
    line("contentCornerRadius", describe(t.contentCornerRadius()));
    line("mainBgColor", describe(t.mainBgColor()));
    line("buttonTitleFont1", describe(t.buttonTitleFont1()));
    line("elementInsets", describe(t.elementInsets()));
    line("elementHalfInsets", describe(t.elementHalfInsets()));
    line("elementDoubleInsets", describe(t.elementDoubleInsets()));
    line("elementDoubleHorizontalInsets", describe(t.elementDoubleHorizontalInsets()));
    line("elementOnlyHorizontalInsets", describe(t.elementOnlyHorizontalInsets()));
    line("elementWithoutButtonInsets", describe(t.elementWithoutButtonInsets()));
    return os;
}

}  // namespace kelvra
