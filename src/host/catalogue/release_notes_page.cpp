// The release notes' views: the notes (picture and text) above the actions block in its like,
// thanks-and-rate and thanks states.

#include <limits>

#include "app/onboarding/release_notes/klv_release_notes.h"
#include "host/catalogue/catalogue.h"
#include "host/catalogue/catalogue_kit.h"
#include "platform/ui/scroll_view.h"

namespace kelvra::catalogue {

Page releaseNotesPage();

namespace {

// Stacks the notes and one actions block per state in a scroll view, with y as the running top
// edge.
std::shared_ptr<View> releaseNotesViews(Size size) {
    auto root = View::create<ScrollView>(Rect(Point(), size));
    root->setBackgroundColor(Color::whiteColor());
    double y = 16;
    auto notes = View::create<ReleaseNotesView>();
    // The unlimited height lets the notes report the full height they need at this width.
    const Size fitting = notes->sizeThatFits(Size(size.width, std::numeric_limits<double>::max()));
    notes->setFrame(Rect(0, y, fitting.width, fitting.height));
    root->addSubview(notes);
    y += fitting.height + 16;
    for (std::uint32_t state : {1u, 2u, 3u}) {
        auto actions = View::create<ReleaseNotesActionsView>();
        // Configured before it is measured, as the height may depend on the state. The callback
        // does nothing, so a tap changes no other block here.
        actions->configureForState(state, [] {});
        const double width = size.width - 40;
        const double height = actions->sizeThatFits(Size(width, 0)).height;
        actions->setFrame(Rect(20, y, width, height));
        root->addSubview(actions);
        y += height + 24;
    }
    // y already includes the 24 points after the last block, which become the bottom margin when
    // the content is scrolled to its end.
    root->setContentSize(Size(size.width, y));
    return root;
}

}  // namespace

Page releaseNotesPage() {
    Page page;
    page.name = "release-notes";
    page.title = "Release notes";
    page.description = "the notes view and the actions block in its like, thanks-and-rate and thanks states";
    page.make = [] { return std::make_shared<ViewPageController>(&releaseNotesViews); };
    return page;
}

}  // namespace kelvra::catalogue
