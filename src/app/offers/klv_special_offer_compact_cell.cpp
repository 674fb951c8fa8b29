/*
 * Fills a recycled list row from a view model and a style, then measures and stacks its views by
 * hand. `reload` pushes texts, colours, tags and picture into subviews made once in the
 * constructor, and asks for a new layout. `sizeThatFits` and `layoutSubviews` measure those same
 * subviews, so a height is right only after the row's model has been loaded. The two must use the
 * same text width and the same gaps, or the texts will not fit the height the row was given.
 */
#include "app/offers/klv_special_offer_compact_cell.h"

#include <algorithm>
#include <limits>

#include "app/styles/fonts.h"
#include "app/ui_foundation/attributed_strings.h"
#include "app/ui_foundation/web_image.h"
#include "platform/ui/screen.h"

namespace kelvra {
namespace {
// Stands for "no limit" as the height offered when a text is measured, so that only the width
// shapes the result.
constexpr double kCompactUnbounded = std::numeric_limits<double>::max();
constexpr const char* kOfferPhotoPlaceholder = "offer_photo_placeholder";

// The reference points into the caller's style record or, for a null style, into one static empty
// record. Callers therefore hold the shared pointer in a local for as long as they use the
// reference.
const KLVSpecialOfferCompactCellStyle& compactStyleOrNone(const KLVSpecialOfferCompactCellStyle::Ref& style) {
    static const KLVSpecialOfferCompactCellStyle none;
    return style ? *style : none;
}

double heightAt(const View& view, double width) { return view.sizeThatFits(Size(width, kCompactUnbounded)).height; }
}  // namespace

KLVSpecialOfferCompactCellStyle::Ref KLVSpecialOfferCompactCellStyle::defaultStyle() {
    auto s = std::make_shared<KLVSpecialOfferCompactCellStyle>();
    s->contentInsets = {16, 16, 16, 16};
    s->imageSize = Size(100, 100);
    s->horizontalGap = 16;
    s->verticalGap = 8;
    s->titleNumberOfLines = 0;
    s->descriptionNumberOfLines = 2;
    s->addressNumberOfLines = 0;
    s->canHideImage = false;
    s->titleAttributes = textAttributes(ztmLightFontOfSize(20), makeColor(Color::blackColor()));
    s->descriptionAttributes = textAttributes(ztmFontOfSize(14), makeColor(Color::grayColor()));
    s->addressAttributes = textAttributes(ztmFontOfSize(14), makeColor(Color::grayColor()));
    s->tagsViewStyle = KLVSpecialOfferTagsViewStyle::defaultStyle();
    s->bottomLineColor = makeColor(Color::withWhite(0.8, 1));
    // One device pixel in points: at a scale of 2 the line is 0.5 high, at 3 about 0.33.
    s->bottomLineHeight = 1.0 / Screen::mainScreen().scale();
    s->imageBgColor = makeColor(Color::whiteColor());
    return s;
}

// The cast gives null for a view model of another type, so such a model is unequal even when its
// identifier matches.
bool KLVSpecialOfferCompactViewModel::isEqualToDiffableObject(const ListDiffable& other) const {
    const auto* same = dynamic_cast<const KLVSpecialOfferCompactViewModel*>(&other);
    return same && same->identifier() == identifier();
}

KLVSpecialOfferCompactCell::KLVSpecialOfferCompactCell() {
    setBackgroundColor(Color::whiteColor());
    imageView_ = View::create<ImageView>();
    imageView_->setContentMode(View::ContentMode::ScaleAspectFit);
    imageView_->setClipsToBounds(true);
    titleLabel_ = View::create<Label>();
    descLabel_ = View::create<Label>();
    tagsView_ = View::create<KLVSpecialOfferTagsView>();
    tagsView_->setNumberOfLines(0);
    addressLabel_ = View::create<Label>();
    bottomLine_ = View::create<View>();
    for (const std::shared_ptr<View>& v : std::initializer_list<std::shared_ptr<View>>{
             imageView_, titleLabel_, descLabel_, tagsView_, addressLabel_, bottomLine_}) {
        contentView().addSubview(v);
    }
}

void KLVSpecialOfferCompactCell::registerRow(KLVFormSectionControllerBuilder& builder) {
    builder.registerCellClass<KLVSpecialOfferCompactCell, KLVSpecialOfferCompactViewModel>("KLVSpecialOfferCompactCell");
}

void KLVSpecialOfferCompactCell::registerDefaultRow() {
    KLVFormSectionControllerBuilder::addDefaultRegistration(&KLVSpecialOfferCompactCell::registerRow);
}

// An empty URL counts as no URL, and so does a row without a view model.
bool KLVSpecialOfferCompactCell::hasImageURL() const {
    return viewModel() && viewModel()->imageURL && !viewModel()->imageURL->empty();
}

// With the default style a row without a URL still keeps the 100 points, because `canHideImage` is
// false there.
double KLVSpecialOfferCompactCell::imageWidth(const KLVSpecialOfferCompactCellStyle& s) const {
    return s.canHideImage && !hasImageURL() ? 0 : s.imageSize.width;
}

// Must cope with a null view model and a null style, and has to reset whatever the row showed
// before, since the subviews are kept from one model to the next.
void KLVSpecialOfferCompactCell::reload() {
    const auto styleRef = style();
    const KLVSpecialOfferCompactCellStyle& s = compactStyleOrNone(styleRef);
    const KLVSpecialOfferCompactViewModel* vm = viewModel().get();
    tagsView_->setStyle(s.tagsViewStyle);
    titleLabel_->setNumberOfLines(static_cast<int>(s.titleNumberOfLines));
    descLabel_->setNumberOfLines(static_cast<int>(s.descriptionNumberOfLines));
    addressLabel_->setNumberOfLines(static_cast<int>(s.addressNumberOfLines));
    // A style without a colour leaves the view's present colour in place.
    if (s.bottomLineColor) bottomLine_->setBackgroundColor(*s.bottomLineColor);
    if (s.imageBgColor) imageView_->setBackgroundColor(*s.imageBgColor);
    titleLabel_->setAttributedText(
        KLVAttributedString(vm ? std::optional<std::string_view>(vm->title) : std::nullopt, s.titleAttributes));
    descLabel_->setAttributedText(KLVAttributedString(
        vm ? std::optional<std::string_view>(vm->offerDescription) : std::nullopt, s.descriptionAttributes));
    addressLabel_->setAttributedText(KLVAttributedString(
        vm && vm->address ? std::optional<std::string_view>(*vm->address) : std::nullopt, s.addressAttributes));
    // The check for an empty list also protects `front()`, which is undefined on an empty vector.
    if (vm && !vm->tags.empty()) {
        // A discount tag ("-15%") leads when the first tag holds a per-cent sign.
        tagsView_->setHighlightFirstTag(vm->tags.front().find('%') != std::string::npos);
        tagsView_->setVerifiedFirstTag(vm->isVerifiedTag);
    }
    // Runs without tags too, so that a recycled row loses the tags of its previous offer.
    tagsView_->setTags(vm ? vm->tags : std::vector<std::string>{});
    if (hasImageURL()) {
        imageView_->setImage(std::nullopt);
        klv_setImageWithURL(*imageView_, *vm->imageURL, imageNamed(kOfferPhotoPlaceholder));
    } else {
        // Cancelled before the placeholder is set: a download begun for an earlier model could
        // otherwise finish later and replace it.
        klv_cancelImageLoad(*imageView_);
        imageView_->setImage(imageNamed(kOfferPhotoPlaceholder));
    }
    // New texts have new heights, so every frame below them has to be worked out again.
    setNeedsLayout();
}

void KLVSpecialOfferCompactCell::prepareForReuse() {
    KLVFormCell::prepareForReuse();
    klv_cancelImageLoad(*imageView_);
}

void KLVSpecialOfferCompactCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    const auto styleRef = style();
    const KLVSpecialOfferCompactCellStyle& s = compactStyleOrNone(styleRef);
    const EdgeInsets& in = s.contentInsets;
    const Rect b = bounds();
    const double w = imageWidth(s);
    // With the default style and a row 320 wide: 320 - 16 - 16 - 16 - 100 = 172 for the texts.
    // They start at 16 + 100 + 16 = 132 and end at 304, which leaves the right inset of 16.
    const double textWidth = b.size.width - in.left - in.right - s.horizontalGap - w;
    const double x = in.left + (w > 0 ? w + s.horizontalGap : 0);
    imageView_->setFrame(Rect(in.left, in.top, w, s.imageSize.height));
    double y = in.top;
    bool first = true;
    for (View* v : {static_cast<View*>(titleLabel_.get()), static_cast<View*>(descLabel_.get()),
                    static_cast<View*>(tagsView_.get()), static_cast<View*>(addressLabel_.get())}) {
        // The gap goes before each view but the first, even when a view measures 0 high. That
        // makes three gaps for four views, the number `sizeThatFits` adds.
        if (!first) y += s.verticalGap;
        first = false;
        const double h = heightAt(*v, textWidth);
        v->setFrame(Rect(x, y, textWidth, h));
        y += h;
    }
    // Lies within the bottom inset, which is why `sizeThatFits` adds nothing for it.
    bottomLine_->setFrame(Rect(b.origin.x + in.left, b.size.height - s.bottomLineHeight,
                               b.size.width - in.left - in.right, s.bottomLineHeight));
}

Size KLVSpecialOfferCompactCell::sizeThatFits(Size size) const {
    const auto styleRef = style();
    const KLVSpecialOfferCompactCellStyle& s = compactStyleOrNone(styleRef);
    const EdgeInsets& in = s.contentInsets;
    const double textWidth = size.width - in.left - in.right - imageWidth(s) - s.horizontalGap;
    // With the default style, texts of 95 in all plus gaps of 24 make 119, more than the picture's
    // 100, so the row is 119 + 32 = 151 high. Texts of 60 make only 84; the picture decides and
    // the row is 132 high.
    const double texts = heightAt(*titleLabel_, textWidth) + heightAt(*descLabel_, textWidth) +
                         heightAt(*tagsView_, textWidth) + heightAt(*addressLabel_, textWidth) + 3 * s.verticalGap;
    return Size(size.width, std::max(texts, s.imageSize.height) + in.top + in.bottom);
}

}  // namespace kelvra
