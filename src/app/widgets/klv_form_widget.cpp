#include "app/widgets/klv_form_widget.h"

#include <algorithm>

#include "app/core/klv_run_on_main_thread.h"
#include "app/form/klv_form_ddm.h"

namespace kelvra {

std::shared_ptr<KLVFormWidgetManager> KLVFormWidgetManager::initWithDDM(
    std::shared_ptr<KLVFormDDM> ddm, std::weak_ptr<KLVFormWidgetManagerDelegate> delegate) {
    return std::make_shared<KLVFormWidgetManager>(Key{}, std::move(ddm), std::move(delegate));
}

KLVFormWidgetManager::KLVFormWidgetManager(Key, std::shared_ptr<KLVFormDDM> ddm,
                                           std::weak_ptr<KLVFormWidgetManagerDelegate> delegate)
    : ddm_(std::move(ddm)), delegate_(std::move(delegate)) {}

void KLVFormWidgetManager::p_configure(const KLVFormWidgetInputPtr& widget) {
    widget->setWidgetOutput(std::static_pointer_cast<KLVFormWidgetOutput>(shared_from_this()));
}

void KLVFormWidgetManager::addWidget(const KLVFormWidgetInputPtr& widget) {
    if (!widget) return;
    p_configure(widget);
    widget->start();
    {
        std::lock_guard guard(mutex_);
        widgets_.push_back(widget);
    }
    p_reload();
}

void KLVFormWidgetManager::addWidgetWithoutStart(const KLVFormWidgetInputPtr& widget) {
    if (!widget) return;
    p_configure(widget);
    {
        std::lock_guard guard(mutex_);
        widgets_.push_back(widget);
    }
    p_reload();
}

void KLVFormWidgetManager::insertWidget(const KLVFormWidgetInputPtr& widget, std::size_t index) {
    if (!widget) return;
    p_configure(widget);
    widget->start();
    {
        std::lock_guard guard(mutex_);
        widgets_.insert(widgets_.begin() + static_cast<std::ptrdiff_t>(std::min(index, widgets_.size())), widget);
    }
    p_reload();
}

void KLVFormWidgetManager::removeWidget(const KLVFormWidgetInputPtr& widget) {
    if (widget && widget->widgetOutput().get() == static_cast<KLVFormWidgetOutput*>(this)) {
        widget->stop();
        widget->setWidgetOutput({});
    }
    {
        std::lock_guard guard(mutex_);
        std::erase(widgets_, widget);
    }
    p_reload();
}

std::vector<KLVFormWidgetInputPtr> KLVFormWidgetManager::widgets() const {
    std::lock_guard guard(mutex_);
    return widgets_;
}

void KLVFormWidgetManager::setWidgets(std::vector<KLVFormWidgetInputPtr> widgets) {
    std::lock_guard guard(mutex_);
    widgets_ = std::move(widgets);
}

void KLVFormWidgetManager::widgetDidReloadViewModels(KLVFormWidgetInput&) { p_reload(); }

std::vector<KLVBaseViewModelPtr> KLVFormWidgetManager::joinedViewModels() const {
    std::vector<KLVBaseViewModelPtr> joined;
    for (const auto& widget : widgets()) {
        if (!widget || !widget->isActive()) continue;
        const auto models = widget->viewModels();
        if (models) joined.insert(joined.end(), models->begin(), models->end());
    }
    return joined;
}

void KLVFormWidgetManager::p_reload() {
    // A new array object every time, so the list never skips the update and always completes.
    auto joined = KLVMakeViewModelArray(joinedViewModels());
    std::weak_ptr<KLVFormWidgetManager> weakSelf = weak_from_this();
    KLVRunOnMainThread([weakSelf, joined = std::move(joined)] {
        auto self = weakSelf.lock();
        if (!self) return;
        if (self->ddm_) {
            self->ddm_->setViewModels(joined, [weakSelf](bool) {
                auto manager = weakSelf.lock();
                if (!manager) return;
                if (auto delegate = manager->delegate()) delegate->formWidgetManagerDidReloadViewModels(*manager);
            });
        }
        if (auto delegate = self->delegate()) delegate->formWidgetManagerDidChangeViewModels(*self);
    });
}

// --- KLVFormManualWidget -----------------------------------------------------------------------

void KLVFormManualWidget::setViewModels(const KLVViewModelArray& viewModels) {
    std::shared_ptr<KLVFormWidgetOutput> output;
    {
        std::lock_guard guard(mutex_);
        if (viewModels == viewModels_) return;
        viewModels_ = viewModels;
        output = output_.lock();
    }
    if (output) output->widgetDidReloadViewModels(*this);
}

void KLVFormManualWidget::setViewModels(std::vector<KLVBaseViewModelPtr> viewModels) {
    setViewModels(KLVMakeViewModelArray(std::move(viewModels)));
}

KLVViewModelArray KLVFormManualWidget::viewModels() const {
    std::lock_guard guard(mutex_);
    return viewModels_;
}

void KLVFormManualWidget::setWidgetOutput(std::weak_ptr<KLVFormWidgetOutput> output) {
    std::lock_guard guard(mutex_);
    output_ = std::move(output);
}

std::shared_ptr<KLVFormWidgetOutput> KLVFormManualWidget::widgetOutput() const {
    std::lock_guard guard(mutex_);
    return output_.lock();
}

}  // namespace kelvra
