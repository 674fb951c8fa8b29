#pragma once
// Form widgets: small modules that fill one stretch of a form screen's list. A widget keeps its own
// `viewModels` and `isActive` flag and tells its output (`widgetDidReloadViewModels`, from any
// thread) when its view models changed. A form screen hands its widgets to a KLVFormWidgetManager,
// which joins the view models of the active widgets in list order, feeds the screen's list display
// manager on the main thread and then tells the screen through KLVFormWidgetManagerDelegate.

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "app/form/klv_base_view_model.h"

namespace kelvra {

class KLVFormDDM;
class KLVFormWidgetInput;
class KLVFormWidgetManager;

class KLVFormWidgetOutput {
public:
    virtual ~KLVFormWidgetOutput() = default;
    virtual void widgetDidReloadViewModels(KLVFormWidgetInput& widget) = 0;
};

class KLVFormWidgetInput {
public:
    virtual ~KLVFormWidgetInput() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    // The output is held weakly.
    virtual void setWidgetOutput(std::weak_ptr<KLVFormWidgetOutput> output) = 0;
    virtual std::shared_ptr<KLVFormWidgetOutput> widgetOutput() const = 0;
    // The widget's rows in display order; empty before its first load.
    virtual KLVViewModelArray viewModels() const = 0;
    // Whether the host shows the rows.
    virtual bool isActive() const = 0;
    // Appearance of the host screen (optional for a widget).
    virtual void viewWillAppear() {}
    virtual void viewDidAppear() {}
    virtual void viewWillDisappear() {}
};
using KLVFormWidgetInputPtr = std::shared_ptr<KLVFormWidgetInput>;

// Both messages are optional.
class KLVFormWidgetManagerDelegate {
public:
    virtual ~KLVFormWidgetManagerDelegate() = default;
    // Right after the joined list was handed to the list display manager (main thread).
    virtual void formWidgetManagerDidChangeViewModels(KLVFormWidgetManager&) {}
    // When the list display manager finished that update (main thread).
    virtual void formWidgetManagerDidReloadViewModels(KLVFormWidgetManager&) {}
};

// Create with `initWithDDM`; keep it in a shared_ptr (widgets refer to it weakly). The list of
// widgets and the joined rows are main-thread data: every rebuild runs on the main thread (at once
// when the change or report comes from there). A report from another thread queues one rebuild;
// further reports arriving before it ran share it.
class KLVFormWidgetManager : public KLVFormWidgetOutput, public std::enable_shared_from_this<KLVFormWidgetManager> {
public:
    // The list display manager is kept, the delegate held weakly; no widgets.
    static std::shared_ptr<KLVFormWidgetManager> initWithDDM(std::shared_ptr<KLVFormDDM> ddm,
                                                             std::weak_ptr<KLVFormWidgetManagerDelegate> delegate);
    struct Key {};
    KLVFormWidgetManager(Key, std::shared_ptr<KLVFormDDM> ddm, std::weak_ptr<KLVFormWidgetManagerDelegate> delegate);

    const std::shared_ptr<KLVFormDDM>& ddm() const { return ddm_; }
    std::shared_ptr<KLVFormWidgetManagerDelegate> delegate() const { return delegate_.lock(); }

    // The list is changed on the main thread.
    // Makes this manager the widget's output, starts it, appends it, rebuilds.
    void addWidget(const KLVFormWidgetInputPtr& widget);
    // The same without the start: the rows show once the widget is active.
    void addWidgetWithoutStart(const KLVFormWidgetInputPtr& widget);
    // Configures, starts, inserts at `index`, rebuilds. An index past the count appends (logged).
    void insertWidget(const KLVFormWidgetInputPtr& widget, std::size_t index);
    // Stops and unhooks the widget when this manager is its output, takes every entry of it out of
    // the list, rebuilds.
    void removeWidget(const KLVFormWidgetInputPtr& widget);
    const std::vector<KLVFormWidgetInputPtr>& widgets() const { return widgets_; }
    // Replaces the list as it is: nothing configured, started or rebuilt.
    void setWidgets(std::vector<KLVFormWidgetInputPtr> widgets) { widgets_ = std::move(widgets); }

    // Any widget's report rebuilds from the whole list; callable from any thread.
    void widgetDidReloadViewModels(KLVFormWidgetInput& widget) override;

    // The joined rows of the active widgets, in list order (main thread).
    std::vector<KLVBaseViewModelPtr> joinedViewModels() const;

private:
    void p_configure(const KLVFormWidgetInputPtr& widget);
    void p_reload();
    void p_rebuildOnMainThread();

    std::shared_ptr<KLVFormDDM> ddm_;
    std::weak_ptr<KLVFormWidgetManagerDelegate> delegate_;
    std::vector<KLVFormWidgetInputPtr> widgets_;
    // A rebuild is waiting on the main queue; reports made meanwhile need no other one.
    std::atomic<bool> rebuildQueued_ = false;
};

// The common part of form widgets: the weak output, the active flag (`start` / `stop` only flip
// it) and the rows, which a subclass stores with `p_storeViewModels`. Output and rows may be
// touched from any thread.
class KLVBaseFormWidget : public virtual KLVFormWidgetInput {
public:
    void start() override { active_ = true; }
    void stop() override { active_ = false; }
    bool isActive() const override { return active_; }
    void setWidgetOutput(std::weak_ptr<KLVFormWidgetOutput> output) override;
    std::shared_ptr<KLVFormWidgetOutput> widgetOutput() const override;
    // The rows last stored; an empty array before.
    KLVViewModelArray viewModels() const override;

protected:
    // Stores the array and reports to the output on the caller's thread, unless it is the very
    // array already held.
    void p_storeViewModels(const KLVViewModelArray& viewModels);

private:
    mutable std::mutex mutex_;
    KLVViewModelArray viewModels_;
    std::weak_ptr<KLVFormWidgetOutput> output_;
    std::atomic<bool> active_ = false;
};

// A widget whose rows its owner sets by hand. Inactive when made; a new array object is stored and
// reported to the output (on the caller's thread); the array already held is ignored.
class KLVFormManualWidget : public KLVBaseFormWidget {
public:
    void setViewModels(const KLVViewModelArray& viewModels) { p_storeViewModels(viewModels); }
    void setViewModels(std::vector<KLVBaseViewModelPtr> viewModels);
};

}  // namespace kelvra
