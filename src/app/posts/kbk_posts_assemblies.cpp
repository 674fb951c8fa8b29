#include "app/posts/kbk_posts_assemblies.h"

namespace kelvra {

std::shared_ptr<KbkPostsFeedViewController> KbkPostsFeedAssembly::moduleWithConfig(const KbkPostsFeedModuleConfig& config) {
    return std::make_shared<KbkPostsFeedViewController>(config);
}

std::shared_ptr<KbkAddPostViewController> KbkAddPostAssembly::moduleWithConfig(const KbkAddPostModuleConfig& config) {
    return std::make_shared<KbkAddPostViewController>(config);
}

}  // namespace kelvra
