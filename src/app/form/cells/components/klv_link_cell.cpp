/*
 * Builds link rows for a phone number, a web page, an e-mail or a map point, and shows each as an
 * icon with a title beside it. The factories turn raw text into an address and keep it only if it
 * passes a syntax check. The section controller measures a prototype cell and fills a dequeued one
 * with the same view model and default style. A tap only hands the view model to its callback; the
 * cell itself opens nothing.
 */
#include "app/form/cells/components/klv_link_cell.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "app/styles/style_values.h"
#include "app/ui_foundation/attributed_strings.h"
#include "platform/foundation/format.h"
#include "platform/foundation/text.h"

namespace kelvra {
namespace {

const CellClass& linkCellClass() {
    static const CellClass cellClass = CellClass::of<KLVLinkCell>("KLVLinkCell");
    return cellClass;
}

// The cast matters here and below: the <cctype> functions are undefined for negative values other
// than EOF, and a plain char above 127 may be negative.
bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// '%' is left out on purpose, since KLVIsValidAbsoluteURL checks it together with its two digits.
// Spaces, quotes and angle brackets are refused.
bool isAddressChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u)) return true;
    static constexpr std::string_view kAllowed = "-._~:/?#[]@!$&'()*+,;=";
    return kAllowed.find(c) != std::string_view::npos;
}

// A link is made even when its address failed the check: it then has an icon and no `url`, so a
// callback must expect that.
std::shared_ptr<KLVLinkViewModel> makeLink(const std::string& identifier, std::optional<std::string> title,
                                           std::optional<std::string> url, const char* icon) {
    auto vm = std::make_shared<KLVLinkViewModel>();
    vm->setIdentifier(identifier);
    vm->title = std::move(title);
    vm->url = std::move(url);
    vm->iconImage = imageNamed(icon);
    return vm;
}

std::optional<std::string> validOrNone(std::string text) {
    if (!KLVIsValidAbsoluteURL(text)) return std::nullopt;
    return text;
}

std::string removeAll(std::string text, std::string_view what) {
    // An empty `what` is found at every position and erases nothing, so the loop below would not
    // end.
    if (what.empty()) return text;
    // The search goes on from the place of the cut, so a match formed by the joined ends is left:
    // taking "ab" out of "aabb" gives "ab".
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
    return text;
}

}  // namespace

// Checks syntax only: a scheme that starts with a letter, a colon, then address characters and
// complete percent escapes. Nothing is required after the colon, so "tel:" passes.
bool KLVIsValidAbsoluteURL(std::string_view text) {
    const std::size_t colon = text.find(':');
    // Empty text has no colon and leaves here, so `text[0]` exists below.
    if (colon == 0 || colon == std::string_view::npos) return false;
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = text[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    for (std::size_t i = colon + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the text. In "x:%41" the '%' is at 2 and the last digit
            // at 4, within the size of 5; "x:%4" fails because 4 is already the size.
            if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return false;
            i += 2;
        } else if (!isAddressChar(c)) {
            return false;
        }
    }
    return true;
}

bool KLVLinkViewModel::isEqualToDiffableObject(const ListDiffable& other) const {
    return dynamic_cast<const KLVLinkViewModel*>(&other) != nullptr;
}

std::shared_ptr<KLVLinkViewModel> KLVLinkViewModel::phoneLink(const std::string& phone, const std::string& identifier) {
    return makeLink(identifier, phone, validOrNone("tel://" + removeAll(phone, " ")), "offer_phone_link_icon");
}

std::shared_ptr<KLVLinkViewModel> KLVLinkViewModel::webLink(const std::string& address, const std::string& identifier) {
    std::string text = address;
    if (text.find("http://") == std::string::npos && text.find("https://") == std::string::npos) text = "http://" + text;
    text = text::trimWhitespaceAndNewlines(text);
    std::optional<std::string> url = validOrNone(text);
    std::optional<std::string> title;
    if (url) {
        const std::string scheme = url->substr(0, url->find(':'));
        title = scheme.empty() ? *url : removeAll(*url, scheme + "://");
    }
    return makeLink(identifier, std::move(title), std::move(url), "offer_web_link_icon");
}

std::shared_ptr<KLVLinkViewModel> KLVLinkViewModel::emailLink(const std::string& email, const std::string& identifier) {
    return makeLink(identifier, email, validOrNone("mailto:" + email), "offer_email_link_icon");
}

std::shared_ptr<KLVLinkViewModel> KLVLinkViewModel::navigateLink(double latitude, double longitude,
                                                                 const std::string& title,
                                                                 const std::string& identifier) {
    return makeLink(identifier, title, stringWithFormat("navigation://%lf,%lf", {latitude, longitude}),
                    "offer_location_link_icon");
}

KLVLinkCell::KLVLinkCell() {
    iconImageView_ = View::create<ImageView>();
    titleLabel_ = View::create<Label>();
    titleLabel_->setNumberOfLines(0);
    contentView().addSubview(iconImageView_);
    contentView().addSubview(titleLabel_);
    tapRecognizer_ = std::make_shared<TapGestureRecognizer>();
    tapRecognizer_->addTarget([this](GestureRecognizer& recognizer) { p_didTap(recognizer); });
    // The recognizer sits on the cell itself, so a tap on the icon or the insets counts as well as
    // one on the title.
    addGestureRecognizer(tapRecognizer_);
}

void KLVLinkCell::reload() {
    auto vm = viewModel();
    auto s = style();
    titleLabel_->setAttributedText(KLVAttributedString(vm ? vm->title : std::nullopt, s ? s->titleAttributes : nullptr));
    iconImageView_->setTintColor(s && s->iconColor ? std::optional<Color>(*s->iconColor) : std::nullopt);
    // Every view inherits a tint, so the icon is always drawn as a template.
    iconImageView_->setRenderingMode(ImageRenderingMode::AlwaysTemplate);
    iconImageView_->setImage(vm ? vm->iconImage : std::nullopt);
    setNeedsLayout();
}

// Gives the title the width left beside the icon: 320 with side insets of 16, an icon of 24 and a
// gap of 12 leaves 252. The icon's room is kept even when the view model has no image. Sizing and
// layout both call this, so the text breaks the same way in each.
Size KLVLinkCell::titleSize(double width) const {
    auto s = style();
    const EdgeInsets in = s ? s->contentInsets : EdgeInsets{};
    const double available = width - in.left - in.right - (s ? s->iconSide + s->horizontalGap : 0);
    return titleLabel_->sizeThatFits(Size(available, std::numeric_limits<double>::max()));
}

Size KLVLinkCell::sizeThatFits(Size size) const {
    auto s = style();
    const EdgeInsets in = s ? s->contentInsets : EdgeInsets{};
    const double lh = titleSize(size.width).height;
    return {size.width, in.top + std::max(s ? s->iconSide : 0, lh) + in.bottom};
}

void KLVLinkCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    auto s = style();
    const EdgeInsets in = s ? s->contentInsets : EdgeInsets{};
    const double side = s ? s->iconSide : 0;
    const Size title = titleSize(bounds().size.width);
    // The centre line shared by icon and title, taken from the taller of the two. With a top inset
    // of 10, an icon of 24 and a title of 40 it is 30: the icon starts at 18 and the title at 10.
    // It does not depend on the cell's height, so in a taller cell the content stays at the top.
    const double c = in.top + std::max(side, title.height) / 2;
    iconImageView_->setFrame(Rect(in.left, c - side / 2, side, side));
    titleLabel_->setFrame(Rect(in.left + side + (s ? s->horizontalGap : 0), c - title.height / 2, title.width, title.height));
}

void KLVLinkCell::p_didTap(GestureRecognizer& recognizer) {
    if (recognizer.state() != GestureRecognizerState::Ended) return;
    // Copying the pointer keeps the view model alive while its callback runs, even if that
    // replaces the cell's view model.
    auto vm = viewModel();
    if (vm && vm->didPressCallback) vm->didPressCallback(vm, *this);
}

KLVLinkSectionController::KLVLinkSectionController(KLVPrototypeCachePtr prototypeCache, CellClass cellClass)
    : KLVBaseSectionController(std::move(prototypeCache), std::move(cellClass)), prototypeKey_("KLVLinkCell") {}

Size KLVLinkSectionController::sizeForItemAtIndex(long /*index*/) {
    auto* context = collectionContext();
    if (!context) return {};
    std::shared_ptr<KLVLinkCell> prototype;
    // The prototype is kept in the cache under one key, to spare building a cell for each
    // measurement. A cached object of another class is replaced by a new cell; without a cache,
    // each call builds its own.
    if (prototypeCache()) {
        if (auto cached = prototypeCache()->object(prototypeKey_); cached && *cached) {
            prototype = std::dynamic_pointer_cast<KLVLinkCell>(*cached);
        }
    }
    if (!prototype) {
        prototype = std::make_shared<KLVLinkCell>();
        if (prototypeCache()) prototypeCache()->setObject(prototypeKey_, prototype);
    }
    // The cached prototype still holds the row measured before, so style and view model are both
    // set on every call.
    prototype->setStyle(KLVLinkCellStyle::defaultStyle());
    prototype->setViewModel(viewModel());
    const double width = context->containerSize().width;
    return {width, prototype->sizeThatFits(Size(width, std::numeric_limits<double>::max())).height};
}

std::shared_ptr<CollectionViewCell> KLVLinkSectionController::cellForItemAtIndex(long index) {
    if (!collectionContext()) return nullptr;
    auto cell = std::dynamic_pointer_cast<KLVLinkCell>(
        collectionContext()->dequeueReusableCellOfClass(linkCellClass(), *this, index));
    if (!cell) return nullptr;
    cell->setViewModel(viewModel());
    // Must stay the style used for measuring in `sizeForItemAtIndex`, or the title could need more
    // height than the row was given.
    cell->setStyle(KLVLinkCellStyle::defaultStyle());
    return cell;
}

}  // namespace kelvra
