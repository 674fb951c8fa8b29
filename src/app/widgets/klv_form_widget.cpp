/*
 * Joins the rows of many widgets into one list and keeps that list current. A widget stores a new
 * array and reports to its output. The manager then rebuilds the whole joined list on the main
 * thread, hands it to the list display manager and tells its delegate. Changes to the widget list
 * take the same path through p_reload. The widget's mutex guards its rows and output, while an
 * atomic flag merges reports from other threads.
 */
#include "app/widgets/klv_form_widget.h"

#include <algorithm>

#include "app/analytics/klv_log.h"
#include "app/core/klv_run_on_main_thread.h"
#include "app/form/klv_form_ddm.h"
#include "platform/foundation/thread_check.h"

namespace kelvra {

std::shared_ptr<KLVFormWidgetManager> KLVFormWidgetManager::initWithDDM(
    std::shared_ptr<KLVFormDDM> ddm, std::weak_ptr<KLVFormWidgetManagerDelegate> delegate) {
    return std::make_shared<KLVFormWidgetManager>(Key{}, std::move(ddm), std::move(delegate));
}

KLVFormWidgetManager::KLVFormWidgetManager(Key, std::shared_ptr<KLVFormDDM> ddm,
                                           std::weak_ptr<KLVFormWidgetManagerDelegate> delegate)
    : ddm_(std::move(ddm)), delegate_(std::move(delegate)) {}

// Needs the manager to be owned by a shared_ptr already, as initWithDDM ensures; shared_from_this
// throws otherwise.
void KLVFormWidgetManager::p_configure(const KLVFormWidgetInputPtr& widget) {
    widget->setWidgetOutput(std::static_pointer_cast<KLVFormWidgetOutput>(shared_from_this()));
}

void KLVFormWidgetManager::addWidget(const KLVFormWidgetInputPtr& widget) {
    if (!widget) return;
    // The output is set before the start, so a report made while starting reaches the manager. The
    // widget is not in the list yet at that point; the rebuild at the end brings its rows in.
    p_configure(widget);
    widget->start();
    widgets_.push_back(widget);
    p_reload();
}

void KLVFormWidgetManager::addWidgetWithoutStart(const KLVFormWidgetInputPtr& widget) {
    if (!widget) return;
    p_configure(widget);
    // joinedViewModels skips the widget while it is inactive. A start that only flips the flag, as
    // in KLVBaseFormWidget, rebuilds nothing, so the rows wait for the next report or list change.
    widgets_.push_back(widget);
    p_reload();
}

void KLVFormWidgetManager::insertWidget(const KLVFormWidgetInputPtr& widget, std::size_t index) {
    if (!widget) return;
    p_configure(widget);
    widget->start();
    if (index > widgets_.size()) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Widget index %@ is beyond the %@ widgets of the list; appending it",
                      index, widgets_.size());
        // With 3 widgets, index 5 becomes 3, the end position; larger values would make the
        // iterator below invalid.
        index = widgets_.size();
    }
    widgets_.insert(widgets_.begin() + static_cast<std::ptrdiff_t>(index), widget);
    p_reload();
}

void KLVFormWidgetManager::removeWidget(const KLVFormWidgetInputPtr& widget) {
    // A widget that has since been given another output is left running and hooked to it; only its
    // entries here go.
    if (widget && widget->widgetOutput().get() == static_cast<KLVFormWidgetOutput*>(this)) {
        widget->stop();
        widget->setWidgetOutput({});
    }
    std::erase(widgets_, widget);
    p_reload();
}

void KLVFormWidgetManager::widgetDidReloadViewModels(KLVFormWidgetInput&) { p_reload(); }

std::vector<KLVBaseViewModelPtr> KLVFormWidgetManager::joinedViewModels() const {
    std::vector<KLVBaseViewModelPtr> joined;
    for (const auto& widget : widgets_) {
        // setWidgets takes any list, so null entries are possible and are skipped.
        if (!widget || !widget->isActive()) continue;
        const auto models = widget->viewModels();
        if (models) joined.insert(joined.end(), models->begin(), models->end());
    }
    return joined;
}

void KLVFormWidgetManager::p_reload() {
    if (isMainThread()) {
        p_rebuildOnMainThread();
        return;
    }
    // Off the main thread: one queued rebuild serves every report made before it runs.
    if (rebuildQueued_.exchange(true)) return;
    std::weak_ptr<KLVFormWidgetManager> weakSelf = weak_from_this();
    KLVRunOnMainThread([weakSelf] {
        auto self = weakSelf.lock();
        // A rebuild on the main thread since the report already showed its rows.
        if (self && self->rebuildQueued_) self->p_rebuildOnMainThread();
    });
}

void KLVFormWidgetManager::p_rebuildOnMainThread() {
    // Cleared before the rows are read, so a report arriving during the join queues another
    // rebuild. Clearing it afterwards could drop a change the join had missed.
    rebuildQueued_ = false;
    // A new array object every time, so the list never skips the update and always completes.
    auto joined = KLVMakeViewModelArray(joinedViewModels());
    std::weak_ptr<KLVFormWidgetManager> weakSelf = weak_from_this();
    if (ddm_) {
        // The completion holds the manager weakly, so a pending list update does not keep it
        // alive.
        ddm_->setViewModels(joined, [weakSelf](bool) {
            auto manager = weakSelf.lock();
            if (!manager) return;
            if (auto delegate = manager->delegate()) delegate->formWidgetManagerDidReloadViewModels(*manager);
        });
    }
    // Sent even without a list display manager; the reload message needs one.
    if (auto delegate = this->delegate()) delegate->formWidgetManagerDidChangeViewModels(*this);
}

// --- KLVBaseFormWidget -------------------------------------------------------------------------

void KLVBaseFormWidget::p_storeViewModels(const KLVViewModelArray& viewModels) {
    // The output is called after the lock is released. On the main thread the manager reads
    // viewModels() back at once, and locking this non-recursive mutex twice would deadlock.
    std::shared_ptr<KLVFormWidgetOutput> output;
    {
        std::lock_guard guard(mutex_);
        if (viewModels == viewModels_) return;
        viewModels_ = viewModels;
        output = output_.lock();
    }
    if (output) output->widgetDidReloadViewModels(*this);
}

KLVViewModelArray KLVBaseFormWidget::viewModels() const {
    static const KLVViewModelArray empty = KLVMakeViewModelArray({});
    std::lock_guard guard(mutex_);
    // Null also stands for no rows, so callers get an array either way.
    return viewModels_ ? viewModels_ : empty;
}

void KLVBaseFormWidget::setWidgetOutput(std::weak_ptr<KLVFormWidgetOutput> output) {
    std::lock_guard guard(mutex_);
    output_ = std::move(output);
}

std::shared_ptr<KLVFormWidgetOutput> KLVBaseFormWidget::widgetOutput() const {
    std::lock_guard guard(mutex_);
    return output_.lock();
}

void KLVFormManualWidget::setViewModels(std::vector<KLVBaseViewModelPtr> viewModels) {
    // Wrapping makes a new array object, so even an identical list of rows is stored and reported.
    p_storeViewModels(KLVMakeViewModelArray(std::move(viewModels)));
}

}  // namespace kelvra
