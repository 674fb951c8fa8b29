// The community rows: posts as the feed shows them (photo, author with badges and spot, description,
// like and comment buttons) and one post as its own screen shows it. The photos are built-in
// pictures, so the page needs no network.
#include "app/form/cells/images/klv_images_cell.h"
#include "app/form/klv_base_form_view_controller.h"
#include "app/posts/components/kbk_post_view_models.h"
#include "app/posts/model/kbk_post.h"
#include "app/styles/style_values.h"
#include "app/ui_foundation/popups/image_ref_deprecated.h"
#include "host/catalogue/catalogue.h"
#include "platform/foundation/clock.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra::catalogue {

Page postsPage();

namespace {

// The name serves as user ID too, so two authors with one name would count as the same user. The
// pro and business flags are independent, and an author can have both.
std::shared_ptr<KbkReporter> postsCatalogueAuthor(const char* name, bool pro, bool business) {
    auto author = std::make_shared<KbkReporter>();
    author->userID = name;
    author->setChatName(name);
    author->isPro = pro;
    author->isBusiness = business;
    return author;
}

// The ID decides more than identity: it goes into the image address, and even IDs are liked. Post
// 2 is therefore liked and post 3 is not.
KbkMutablePost postsCataloguePost(std::int64_t id, const char* text, KbkReporterPtr author, double ageSeconds) {
    KbkMutablePost post;
    post.id = id;
    post.spotId = 12;
    post.imageUrl = "catalogue://post/" + std::to_string(id);
    post.imageWidth = 3;
    post.imageHeight = 2;
    post.comment = text;
    // Counted back from the current clock, so the age stays the same whenever the page is opened:
    // 600 gives ten minutes, 7200 two hours.
    post.creationTs = Clock::current().now() - ageSeconds;
    post.reporter = std::move(author);
    post.likesCount = 12;
    post.liked = id % 2 == 0;
    post.commentsCount = 3;
    return post;
}

// The rows of the posts, each photo replaced by the built-in picture.
std::vector<KLVBaseViewModelPtr> postsCatalogueRows(KbkPostViewModelsBuilder::Type type,
                                                    const std::vector<KbkMutablePost>& posts) {
    KbkPostViewModelsBuilder builder;
    builder.type = type;
    // Answers with the same spot name for any ID, so the spotId of the posts needs no matching
    // record.
    builder.spotNameLookup = [](std::int64_t) -> std::optional<std::string> { return "Tarifa, Playa de los Lances"; };
    std::vector<KLVBaseViewModelPtr> rows;
    for (const auto& post : posts) {
        for (auto& row : builder.viewModels(KbkPost(post))) {
            // Only photo rows are changed; rows of other kinds fail the cast and pass through as
            // the builder made them. The swap comes before the rows reach a screen, so the made-up
            // image address is not what the cell is given to show.
            if (auto photo = std::dynamic_pointer_cast<KLVImagesViewModel>(row)) {
                photo->images = {std::make_shared<KLVImageRef_Deprecated>(imageNamed("bg_cond_clear_day"))};
            }
            rows.push_back(row);
        }
    }
    return rows;
}

// Serves both the feed and the single post. The type given at construction picks the rows the
// builder makes and also how many posts there are.
class PostsCatalogueViewController : public KLVBaseFormViewController {
public:
    explicit PostsCatalogueViewController(KbkPostViewModelsBuilder::Type type) : type_(type) {}
    void viewDidLoad() override {
        // Must come first: the collection view coloured and filled below belongs to the base
        // class.
        KLVBaseFormViewController::viewDidLoad();
        // The community screens are light: dark texts on white.
        view()->setBackgroundColor(Color::whiteColor());
        collectionView()->setBackgroundColor(Color::whiteColor());
        std::vector<KbkMutablePost> posts = {postsCataloguePost(
            2, "Perfect conditions today, 20 knots and flat water! Who is coming tomorrow?",
            postsCatalogueAuthor("Max Rider", true, true), 600)};
        // The second post covers the other cases: no description, a business author who is not
        // pro, and an odd ID, so not liked.
        if (type_ == KbkPostViewModelsBuilder::Type::feed) {
            posts.push_back(postsCataloguePost(3, "", postsCatalogueAuthor("Surf Shop", false, true), 7200));
        }
        // One flat list: the rows of post 2 come first, followed in the feed by those of post 3.
        setViewModels(KLVMakeViewModelArray(postsCatalogueRows(type_, posts)));
    }
    std::string debugName() const override { return "PostsCatalogueViewController"; }

private:
    const KbkPostViewModelsBuilder::Type type_;
};

}  // namespace

// The page itself is the feed. The scene pushes a second controller of the same class on top, and
// without a navigation controller the feed simply stays in view.
Page postsPage() {
    Page page;
    page.name = "posts";
    page.title = "Community posts";
    page.description = "posts in the feed, and one post as its own screen shows it";
    page.make = [] { return std::make_shared<PostsCatalogueViewController>(KbkPostViewModelsBuilder::Type::feed); };
    page.scenes.push_back({"view-post", "one post as its own screen shows it, without the like row",
                           [](ViewController& controller) {
                               if (auto* nav = controller.navigationController()) {
                                   nav->pushViewController(std::make_shared<PostsCatalogueViewController>(
                                                               KbkPostViewModelsBuilder::Type::viewPost),
                                                           false);
                               }
                           }});
    return page;
}

}  // namespace kelvra::catalogue
