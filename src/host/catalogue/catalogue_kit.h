#pragma once
// Building blocks of catalogue pages: a screen of tappable rows in sections, and a screen that
// explains itself with a title, a text and a colour.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/label.h"
#include "platform/ui/view_controller.h"

namespace kelvra::catalogue {

// A row: a title, an optional detail text on the right, a chevron; highlighted while pressed.
class Row : public Control {
public:
    Row(std::string title, std::string detail = {});
    void layoutSubviews() override;
    void drawRect(const Rect& rect) override;
    void setHighlighted(bool highlighted) override;
    Size sizeThatFits(Size size) const override { return Size(size.width, kHeight); }
    Label& titleLabel() { return *title_; }
    std::string debugName() const override { return "CatalogueRow"; }
    static constexpr double kHeight = 48;

private:
    std::shared_ptr<Label> title_;
    std::shared_ptr<Label> detail_;
};

struct RowSpec {
    std::string title;
    std::string detail;
    std::function<void(ViewController& screen)> action;
};

struct Section {
    std::string header;
    std::vector<RowSpec> rows;
};

// Sections of rows on a light grey background, below the bar.
class ListViewController : public ViewController {
public:
    explicit ListViewController(std::vector<Section> sections, std::string footer = {});
    void loadView() override;
    void viewWillLayoutSubviews() override;
    // The row of a title (nullptr when there is none).
    Row* rowNamed(const std::string& title) const;
    std::string debugName() const override { return "ListViewController"; }

private:
    std::vector<Section> sections_;
    std::string footerText_;
    std::vector<std::shared_ptr<Label>> headers_;
    std::vector<std::vector<std::shared_ptr<Row>>> rows_;
    std::vector<std::shared_ptr<View>> groups_;
    std::shared_ptr<Label> footer_;
};

// A screen with a coloured card holding a large title and a text.
class InfoViewController : public ViewController {
public:
    InfoViewController(std::string heading, std::string text, Color color);
    void loadView() override;
    void viewWillLayoutSubviews() override;
    std::string debugName() const override { return "InfoViewController"; }
    // A card of its own size in the middle (for presentations over the screen).
    void setCardOnly(bool cardOnly) { cardOnly_ = cardOnly; }

private:
    std::string heading_;
    std::string text_;
    Color color_;
    bool cardOnly_ = false;
    std::shared_ptr<View> card_;
    std::shared_ptr<Label> headingLabel_;
    std::shared_ptr<Label> textLabel_;
};

// The catalogue works without a backend: the pages read the A/B flags and switches of the packaged
// application configuration, as the application does before the backend has answered, and never
// make the shared backend client or the remote configuration service; the shared wind alerts
// manager keeps its alerts in memory. Once per process.
void usePackagedAppConfiguration();
// The program's start-up wiring (every seam, once per process) over the packaged configuration, so
// that a page draws as the program does; the session's settings are not written to the backend.
void useProgramWiring();

// The development backend's address (KELVRA_BACKEND_URL without trailing slashes); none when unset.
std::optional<std::string> developmentBackendURL();
// The address of the development backend's card picture N (`/images/cards/N.png`, N 0 ... 11) at
// KELVRA_BACKEND_URL; none when no backend is set, and a page draws a picture of its own.
std::optional<std::string> backendCardPictureURL(int index);

// A page that is one view made for the screen's size, shown as a whole screen (no bar).
class ViewPageController : public ViewController {
public:
    using Factory = std::function<std::shared_ptr<View>(Size size)>;
    explicit ViewPageController(Factory factory, std::function<void()> onAppear = {})
        : factory_(std::move(factory)), onAppear_(std::move(onAppear)) {}
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    std::string debugName() const override { return "ViewPageController"; }

private:
    Factory factory_;
    std::function<void()> onAppear_;
};

}  // namespace kelvra::catalogue
