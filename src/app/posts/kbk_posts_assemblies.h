#pragma once
// The community feed and add-post modules of a spot. So far each screen is a titled page that
// keeps its configuration; the feed and the form are still to come. Main thread only.

#include <memory>
#include <string>

#include "app/ui_foundation/base_view_controller.h"

namespace kelvra {

struct KbkPostsFeedModuleConfig {
    explicit KbkPostsFeedModuleConfig(std::string spotId) : spotId(std::move(spotId)) {}
    std::string spotId;
};

struct KbkAddPostModuleConfig {
    explicit KbkAddPostModuleConfig(std::string spotId) : spotId(std::move(spotId)) {}
    std::string spotId;
};

class KbkPostsFeedViewController : public KLVBaseViewController {
public:
    explicit KbkPostsFeedViewController(KbkPostsFeedModuleConfig config) : config_(std::move(config)) { setTitle("Community"); }
    const KbkPostsFeedModuleConfig& config() const { return config_; }
    std::string debugName() const override { return "KbkPostsFeedViewController"; }

private:
    KbkPostsFeedModuleConfig config_;
};

class KbkAddPostViewController : public KLVBaseViewController {
public:
    explicit KbkAddPostViewController(KbkAddPostModuleConfig config) : config_(std::move(config)) { setTitle("New post"); }
    const KbkAddPostModuleConfig& config() const { return config_; }
    std::string debugName() const override { return "KbkAddPostViewController"; }

private:
    KbkAddPostModuleConfig config_;
};

class KbkPostsFeedAssembly {
public:
    std::shared_ptr<KbkPostsFeedViewController> moduleWithConfig(const KbkPostsFeedModuleConfig& config);
};

class KbkAddPostAssembly {
public:
    std::shared_ptr<KbkAddPostViewController> moduleWithConfig(const KbkAddPostModuleConfig& config);
};

}  // namespace kelvra
