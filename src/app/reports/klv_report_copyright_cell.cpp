/*
 * Lays out a single flex row from a view model, which brings the icon and texts, and a style,
 * which brings the store pictures, sizes, gaps and text attributes. The constructor creates the
 * views and a first layout; reload() fills them and writes the layout again, as the style may
 * differ by then. sizeThatFits() and layoutSubviews() then measure and apply the same flex tree.
 */
#include "app/reports/klv_report_copyright_cell.h"

#include <limits>

#include "app/styles/app_theme.h"
#include "app/styles/fonts.h"
#include "app/ui_foundation/attributed_strings.h"
#include "app/ui_foundation/view_helpers.h"
#include "platform/ui/yoga_layout.h"

namespace kelvra {
namespace {

float copyrightPoints(double value) { return static_cast<float>(value); }

void setCopyrightSize(FlexNode& node, const Size& size) {
    node.setWidth(copyrightPoints(size.width));
    node.setHeight(copyrightPoints(size.height));
}

}  // namespace

// Each call builds a new style object, so changing the returned one does not affect rows that were
// styled earlier.
KLVReportCopyrightCellStyle::Ref KLVReportCopyrightCellStyle::reportsStyle() {
    auto s = std::make_shared<KLVReportCopyrightCellStyle>();
    s->contentInsets = {17, 20, 17, 20};
    s->appIconGap = 8;
    s->storeIconsGap = 15;
    s->urlGap = 15;
    s->appIconSize = {30, 30};
    s->googleStoreSize = {20, 20};
    s->appleStoreSize = {20, 20};
    s->appleStoreImage = imageNamed("cmn_apple_icon");
    s->googleStoreImage = imageNamed("cmn_google_icon");
    s->appNameAttributes = textAttributes(ztmSemiboldFontOfSize(17), makeColor(Color::whiteColor()));
    // White at 70 percent opacity, which sets the address back from the fully white name.
    s->urlAttributes = textAttributes(ztmFontOfSize(12), makeColor(Color(1, 1, 1, 0.7)));
    return s;
}

CellClass KLVReportCopyrightViewModel::defaultCellClass() const {
    return CellClass::of<KLVReportCopyrightCell>("KLVReportCopyrightCell");
}

KLVReportCopyrightCell::KLVReportCopyrightCell() {
    appImageView_ = View::create<ImageView>();
    appImageView_->layer().setCornerRadius(KLVAppTheme::defaultTheme()->contentCornerRadius());
    appImageView_->setClipsToBounds(true);
    appNameLabel_ = View::create<Label>();
    urlLabel_ = View::create<Label>();
    googleIconImageView_ = View::create<ImageView>();
    googleIconImageView_->setContentMode(View::ContentMode::ScaleAspectFit);
    appleIconImageView_ = View::create<ImageView>();
    appleIconImageView_->setContentMode(View::ContentMode::ScaleAspectFit);
    for (const std::shared_ptr<View>& v : std::initializer_list<std::shared_ptr<View>>{
             appImageView_, appNameLabel_, urlLabel_, googleIconImageView_, appleIconImageView_}) {
        contentView().addSubview(v);
    }
    p_setupLayout();
}

// Across a 375-point row, reportsStyle() leaves 335 points inside the padding. Icon, badges and
// gaps take 30 + 8 + 15 + 20 + 15 + 20 = 108, so the name and the address share 227.
void KLVReportCopyrightCell::p_setupLayout() {
    const auto s = style();
    const KLVReportCopyrightCellStyle none;
    const KLVReportCopyrightCellStyle& st = s ? *s : none;

    auto& content = contentView().yoga();
    content.setIsEnabled(true);
    content.setFlexDirection(FlexDirection::Row);
    content.setJustifyContent(FlexJustify::Center);
    content.setAlignItems(FlexAlign::Center);
    klvSetPaddingInsets(content, st.contentInsets);

    auto& icon = appImageView_->yoga();
    icon.setIsEnabled(true);
    setCopyrightSize(icon, st.appIconSize);
    icon.setMarginRight(copyrightPoints(st.appIconGap));

    auto& name = appNameLabel_->yoga();
    name.setIsEnabled(true);
    // The name takes the spare width, which pushes the address and the badges to the right edge;
    // the centred justification then has nothing left to distribute. It is also the item told to
    // shrink, so a long name gives way first.
    name.setFlexGrow(1);
    name.setFlexShrink(1);

    auto& url = urlLabel_->yoga();
    url.setIsEnabled(true);
    url.setMarginRight(copyrightPoints(st.urlGap));

    auto& google = googleIconImageView_->yoga();
    google.setIsEnabled(true);
    // The size comes from the style, not from the picture, so a missing badge leaves an empty slot
    // and the other items stay in place.
    setCopyrightSize(google, st.googleStoreSize);
    google.setAlignSelf(FlexAlign::Center);
    google.setMarginRight(copyrightPoints(st.storeIconsGap));

    auto& apple = appleIconImageView_->yoga();
    apple.setIsEnabled(true);
    setCopyrightSize(apple, st.appleStoreSize);
    apple.setAlignSelf(FlexAlign::Center);
}

void KLVReportCopyrightCell::reload() {
    const auto& vm = viewModel();
    const auto s = style();
    // Without a view model or a style the matching pictures and texts are emptied, so nothing of a
    // former row remains.
    appImageView_->setImage(vm ? vm->appIconImage : std::nullopt);
    appleIconImageView_->setImage(s ? s->appleStoreImage : std::nullopt);
    googleIconImageView_->setImage(s ? s->googleStoreImage : std::nullopt);
    appNameLabel_->setAttributedText(
        KLVAttributedString(vm ? vm->appName : std::nullopt, s ? s->appNameAttributes : nullptr));
    urlLabel_->setAttributedText(KLVAttributedString(vm ? vm->url : std::nullopt, s ? s->urlAttributes : nullptr));
    // Yoga keeps the measured size of a text until its node is marked dirty. The image views have
    // fixed sizes and need no mark.
    appNameLabel_->yoga().markDirty();
    urlLabel_->yoga().markDirty();
    p_setupLayout();
    setNeedsLayout();
}

Size KLVReportCopyrightCell::sizeThatFits(Size size) const {
    // Measuring lays out the content view's flex tree, which belongs to this cell.
    auto& content = const_cast<KLVReportCopyrightCell*>(this)->contentView();
    // The height is unlimited for the measurement, so the result is what the content and its
    // padding need.
    return {size.width, yoga_calculateLayoutWithSize(content, Size(size.width, std::numeric_limits<double>::max())).height};
}

void KLVReportCopyrightCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    contentView().yoga().applyLayoutPreservingOrigin(true);
}

}  // namespace kelvra
