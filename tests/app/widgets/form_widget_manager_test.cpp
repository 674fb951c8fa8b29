/*
 * Feeds rows to hand-driven widgets and checks how the manager joins them into one list and what
 * its delegate hears. A widget given a new array reports to its output, the manager; on the main
 * thread the manager rebuilds at once, hands the joined rows to the KLVFormDDM and calls the
 * delegate, while the list's own reload follows from the main queue. A report from another thread
 * is queued and shows only when that queue runs. The queue outlives a single test, so the fixture
 * drains it before and after each one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/analytics/klv_log.h"
#include "app/form/klv_form_ddm.h"
#include "app/widgets/klv_form_widget.h"
#include "platform/foundation/dispatch.h"

namespace kelvra {
namespace {

// Runs the main queue until it is empty (the list's own update is queued from a queued task).
void drainMainQueue() {
    while (MainQueue::shared().drain() > 0) {
    }
}

// Each call makes a new array object even for equal identifiers. The tests rely on this, because a
// manual widget reports a new object and not new content.
KLVViewModelArray rows(const std::vector<std::string>& ids) {
    std::vector<KLVBaseViewModelPtr> list;
    for (const auto& id : ids) {
        auto vm = std::make_shared<KLVBaseViewModel>();
        vm->setIdentifier(id);
        list.push_back(vm);
    }
    return KLVMakeViewModelArray(std::move(list));
}

// Reduces the rows to their identifiers, so one comparison checks number, content and order
// together.
std::vector<std::string> identifiers(const KLVViewModelArray& list) {
    std::vector<std::string> ids;
    for (const auto& vm : *list) ids.push_back(vm->identifier());
    return ids;
}

// The number in "changed N" is read from the list during the callback, so it also proves that the
// new rows were handed over before the delegate was told. ddm must be set before the first
// callback.
struct RecordingDelegate : KLVFormWidgetManagerDelegate {
    std::vector<std::string> calls;
    std::shared_ptr<KLVFormDDM> ddm;
    void formWidgetManagerDidChangeViewModels(KLVFormWidgetManager&) override {
        calls.push_back("changed " + std::to_string(ddm->viewModels()->size()));
    }
    void formWidgetManagerDidReloadViewModels(KLVFormWidgetManager&) override { calls.push_back("reloaded"); }
};

struct RecordingOutput : KLVFormWidgetOutput {
    int reports = 0;
    void widgetDidReloadViewModels(KLVFormWidgetInput&) override { ++reports; }
};

class FormWidgetManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs tasks an earlier test may have left, so they cannot mix with the calls recorded
        // here.
        drainMainQueue();
        delegate->ddm = ddm;
    }
    // Runs what is still queued while the fixture's members exist, as they are destroyed only
    // after TearDown.
    void TearDown() override { drainMainQueue(); }

    std::shared_ptr<KLVFormDDM> ddm = KLVFormDDM::create();
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    // Must stay below ddm and delegate: members are initialised in the order of declaration, and
    // this one is built from both.
    std::shared_ptr<KLVFormWidgetManager> manager = KLVFormWidgetManager::initWithDDM(ddm, delegate);
};

// The widgets report in the order w, b, a, yet the list reads a, b1, b2, the order in which they
// were added. The row w is left out because its widget has not been started.
TEST_F(FormWidgetManagerTest, JoinsActiveWidgetsInListOrderWhateverTheOrderOfReports) {
    auto first = std::make_shared<KLVFormManualWidget>();
    auto waiting = std::make_shared<KLVFormManualWidget>();
    auto second = std::make_shared<KLVFormManualWidget>();
    manager->addWidget(first);
    manager->addWidgetWithoutStart(waiting);
    manager->addWidget(second);
    EXPECT_TRUE(first->isActive());
    EXPECT_FALSE(waiting->isActive());
    // A widget added without a start is hooked up all the same, so its reports reach the manager
    // as soon as someone starts it.
    EXPECT_EQ(waiting->widgetOutput().get(), manager.get());

    waiting->setViewModels(rows({"w"}));
    second->setViewModels(rows({"b1", "b2"}));
    first->setViewModels(rows({"a"}));
    EXPECT_EQ(identifiers(ddm->viewModels()), (std::vector<std::string>{"a", "b1", "b2"}));

    // Starting by hand does not rebuild; the next report shows the started widget.
    waiting->start();
    EXPECT_EQ(ddm->viewModels()->size(), 3u);
    // The same content in a new array is enough to make the widget report, and this rebuild picks
    // up w as well.
    first->setViewModels(rows({"a"}));
    EXPECT_EQ(identifiers(ddm->viewModels()), (std::vector<std::string>{"a", "w", "b1", "b2"}));
}

// "changed" is recorded inside the call that adds the widget, and "reloaded" only after the queue
// has run. Code that needs the reloaded list must therefore wait for the second callback.
TEST_F(FormWidgetManagerTest, TellsTheDelegateRightAfterHandingOverAndAgainWhenTheListReloaded) {
    manager->addWidgetWithoutStart(std::make_shared<KLVFormManualWidget>());  // inactive: nothing shown
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"changed 0"});
    drainMainQueue();
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"changed 0", "reloaded"}));

    // A released delegate hears nothing; the list is still fed.
    auto widget = std::make_shared<KLVFormManualWidget>();
    delegate.reset();
    manager->addWidget(widget);
    widget->setViewModels(rows({"x"}));
    drainMainQueue();
    EXPECT_EQ(identifiers(ddm->viewModels()), std::vector<std::string>{"x"});
}

TEST_F(FormWidgetManagerTest, ReportsFromOtherThreadsReachTheListOnTheMainThread) {
    auto widget = std::make_shared<KLVFormManualWidget>();
    manager->addWidget(widget);
    drainMainQueue();
    delegate->calls.clear();
    // The join means that setViewModels has returned before the checks. The list is still empty
    // then, so the report was queued and not carried out on the other thread.
    std::thread([&] { widget->setViewModels(rows({"late"})); }).join();
    EXPECT_TRUE(ddm->viewModels()->empty());
    EXPECT_TRUE(delegate->calls.empty());
    drainMainQueue();
    EXPECT_EQ(identifiers(ddm->viewModels()), std::vector<std::string>{"late"});
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"changed 1", "reloaded"}));
}

TEST_F(FormWidgetManagerTest, RemovingUnhooksOnlyItsOwnWidgets) {
    auto own = std::make_shared<KLVFormManualWidget>();
    auto foreign = std::make_shared<KLVFormManualWidget>();
    auto elsewhere = std::make_shared<RecordingOutput>();
    manager->addWidget(own);
    manager->addWidget(foreign);
    own->setViewModels(rows({"own"}));
    foreign->setViewModels(rows({"foreign"}));
    // Another output takes over the widget while the manager still lists it. This is what makes it
    // foreign in the steps below.
    foreign->setWidgetOutput(elsewhere);

    // Removal drops the rows either way, but stops a widget and clears its output only while that
    // output is still the manager. Otherwise it would cut a widget off from its new owner.
    manager->removeWidget(foreign);
    EXPECT_TRUE(foreign->isActive());
    EXPECT_EQ(foreign->widgetOutput(), elsewhere);
    EXPECT_EQ(identifiers(ddm->viewModels()), std::vector<std::string>{"own"});

    manager->removeWidget(own);
    EXPECT_FALSE(own->isActive());
    EXPECT_EQ(own->widgetOutput(), nullptr);
    EXPECT_TRUE(manager->widgets().empty());
    EXPECT_TRUE(ddm->viewModels()->empty());
}

// A widget whose data are at hand when it starts: it reports inside `start`.
class EagerWidget : public KLVFormManualWidget {
public:
    // No output is set during construction, so these rows are stored without any report reaching a
    // manager.
    explicit EagerWidget(const std::string& id) { setViewModels(rows({id})); }
    void start() override {
        KLVFormManualWidget::start();
        // Reports after the base start, so the widget already counts as active. The output has to
        // be set before start for the report to arrive.
        if (auto output = widgetOutput()) output->widgetDidReloadViewModels(*this);
    }
};

// Adding "b" starts it before it is in the list, so its own report rebuilds from "a" alone and
// gives "changed 1". The append then gives "changed 2". No "reloaded" appears, since the queue is
// not drained.
TEST_F(FormWidgetManagerTest, AReportInsideStartRebuildsWithoutTheWidgetThenTheAppendRebuildsWithIt) {
    auto first = std::make_shared<EagerWidget>("a");
    manager->addWidget(first);
    delegate->calls.clear();
    manager->addWidget(std::make_shared<EagerWidget>("b"));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"changed 1", "changed 2"}));
    EXPECT_EQ(identifiers(ddm->viewModels()), (std::vector<std::string>{"a", "b"}));
}

TEST_F(FormWidgetManagerTest, InsertsAtTheIndexAndAppendsPastTheCountWithALogLine) {
    auto log = std::make_shared<KlgMemoryLog>();
    const auto previous = KlvLog::defaultLog();
    // The default log is shared by the whole process, so the previous one is put back before the
    // checks, and a failed check cannot leave the memory log installed.
    KlvLog::setDefault(std::make_shared<KlvLog>(log));
    manager->addWidget(std::make_shared<EagerWidget>("a"));
    manager->insertWidget(std::make_shared<EagerWidget>("front"), 0);
    EXPECT_TRUE(log->records().empty());
    // Two widgets are present, so index 7 lies past the end. The widget is appended as the third
    // and one error naming the index is logged.
    manager->insertWidget(std::make_shared<EagerWidget>("far"), 7);
    KlvLog::setDefault(previous);

    EXPECT_EQ(identifiers(ddm->viewModels()), (std::vector<std::string>{"front", "a", "far"}));
    ASSERT_EQ(log->records().size(), 1u);
    EXPECT_EQ(log->records()[0].level, KlgLogLevel::error);
    EXPECT_NE(log->records()[0].message.find("7"), std::string::npos) << log->records()[0].message;
}

TEST_F(FormWidgetManagerTest, ReportsQueuedBehindOneRebuildShareIt) {
    auto first = std::make_shared<KLVFormManualWidget>();
    auto second = std::make_shared<KLVFormManualWidget>();
    manager->addWidget(first);
    manager->addWidget(second);
    drainMainQueue();
    delegate->calls.clear();
    // All three reports are queued before the main queue runs, so they meet in one rebuild. It
    // reads the widgets as they are by then: a1, a2 and b, hence "changed 3" with no trace of the
    // earlier single a1.
    std::thread([&] {
        second->setViewModels(rows({"b"}));
        first->setViewModels(rows({"a1"}));
        first->setViewModels(rows({"a1", "a2"}));
    }).join();
    drainMainQueue();
    // One rebuild for the three reports.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"changed 3", "reloaded"}));
    EXPECT_EQ(identifiers(ddm->viewModels()), (std::vector<std::string>{"a1", "a2", "b"}));

    // A rebuild on the main thread before the queued one ran already showed the report.
    delegate->calls.clear();
    std::thread([&] { second->setViewModels(rows({"b2"})); }).join();
    manager->removeWidget(first);
    drainMainQueue();
    // removeWidget rebuilds at once and already finds b2. The queued rebuild then has nothing left
    // to show; if it ran anyway, a second "changed 1" would follow.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"changed 1", "reloaded"}));
    EXPECT_EQ(identifiers(ddm->viewModels()), std::vector<std::string>{"b2"});
}

// The comparison is by object identity: the same array set twice reports once, and an equal copy
// reports again. Starting and stopping the plain widget do not report at all.
TEST(FormManualWidget, ReportsOnlyANewArrayObject) {
    auto output = std::make_shared<RecordingOutput>();
    KLVFormManualWidget widget;
    widget.setWidgetOutput(output);
    const auto list = rows({"a"});
    widget.setViewModels(list);
    widget.setViewModels(list);
    EXPECT_EQ(output->reports, 1);
    widget.setViewModels(rows({"a"}));  // equal, but another object
    EXPECT_EQ(output->reports, 2);
    widget.start();
    widget.stop();
    EXPECT_EQ(output->reports, 2);
}

}  // namespace
}  // namespace kelvra
