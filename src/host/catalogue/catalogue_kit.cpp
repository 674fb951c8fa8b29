/*
 * Supplies the building blocks of catalogue pages and prepares the process they run in. The list
 * and info controllers create their views in loadView, keep pointers to them and place them in
 * viewWillLayoutSubviews, once bounds and safe-area insets are known. A third controller takes its
 * view from a factory and hides the navigation bar around it. The set-up functions do their
 * installing once per process, behind static locals: the packaged configuration goes in first,
 * then the program's wiring, and both should be in place before a page is made. The last two
 * functions read the development backend's address from the environment.
 */
#include "host/catalogue/catalogue_kit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/alerts/klv_wind_alerts_manager.h"
#include "app/analytics/klv_ab_testing_service.h"
#include "app/analytics/klv_event_batch.h"
#include "app/analytics/klv_event_logger_new.h"
#include "app/core/yq_session.h"
#include "app/data/klv_analytics_backend.h"
#include "app/data/klv_app_config_service.h"
#include "app/entry/klv_start_up_wiring.h"
#include "platform/graphics/graphics_context.h"
#include "platform/ui/animation.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"

namespace kelvra::catalogue {

namespace {
const Color kBackground = Color::fromHex(0xF2F2F7);
const Color kSeparator = Color::fromHex(0xC6C6C8);
const Color kSecondaryText = Color::fromHex(0x8A8A8E);
}  // namespace

// --- Row

Row::Row(std::string title, std::string detail) : title_(View::create<Label>()), detail_(View::create<Label>()) {
    setBackgroundColor(Color::whiteColor());
    title_->setText(title);
    title_->setFont(Font::systemFont(17));
    // Neither label takes touches, so a tap anywhere lands on the row itself and its touch-up
    // action fires.
    title_->setUserInteractionEnabled(false);
    detail_->setText(detail);
    detail_->setFont(Font::systemFont(17));
    detail_->setTextColor(kSecondaryText);
    detail_->setTextAlignment(TextAlignment::Right);
    detail_->setUserInteractionEnabled(false);
    addSubview(title_);
    addSubview(detail_);
}

// The detail is measured first, within half the row, and the title gets what is left. In a row 320
// wide the detail ends at 286; if it needs 60 it starts at 226, and the title runs from 16 to 218,
// leaving a gap of 8.
void Row::layoutSubviews() {
    const Rect b = bounds();
    const double right = b.size.width - 34;
    const Size d = detail_->sizeThatFits(Size(b.size.width / 2, b.size.height));
    detail_->setFrame(Rect(right - d.width, 0, d.width, b.size.height));
    // On a very narrow row the difference can drop below zero, and a frame must not get a negative
    // width.
    title_->setFrame(Rect(16, 0, std::max(0.0, right - d.width - 24), b.size.height));
}

void Row::drawRect(const Rect&) {
    GraphicsContext* ctx = currentGraphicsContext();
    if (!ctx) return;
    const Rect b = bounds();
    Path chevron;
    // The tip ends 16 points from the right edge and the arms start 22 from it. The 34 points kept
    // free in layoutSubviews hold the detail text clear of the chevron.
    const double x = b.size.width - 22, y = b.size.height / 2;
    chevron.moveTo(Point(x, y - 6));
    chevron.lineTo(Point(x + 6, y));
    chevron.lineTo(Point(x, y + 6));
    ctx->setStrokeColor(Color::fromHex(0xC4C4C7));
    ctx->setLineWidth(2);
    ctx->setLineCap(LineCap::Round);
    ctx->setLineJoin(LineJoin::Round);
    ctx->strokePath(chevron);
}

void Row::setHighlighted(bool highlighted) {
    Control::setHighlighted(highlighted);
    // Releasing the row restores plain white, the colour set in the constructor, so a background
    // given to a row from outside would not outlast a tap.
    setBackgroundColor(highlighted ? Color::fromHex(0xD1D1D6) : Color::whiteColor());
}

// --- List

ListViewController::ListViewController(std::vector<Section> sections, std::string footer)
    : sections_(std::move(sections)), footerText_(std::move(footer)) {}

// Adds one header, one group and one list of rows per section, in section order. Layout looks all
// three up by section number, so they have to stay the same length and in step with the sections.
void ListViewController::loadView() {
    auto root = View::create(Screen::mainScreen().bounds());
    root->setBackgroundColor(kBackground);
    for (const auto& section : sections_) {
        auto header = View::create<Label>();
        header->setText(section.header);
        header->setFont(Font::systemFont(13));
        header->setTextColor(kSecondaryText);
        root->addSubview(header);
        headers_.push_back(header);
        auto group = View::create();
        // The group is painted in the separator colour and the white rows are laid out half a
        // point apart, so the lines between them are the group showing through. Clipping gives the
        // first and last rows its rounded corners.
        group->setBackgroundColor(kSeparator);
        group->layer().setCornerRadius(10);
        group->setClipsToBounds(true);
        root->addSubview(group);
        groups_.push_back(group);
        std::vector<std::shared_ptr<Row>> rows;
        for (const auto& spec : section.rows) {
            auto row = std::make_shared<Row>(spec.title, spec.detail);
            // The controller owns the view, which owns the row, which owns this handler. A strong
            // pointer back would close that circle and keep them all alive. A row without an
            // action simply does nothing when tapped.
            std::weak_ptr<ViewController> weak = weak_from_this();
            auto action = spec.action;
            row->addAction(
                [weak, action](Control&, unsigned) {
                    if (auto self = weak.lock(); self && action) action(*self);
                },
                ControlEvent::TouchUpInside);
            group->addSubview(row);
            rows.push_back(row);
        }
        rows_.push_back(std::move(rows));
    }
    if (!footerText_.empty()) {
        footer_ = View::create<Label>();
        footer_->setText(footerText_);
        footer_->setFont(Font::systemFont(13));
        footer_->setTextColor(kSecondaryText);
        footer_->setNumberOfLines(0);
        root->addSubview(footer_);
    }
    setView(root);
}

void ListViewController::viewWillLayoutSubviews() {
    View* root = viewIfLoaded();
    if (!root) return;
    const Rect b = root->bounds();
    const EdgeInsets safe = root->safeAreaInsets();
    const double x = 16, w = b.size.width - 32;
    double y = safe.top + 16;
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        headers_[s]->setFrame(Rect(x + 16, y, w - 32, 18));
        y += 24;
        const auto& rows = rows_[s];
        // Three rows take three row heights plus two gaps of 0.5. The empty case is split off
        // because the size is unsigned, and 0 - 1 would wrap round to a huge number.
        const double h = rows.size() * Row::kHeight + (rows.empty() ? 0 : (rows.size() - 1) * 0.5);
        groups_[s]->setFrame(Rect(x, y, w, h));
        double ry = 0;
        for (auto& row : rows) {
            row->setFrame(Rect(0, ry, w, Row::kHeight));
            ry += Row::kHeight + 0.5;
        }
        y += h + 24;
    }
    if (footer_) {
        const Size s = footer_->sizeThatFits(Size(w - 32, 0));
        // The loop leaves 24 points below the last group; stepping back 12 puts the footer nearer
        // to the list it belongs to.
        footer_->setFrame(Rect(x + 16, y - 12, w - 32, s.height));
    }
}

// Finds the first row with this title, going through the sections in order, so a repeated title
// hides the later rows. The controller keeps ownership of the result. Before the view is loaded
// there are no rows and the answer is null.
Row* ListViewController::rowNamed(const std::string& title) const {
    for (const auto& rows : rows_) {
        for (const auto& row : rows) {
            if (row->titleLabel().text() == title) return row.get();
        }
    }
    return nullptr;
}

// --- Info

InfoViewController::InfoViewController(std::string heading, std::string text, Color color)
    : heading_(std::move(heading)), text_(std::move(text)), color_(color) {}

void InfoViewController::loadView() {
    auto root = View::create(Screen::mainScreen().bounds());
    // A card-only screen leaves its root without this background and gives the card a stronger
    // shadow, so that the card stands out by itself.
    if (!cardOnly_) root->setBackgroundColor(kBackground);
    card_ = View::create();
    card_->setBackgroundColor(color_);
    card_->layer().setCornerRadius(16);
    card_->layer().setShadowOpacity(cardOnly_ ? 0.25 : 0.12);
    card_->layer().setShadowRadius(12);
    card_->layer().setShadowOffset(Size(0, 4));
    headingLabel_ = View::create<Label>();
    headingLabel_->setText(heading_);
    headingLabel_->setFont(Font::systemFont(28, FontWeight::Bold));
    headingLabel_->setTextColor(Color::whiteColor());
    headingLabel_->setNumberOfLines(0);
    textLabel_ = View::create<Label>();
    textLabel_->setText(text_);
    textLabel_->setFont(Font::systemFont(17));
    textLabel_->setTextColor(Color::whiteColor().withAlpha(0.9));
    textLabel_->setNumberOfLines(0);
    card_->addSubview(headingLabel_);
    card_->addSubview(textLabel_);
    root->addSubview(card_);
    setView(root);
}

void InfoViewController::viewWillLayoutSubviews() {
    View* root = viewIfLoaded();
    if (!root) return;
    const Rect b = root->bounds();
    const EdgeInsets safe = root->safeAreaInsets();
    const double w = b.size.width - 32;
    const double inner = w - 40;
    const Size hs = headingLabel_->sizeThatFits(Size(inner, 0));
    const Size ts = textLabel_->sizeThatFits(Size(inner, 0));
    // The card's height follows its texts: a heading 34 high and a text 44 high give 24 + 34 + 12
    // + 44 + 24 = 138. The label frames above the card's own use the same 24 and 12, so change
    // them together.
    const double h = 24 + hs.height + 12 + ts.height + 24;
    headingLabel_->setFrame(Rect(20, 24, inner, hs.height));
    textLabel_->setFrame(Rect(20, 24 + hs.height + 12, inner, ts.height));
    // A card-only card is centred, and rounding keeps it on whole points; otherwise it hangs 24
    // below the safe area.
    const double y = cardOnly_ ? std::round((b.size.height - h) / 2) : safe.top + 24;
    card_->setFrame(Rect(16, y, w, h));
}

// --- View pages

void ViewPageController::loadView() {
    // The factory is given the full screen size, not the size the view is later laid out at. With
    // no factory, or when it returns null, an empty view is used, so setView gets a real view in
    // either case.
    auto view = factory_ ? factory_(Screen::mainScreen().bounds().size) : nullptr;
    setView(view ? view : View::create(Screen::mainScreen().bounds()));
}

void ViewPageController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // The bar is hidden only when this controller is itself on top of the stack. Hosted inside
    // another controller, it leaves that screen's bar alone.
    if (auto* nav = navigationController(); nav && nav->topViewController().get() == this) {
        nav->setNavigationBarHidden(true);
    }
}

void ViewPageController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // Runs on every appearance, not just the first, so the callback must stand being called again,
    // for example after a presented screen is closed.
    if (onAppear_) onAppear_();
}

void usePackagedAppConfiguration() {
    static const bool installed = [] {
        // The backend client installs the analytics hooks once, on its first use: an identity
        // sender that tells the backend the user's identities, the origin that uploads the batched events,
        // and an A/B reader that asks the app configuration service (and so the backend). Install
        // them now and replace them all, so that pages read the packaged configuration and send
        // nothing, whatever they use later.
        KLVInstallAnalyticsBackendHooks();
        KLVEventLoggerNew::setIdentitySender([](const std::string&, const std::string&, const std::string&) {});
        // The events the pages log are batched as in the program, but a batch goes nowhere.
        KqsZipEventsQueryExecutor::setSharedOrigin(
            [](const std::vector<KqsKelvraEventQuery>&) { return Promise<void>::resolved(); });
        KLVABTestingService::setConfigValueReader([](std::string_view key) -> std::int64_t {
            // The packaged configuration is loaded when a value is first asked for, not at
            // installation, and then kept. If it cannot be loaded, every key reads as 0.
            static const auto config = KLVAppConfigService::p_loadDefaultAppConfig();
            return config ? KLVAppConfigValueForKey(*config, key) : 0;
        });
        // Spot screens ask the shared wind alerts manager, which synchronises when it is made: the
        // catalogue's keeps its alerts in memory and sends nothing.
        KLVWindAlertsManager::setSharedEnvironment({});
        return true;
    }();
    (void)installed;
}

void useProgramWiring() {
    // Comes first, so that the analytics and alert replacements are in place before the start-up
    // wiring is installed.
    usePackagedAppConfiguration();
    static const bool wired = [] {
        KLVInstallStartUpWiring();
        // An empty writer is set after the wiring, so it is the one that stays in force once
        // set-up is done.
        YQSession::setUserSettingsWriter({});
        return true;
    }();
    (void)wired;
    // Stands outside the static block, so the check is made on every call and not just on the one
    // that installs the wiring.
    KLVRequireStartUpWiring("catalogue");
}

std::optional<std::string> developmentBackendURL() {
    const char* base = std::getenv("KELVRA_BACKEND_URL");
    // An unset variable and an empty one are treated alike: no backend.
    if (!base || !*base) return std::nullopt;
    // Trailing slashes are dropped from the copy, so callers can append a path that starts with
    // one without doubling it.
    std::string url(base);
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

std::optional<std::string> backendCardPictureURL(int index) {
    auto base = developmentBackendURL();
    // There are twelve pictures, numbered 0 to 11. Index 11 yields a path ending in
    // "/images/cards/11.png"; 12 or a negative index yields nothing, as does a missing backend.
    if (!base || index < 0 || index > 11) return std::nullopt;
    return *base + "/images/cards/" + std::to_string(index) + ".png";
}

}  // namespace kelvra::catalogue
