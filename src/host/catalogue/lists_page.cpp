/*
 * Shows a long list of made-up spots in one vertical collection view: a title, a sideways paged
 * gallery and then numbered rows of differing heights. PageSource owns the list objects and picks
 * a section controller for each, and the controller sizes and fills the cells. Self-sizing cells
 * are measured on prototype cells that are not put on screen, so a cell's sizeThatFits and
 * layoutSubviews have to use the same margins. Row and card texts are derived from an index, which
 * makes the page repeatable. Pulling the list down only runs the spinner.
 */
#include "host/catalogue/lists_page.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/foundation/timer.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/label.h"
#include "platform/ui/list_adapter.h"
#include "platform/ui/refresh_control.h"

namespace kelvra {

namespace {

// Shared by the section's size and the first frame of the pager inside the cell. The lowest 20
// points belong to the page dots, which leaves 176 for the cards.
constexpr double kGalleryHeight = 196;
const Color kListsBackground = Color::fromHex(0xEEF2F6);
const Color kInk = Color::fromHex(0x1B2A3A);
const Color kMuted = Color::fromHex(0x5B6B7B);
// Callers take the index modulo 6, so the table's length and that number have to change together.
const Color kAccents[] = {Color::fromHex(0x1E88E5), Color::fromHex(0x43A047), Color::fromHex(0xFB8C00),
                          Color::fromHex(0x8E24AA), Color::fromHex(0x00ACC1), Color::fromHex(0xE53935)};

// Read with an index modulo 12, in the row titles as well as on the gallery cards.
const char* const kSpots[] = {"Tarifa",   "Hookipa",  "Le Morne", "Cabarete", "Dakhla", "Jericoacoara",
                              "Brouwersdam", "Silvaplana", "Lake Garda", "Paros", "Pozo Izquierdo", "Cape Town"};
const char* const kSentences[] = {
    "A steady north-westerly fills in after noon and holds until sunset.",
    "Gusts reach twenty-five knots near the point; the bay stays flatter.",
    "Waves of one metre at low tide, growing with the afternoon swell.",
    "Cross-onshore at first, turning side-shore as the sea breeze builds.",
    "Water at eighteen degrees: a four-three wetsuit is enough.",
    "Clouds clear from the west by evening with a last strong hour.",
};

// --- Objects of the list

struct TitleObject : ListDiffable {
    // A fixed identifier fits because the list holds just one title; a second one could not be
    // told apart from it.
    std::string diffIdentifier() const override { return "title"; }
};

struct GalleryObject : ListDiffable {
    std::string diffIdentifier() const override { return "gallery"; }
};

// The index is the only state. Title, wind and body are worked out from it on each call, so asking
// twice gives the same text.
struct RowObject : ListDiffable {
    explicit RowObject(int index_) : index(index_) {}
    std::string diffIdentifier() const override { return "row" + std::to_string(index); }
    std::string title() const { return std::to_string(index + 1) + ". " + kSpots[index % 12]; }
    // Gives 8 to 30 knots. Index 4 gives 28 % 23 = 5, so 13 kn. As 7 and 23 share no factor, 23
    // rows in a run have different values.
    std::string wind() const { return std::to_string(8 + (index * 7) % 23) + " kn"; }
    // The number of sentences follows the remainder of index / 3. Writing index as 3q + r makes
    // the sum 16q + 5r, which is r modulo 4, so the rows run 0, 1, 2, 0, 1, 2. Rows with 0 return
    // an empty string, which RowCell uses to hide its body.
    std::string body() const {
        // Zero to three sentences, varied so that neighbouring rows differ.
        const int lines = (index * 5 + index / 3) % 4;
        std::string text;
        for (int i = 0; i < lines; ++i) {
            if (!text.empty()) text += " ";
            // Steps of two keep the sentences of one row different. Row index 5 takes numbers 5
            // and 7 % 6 = 1.
            text += kSentences[(index + i * 2) % 6];
        }
        return text;
    }
    int index;
};

// The callers pass lines = 0 for wrapping texts whose height is measured, and leave 1 for those
// with a fixed height.
std::shared_ptr<Label> makeLabel(double size, int weight, const Color& color, int lines = 1) {
    auto label = View::create<Label>();
    label->setFont(Font::systemFont(size, weight));
    label->setTextColor(color);
    label->setNumberOfLines(lines);
    return label;
}

// --- Cells

class TitleCell : public CollectionViewCell {
public:
    TitleCell() {
        title_ = makeLabel(28, FontWeight::Bold, kInk);
        title_->setText("Lists");
        subtitle_ = makeLabel(14, FontWeight::Regular, kMuted, 0);
        subtitle_->setText("1,000 rows of mixed heights below a paged gallery. Drag the gallery sideways; pull the list "
                           "down to refresh.");
        contentView().addSubview(title_);
        contentView().addSubview(subtitle_);
    }
    // Adds up the layout below: top margin 16, title 34, gap 4, subtitle, bottom margin 12. A
    // subtitle 34 high gives 100. The width less 32 has to match layoutSubviews, or the text would
    // wrap differently from how it was measured.
    Size sizeThatFits(Size size) const override {
        const double sub = subtitle_->sizeThatFits(Size(size.width - 32, 0)).height;
        return {size.width, 16 + 34 + 4 + sub + 12};
    }
    void layoutSubviews() override {
        CollectionViewCell::layoutSubviews();
        const double w = bounds().size.width - 32;
        // The title ends at 16 + 34 = 50, and the subtitle starts 4 points below it, at 54.
        title_->setFrame(Rect(16, 16, w, 34));
        subtitle_->setFrame(Rect(16, 54, w, subtitle_->sizeThatFits(Size(w, 0)).height));
    }

private:
    std::shared_ptr<Label> title_;
    std::shared_ptr<Label> subtitle_;
};

class CardCell : public CollectionViewCell {
public:
    CardCell() {
        card_ = View::create();
        card_->layer().setCornerRadius(18);
        card_->layer().setShadowOpacity(0.18);
        card_->layer().setShadowRadius(8);
        card_->layer().setShadowOffset(Size(0, 4));
        contentView().addSubview(card_);
        title_ = makeLabel(24, FontWeight::Bold, Color::whiteColor());
        detail_ = makeLabel(15, FontWeight::Medium, Color::whiteColor().withAlpha(0.85), 2);
        card_->addSubview(title_);
        card_->addSubview(detail_);
    }
    // Sets everything that depends on the page, because a reused card still shows its former one.
    // Page 1 gets the second accent, spot 5 (Jericoacoara), "Page 2" and 12:00. Stepping by 5
    // through 12 spots repeats none within twelve pages.
    void configure(int page) {
        card_->setBackgroundColor(kAccents[page % 6]);
        title_->setText(std::string(kSpots[(page * 5) % 12]));
        detail_->setText("Page " + std::to_string(page + 1) + " of " + std::to_string(ListsCataloguePage::kGalleryPages) +
                         " · best session " + std::to_string(10 + page * 2) + ":00");
    }
    void layoutSubviews() override {
        CollectionViewCell::layoutSubviews();
        const Rect card = Rect(Point(), bounds().size).insetBy(16, 12);
        card_->setFrame(card);
        // The path is in the card's own coordinates, hence the zero origin, and repeats the corner
        // radius of 18. It depends on the size, so it is set again on each layout.
        card_->layer().setShadowPath(Path::roundedRect(Rect(Point(), card.size), 18));
        // Texts are placed from the bottom edge. On a card 152 high the title covers 66 to 98 and
        // the detail 102 to 142.
        title_->setFrame(Rect(20, card.size.height - 86, card.size.width - 40, 32));
        detail_->setFrame(Rect(20, card.size.height - 50, card.size.width - 40, 40));
    }

private:
    std::shared_ptr<View> card_;
    std::shared_ptr<Label> title_;
    std::shared_ptr<Label> detail_;
};

// The gallery: a horizontal paged collection view of cards with page dots below.
class GalleryCell : public CollectionViewCell, public CollectionViewDataSource {
public:
    GalleryCell() {
        auto layout = std::make_shared<CollectionViewFlowLayout>();
        layout->setScrollDirection(ScrollDirection::Horizontal);
        // Zero spacing makes one page exactly one width of the pager, which updateDots relies on
        // when it divides the offset by that width.
        layout->setMinimumLineSpacing(0);
        layout->setMinimumInteritemSpacing(0);
        // The width of 375 is only a starting value; layoutSubviews sets the real frame and the
        // item size.
        pages_ = View::create<CollectionView>(Rect(0, 0, 375, kGalleryHeight - 20), layout);
        pages_->setPagingEnabled(true);
        pages_->setShowsHorizontalScrollIndicator(false);
        pages_->registerClass(CellClass::of<CardCell>("CardCell"), "card");
        contentView().addSubview(pages_);
        for (int i = 0; i < ListsCataloguePage::kGalleryPages; ++i) {
            auto dot = View::create(Rect(0, 0, 7, 7));
            dot->layer().setCornerRadius(3.5);
            dots_.push_back(dot);
            contentView().addSubview(dot);
        }
        tracker_ = std::make_shared<PageTracker>(*this);
        pages_->setDelegate(tracker_);
    }
    // Has to run after construction, because sharedFromThis() needs a shared pointer that already
    // owns the cell. GalleryController calls it on each dequeue; the flag keeps a reused cell from
    // setting its data source again, while the dots are refreshed every time.
    void attach() {
        // The data source is the cell itself, held by its owner.
        if (!attached_) {
            attached_ = true;
            pages_->setDataSource(std::static_pointer_cast<CollectionViewDataSource>(
                std::static_pointer_cast<GalleryCell>(sharedFromThis())));
        }
        updateDots();
    }
    CollectionView* pages() const { return pages_.get(); }

    long numberOfItemsInSection(CollectionView&, long) override { return ListsCataloguePage::kGalleryPages; }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& cv, const IndexPath& p) override {
        auto cell = cv.dequeueReusableCell("card", p);
        // The cast relies on "card" being registered for CardCell in the constructor.
        static_cast<CardCell&>(*cell).configure(static_cast<int>(p.item));
        return cell;
    }
    void layoutSubviews() override {
        CollectionViewCell::layoutSubviews();
        const Size b = bounds().size;
        pages_->setFrame(Rect(0, 0, b.width, b.height - 20));
        auto& layout = static_cast<CollectionViewFlowLayout&>(pages_->collectionViewLayout());
        // The items have the same size as the pager's frame, so both have to change together for a
        // page to hold one whole card.
        layout.setItemSize(Size(b.width, b.height - 20));
        // Dots are 7 wide with gaps of 8, hence the step of 15. Five dots take 35 + 32 = 67
        // points, and in a width of 375 the first one starts at 154.
        const double total = dots_.size() * 7 + (dots_.size() - 1) * 8;
        for (std::size_t i = 0; i < dots_.size(); ++i) {
            dots_[i]->setFrame(Rect((b.width - total) / 2 + i * 15, b.height - 16, 7, 7));
        }
        // The page number depends on the width, which may just have changed.
        updateDots();
    }
    // Rounds to the nearest page, so the dot changes halfway through a drag: at a width of 375, an
    // offset of 180 is still page 0 and 200 is page 1. Before the pager has a width, page 0 is
    // taken, which avoids a division by zero.
    void updateDots() {
        const double w = pages_->bounds().size.width;
        const long page = w > 0 ? std::lround(pages_->contentOffset().x / w) : 0;
        for (std::size_t i = 0; i < dots_.size(); ++i) {
            dots_[i]->setBackgroundColor(static_cast<long>(i) == page ? kInk : kInk.withAlpha(0.2));
        }
    }

private:
    // A separate delegate object, since the constructor cannot yet hand out a shared pointer to
    // the cell itself. It refers back by plain reference because the cell owns it; an owning
    // pointer would make a cycle.
    struct PageTracker : CollectionViewDelegate {
        explicit PageTracker(GalleryCell& cell_) : cell(cell_) {}
        void scrollViewDidScroll(ScrollView&) override { cell.updateDots(); }
        GalleryCell& cell;
    };
    std::shared_ptr<CollectionView> pages_;
    std::vector<std::shared_ptr<View>> dots_;
    std::shared_ptr<PageTracker> tracker_;
    bool attached_ = false;
};

class RowCell : public CollectionViewCell {
public:
    RowCell() {
        setBackgroundColor(Color::whiteColor());
        bar_ = View::create();
        bar_->layer().setCornerRadius(2);
        title_ = makeLabel(16, FontWeight::Semibold, kInk);
        wind_ = makeLabel(15, FontWeight::Medium, kMuted);
        wind_->setTextAlignment(TextAlignment::Right);
        body_ = makeLabel(14, FontWeight::Regular, kMuted, 0);
        separator_ = View::create();
        separator_->setBackgroundColor(Color::fromHex(0xD9E0E7));
        for (auto& v : std::vector<std::shared_ptr<View>>{bar_, title_, wind_, body_, separator_}) contentView().addSubview(v);
        auto selected = View::create();
        selected->setBackgroundColor(Color::fromHex(0xDDEBFA));
        setSelectedBackgroundView(selected);
    }
    // Runs for shown cells and for the sizing prototype alike. The hidden flag is set both ways,
    // because the row shown before may have had a body when this one has none, and sizeThatFits
    // reads that flag.
    void configure(const RowObject& row) {
        bar_->setBackgroundColor(kAccents[row.index % 6]);
        title_->setText(row.title());
        wind_->setText(row.wind());
        body_->setText(row.body());
        body_->setHidden(row.body().empty());
    }
    // A row without a body is 12 + 22 + 12 = 46 high. A body of 34 adds 4 + 34 and gives 84. The
    // body's width, 48 less than the row's, is the one used in layoutSubviews.
    Size sizeThatFits(Size size) const override {
        double h = 12 + 22 + 12;
        if (!body_->isHidden()) h += 4 + body_->sizeThatFits(Size(size.width - 48, 0)).height;
        return {size.width, std::ceil(h)};
    }
    void layoutSubviews() override {
        CollectionViewCell::layoutSubviews();
        const Size b = bounds().size;
        bar_->setFrame(Rect(12, 12, 4, b.height - 24));
        // The title stops where the wind column starts, 76 points from the right edge. That column
        // is 60 wide and leaves a margin of 16.
        title_->setFrame(Rect(28, 12, b.width - 28 - 76, 22));
        wind_->setFrame(Rect(b.width - 76, 12, 60, 22));
        // The body starts at 12 + 22 + 4 = 38 and leaves 12 below, hence the 50. In a row of 46
        // this would be -4, so it is held at 0.
        body_->setFrame(Rect(28, 38, b.width - 48, std::max(0.0, b.height - 50)));
        separator_->setFrame(Rect(28, b.height - 0.5, b.width - 28, 0.5));
    }

private:
    std::shared_ptr<View> bar_;
    std::shared_ptr<Label> title_;
    std::shared_ptr<Label> wind_;
    std::shared_ptr<Label> body_;
    std::shared_ptr<View> separator_;
};

// --- Section controllers

class TitleController : public ListSectionController {
public:
    Size sizeForItemAtIndex(long) override { return sizeOfPrototypeAtContainerWidth(prototype_); }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndex(long index) override {
        return collectionContext()->dequeueReusableCellOfClass(CellClass::of<TitleCell>("TitleCell"), *this, index);
    }

private:
    // Used only for measuring; the cell on screen is dequeued separately.
    TitleCell prototype_;
};

class GalleryController : public ListSectionController {
public:
    Size sizeForItemAtIndex(long) override { return {collectionContext()->containerSize().width, kGalleryHeight}; }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndex(long index) override {
        auto cell = collectionContext()->dequeueReusableCellOfClass(CellClass::of<GalleryCell>("GalleryCell"), *this, index);
        // Each dequeued cell needs this call, as without a data source its pager would have no
        // cards.
        static_cast<GalleryCell&>(*cell).attach();
        return cell;
    }
};

// One controller per row object. didUpdateToObject has to come before sizing or filling, since
// both read row_ without a null check.
class RowController : public ListSectionController {
public:
    explicit RowController(std::shared_ptr<RowCell> prototype) : prototype_(std::move(prototype)) {}
    void didUpdateToObject(const ListObject& object) override { row_ = std::static_pointer_cast<RowObject>(object); }
    Size sizeForItemAtIndex(long) override {
        // The prototype is shared between rows and still holds the text of the last one measured,
        // so it is filled again before each measurement.
        prototype_->configure(*row_);
        return sizeOfPrototypeAtContainerWidth(*prototype_);
    }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndex(long index) override {
        auto cell = collectionContext()->dequeueReusableCellOfClass(CellClass::of<RowCell>("RowCell"), *this, index);
        static_cast<RowCell&>(*cell).configure(*row_);
        return cell;
    }

private:
    std::shared_ptr<RowCell> prototype_;
    std::shared_ptr<RowObject> row_;
};

class PageSource : public ListAdapterDataSource {
public:
    PageSource() {
        objects_.push_back(std::make_shared<TitleObject>());
        objects_.push_back(std::make_shared<GalleryObject>());
        // Rows come after the title and the gallery, so row index 0 is in section 2. gallery()
        // counts on the gallery being in section 1.
        for (int i = 0; i < ListsCataloguePage::kRowCount; ++i) objects_.push_back(std::make_shared<RowObject>(i));
    }
    std::vector<ListObject> objectsForListAdapter(ListAdapter&) override { return objects_; }
    // Picks the controller by the object's type. Whatever is neither title nor gallery is treated
    // as a row, and RowController casts it without a check, so a new object type needs its own
    // branch here.
    std::shared_ptr<ListSectionController> sectionControllerForObject(ListAdapter&, const ListObject& object) override {
        if (dynamic_cast<TitleObject*>(object.get())) return std::make_shared<TitleController>();
        if (dynamic_cast<GalleryObject*>(object.get())) {
            auto c = std::make_shared<GalleryController>();
            c->setInset(EdgeInsets(0, 0, 8, 0));
            return c;
        }
        // One sizing prototype shared by every row.
        return std::make_shared<RowController>(prototype_);
    }

private:
    std::vector<ListObject> objects_;
    std::shared_ptr<RowCell> prototype_ = std::make_shared<RowCell>();
};

}  // namespace

ListsCataloguePage::ListsCataloguePage(Size size) : View(Rect(Point(), size)) {
    setBackgroundColor(kListsBackground);
    auto layout = std::make_shared<CollectionViewFlowLayout>();
    layout->setMinimumLineSpacing(0);
    collectionView_ = View::create<CollectionView>(Rect(Point(), size), layout);
    collectionView_->setContentInsetAdjustmentBehavior(ContentInsetAdjustmentBehavior::Never);
    collectionView_->setAlwaysBounceVertical(true);
    auto refresh = View::create<RefreshControl>();
    // The action is stored in the refresh control, so a strong pointer would make the control own
    // itself. The delayed block holds a weak one too and does nothing if the page has closed
    // within that second.
    std::weak_ptr<RefreshControl> weakRefresh = refresh;
    refresh->addAction(
        [weakRefresh](Control&, unsigned) {
            // Nothing to fetch here: the spinner shows for a second.
            dispatchAfter(1.0, MainQueue::shared(), [weakRefresh] {
                if (auto r = weakRefresh.lock()) r->endRefreshing();
            });
        },
        ControlEvent::ValueChanged);
    collectionView_->setRefreshControl(refresh);
    addSubview(collectionView_);
    // The source and the adapter are kept as members, so they live as long as the page.
    source_ = std::make_shared<PageSource>();
    adapter_ = ListAdapter::create();
    adapter_->setDataSource(source_);
    adapter_->setCollectionView(collectionView_);
}

// Looks up the gallery's cell in section 1 and returns nullptr if the list has no cell there at
// the moment. The pointer is not owning: the pager belongs to the cell, so ask again instead of
// storing it.
CollectionView* ListsCataloguePage::gallery() const {
    if (auto cell = collectionView_->cellForItemAtIndexPath({1, 0})) {
        return static_cast<GalleryCell&>(*cell).pages();
    }
    return nullptr;
}

void ListsCataloguePage::layoutSubviews() { collectionView_->setFrame(bounds()); }

std::shared_ptr<View> makeListsCataloguePage(Size size) { return View::create<ListsCataloguePage>(size); }

}  // namespace kelvra
