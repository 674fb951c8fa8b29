// The catalogue's small-rows page, headless: every row kind on one list, the retry press that
// replaces the banner by a lone loading row filling the list. Writes form-components.png and
// form-components-loading.png.

#include <set>

#include "../support/catalogue_page_fixture.h"
#include "app/form/cells/components/klv_throbber_cell.h"
#include "host/catalogue/form_components_page.h"

namespace kelvra {
namespace {

using catalogue::FormComponentsViewController;

class FormComponentsPageTest : public formtest::CataloguePageFixture<FormComponentsViewController> {
protected:
    void open(const std::string& spec, Size size = Size(375, 1100)) { openPage(spec, size); }
};

TEST_F(FormComponentsPageTest, ShowsEveryRowKindAndRetryShowsTheLoadingRow) {
    open("form-components");
    auto& list = *page->collectionView();
    std::set<std::string> kinds;
    for (long s = 0; s < list.numberOfSections(); ++s) {
        if (auto cell = list.cellForItemAtIndexPath({s, 0})) kinds.insert(cell->debugName());
    }
    for (const char* kind : {"KLVThrobberCell", "KLVInfoBannerCell", "KLVLineCell", "KLVLogoCell", "KLVTagsCell",
                             "KLVGapCell", "KLVManualViewCell", "KLVLinkCell"}) {
        EXPECT_TRUE(kinds.count(kind)) << kind;
    }
    save("form-components.png");

    page->showLoadingOnly();
    settleWindow();
    ASSERT_EQ(list.numberOfSections(), 1);
    auto loading = list.layoutAttributesForItemAtIndexPath({0, 0});
    ASSERT_TRUE(loading);
    EXPECT_EQ(loading->frame.size.height, page->ddm()->listAdapter()->containerSize().height);
}

TEST_F(FormComponentsPageTest, LoadingScene) {
    open("form-components:loading", Size(375, 812));
    save("form-components-loading.png");
}

}  // namespace
}  // namespace kelvra
