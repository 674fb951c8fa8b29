#pragma once
// The community modules' assemblies: the feed (kbk_posts_feed.h), the post's own screen
// (kbk_view_post.h) and the add-post screen. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "app/posts/kbk_add_post.h"
#include "app/posts/kbk_posts_feed.h"

namespace kelvra {

class KbkPostsFeedAssembly {
public:
    std::shared_ptr<KbkPostsFeedViewController> moduleWithConfig(const KbkPostsFeedModuleConfig& config);
};


}  // namespace kelvra
