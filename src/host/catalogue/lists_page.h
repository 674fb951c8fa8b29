#pragma once
// The catalogue's page of lists: a vertical list driven by the list adapter with a title row, a
// horizontal paged gallery of cards and 1,000 rows of mixed heights (a title, a wind value and zero
// to three lines of text, each measured by a prototype at the list's width), and pull to refresh.

#include <memory>

#include "platform/ui/collection_view.h"
#include "platform/ui/view.h"

namespace kelvra {

class ListAdapter;
class ListAdapterDataSource;

class ListsCataloguePage : public View {
public:
    static constexpr int kRowCount = 1000;
    static constexpr int kGalleryPages = 6;

    explicit ListsCataloguePage(Size size);

    const std::shared_ptr<CollectionView>& collectionView() const { return collectionView_; }
    // The gallery's own collection view (null until its row has been shown).
    CollectionView* gallery() const;

    void layoutSubviews() override;
    std::string debugName() const override { return "ListsCataloguePage"; }

private:
    std::shared_ptr<CollectionView> collectionView_;
    std::shared_ptr<ListAdapter> adapter_;
    std::shared_ptr<ListAdapterDataSource> source_;
};

std::shared_ptr<View> makeListsCataloguePage(Size size);

}  // namespace kelvra
