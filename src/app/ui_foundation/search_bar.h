#pragma once
// The application's search bar for dark, gradient backgrounds: the platform bar in the clear look
// (no bar background, a clear field in the theme's tint colour, a placeholder at 70 % of that
// colour) with an optional magnifier. The restyling runs on every layout pass, so nothing brings the
// platform's own look back; it reads the colour theme of that moment.

#include "platform/ui/search_bar.h"

#include <string>

namespace kelvra {

class KLVSearchBar : public SearchBar {
public:
    KLVSearchBar();

    bool searchIconHidden() const { return searchIconHidden_; }
    void setSearchIconHidden(bool hidden);

    void layoutSubviews() override;
    std::string debugName() const override { return "KLVSearchBar"; }

private:
    void handleSubviews(View& view);
    void handle(View& view);
    bool searchIconHidden_ = false;
};

}  // namespace kelvra
