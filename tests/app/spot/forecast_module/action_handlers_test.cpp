/*
 * Checks that actions sent by the forecast list reach the right operation of the screen's target.
 * Registration fills an action bus held by a small view; a test then sends an action name, an
 * element identifier and optional data through that bus, as a list cell would. The target writes
 * each operation it receives, with its arguments, as one line of text, and the tests compare those
 * lines. The remaining tests cover absent or wrongly typed data and a target that has been
 * destroyed while its bindings are still on the bus.
 */
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/form/klv_form_action.h"
#include "app/spot/forecast/klv_spot_forecast_action_handlers.h"
#include "app/table/klv_wind_table_value_rows.h"

namespace kelvra {
namespace {

// Records each operation reached, with its arguments folded into the text.
class RecordingTarget : public KLVSpotForecastActionTarget {
public:
    std::vector<std::string> calls;

    // std::to_string prints six decimals, so cutting at four characters turns 0.25 into 0.25 and
    // 0.5 into 0.50. That works for values from 0 up to, but not including, 10, which covers the
    // fractions used here. The last word tells whether the table must be reloaded.
    void p_didChangeSelection(double from, double to, bool reloadTable) override {
        calls.push_back("selection " + std::to_string(from).substr(0, 4) + " " + std::to_string(to).substr(0, 4) +
                        (reloadTable ? " reload" : " keep"));
    }
    void p_didSelectColumn(std::int64_t index) override { calls.push_back("column " + std::to_string(index)); }
    void p_didDeselectColumn() override { calls.push_back("deselect"); }
    void p_didChangeHourSettings() override { calls.push_back("hours"); }
    // An absent identifier is written as a visible marker, so a call without data can be told from
    // no call.
    void p_didTapOnMeteostation(const std::optional<std::string>& id) override {
        calls.push_back("station " + id.value_or("<none>"));
    }
    void p_didPressOn10DayHistory() override { calls.push_back("history page"); }
    void p_didPressOnTodayPage() override { calls.push_back("today page"); }
    void p_didPressOnChat() override { calls.push_back("chat"); }
    void p_didPressOnFullscreenMap() override { calls.push_back("map"); }
    void p_didPressOnWindAlert() override { calls.push_back("wind alert"); }
    void p_didChangeWindAlertSwitch() override { calls.push_back("wind alert switch"); }
    void p_didPressOnHistory() override { calls.push_back("history"); }
    void p_didPressOnSpotInfo() override { calls.push_back("spot info"); }
    void p_didPressOnSpotInfoWeb() override { calls.push_back("spot web"); }
    void p_didPressOnSpotInfoWebEmpty() override { calls.push_back("spot web empty"); }
    void p_didPressOnChatButton() override { calls.push_back("chat button"); }
    void p_didPressOnCommunity() override { calls.push_back("community"); }
    void p_didPressOnRouteTo() override { calls.push_back("route"); }
    void p_didChangeDetailedUpdatedTime() override { calls.push_back("update time"); }
    void p_loadForecast() override { calls.push_back("load"); }
    // The set is ordered, so the first element is the smallest identifier. An empty set has no
    // first element and must be tested before it is dereferenced.
    void p_didSelectModel(const std::set<std::string>& ids) override {
        calls.push_back("model " + (ids.empty() ? std::string("<none>") : *ids.begin()));
    }
    void p_didPressOnCompare() override { calls.push_back("compare"); }
    void p_didPressOnModelsHelpButton() override { calls.push_back("models help"); }
    void p_presentSettings() override { calls.push_back("profiles screen"); }
    void p_didPressOnCurrentProfile() override { calls.push_back("current profile"); }
    void p_didPressOnGalleryItem() override { calls.push_back("gallery item"); }
    void p_presentSpotInfo() override { calls.push_back("spot info by type"); }
    void p_didPressOnGalleryAddButton() override { calls.push_back("gallery add"); }
};

// A view whose bindings land on a real action bus, as the list's do.
class BusView : public KLVBaseFormViewInputActions {
public:
    KLVFormActionBus bus;
    // Both overloads forward to the same bus, so blocks and handler objects are looked up and
    // counted alike.
    void on(const std::string& name, const std::string& id, KLVFormActionBlock block) override {
        bus.on(name, id, std::move(block));
    }
    void on(const std::string& name, const std::string& id, KLVFormActionHandlerPtr handler) override {
        bus.on(name, id, std::move(handler));
    }
    void addAction(const KLVFormActionPtr& action) override { bus.addAction(action); }
    void addActions(const std::vector<KLVFormActionPtr>& actions) override {
        for (const auto& a : actions) bus.addAction(a);
    }
    // Sends an action the way a cell does, but with null for the two leading option arguments.
    // Leaving out the data sends an empty std::any, which stands for an action that carries no
    // value.
    void send(const std::string& name, const std::string& id, std::any data = {}) {
        bus.sendActionType(name, id, std::make_shared<KLVFormActionOptions>(nullptr, nullptr, std::move(data)));
    }
};

// One action with the text its operation must record. Action and identifier form the key together:
// the same action name occurs with several identifiers and leads to different operations.
struct Binding {
    std::string action;
    std::string id;
    std::any data;
    std::string expected;
};

// The fixture owns the target through a shared pointer, so a test can drop the last reference and
// see whether a binding kept it alive.
class SpotForecastActionBindings : public ::testing::Test {
protected:
    std::shared_ptr<RecordingTarget> target = std::make_shared<RecordingTarget>();
    BusView view;
};

TEST_F(SpotForecastActionBindings, EveryBindingReachesItsOperation) {
    KLVSpotForecastRegisterActionHandlers(view, target);
    // std::any keeps the exact type it was given, so the data must be written with the type the
    // handler asks for. That is why the column is 7L and not a plain int, and why the station is a
    // std::string and not a character literal.
    const std::vector<Binding> table = {
        {"forecastTable-scroll", "forecast-table", KLVDoubleRangeValue(0.25, 0.5), "selection 0.25 0.50 keep"},
        {"scroll", "forecast-kelvraBar", KLVDoubleRangeValue(0.1, 0.4), "selection 0.10 0.40 reload"},
        {"forecastTable-select", "forecast-table", 7L, "column 7"},
        {"forecastTable-deselect", "forecast-table", {}, "deselect"},
        {"forecastTable-periodButton", "forecast-table", {}, "hours"},
        {"selectMeteostation", "forecast-rose", std::string("st-9"), "station st-9"},
        {"pressOnPrev", "forecast-kelvraBar", {}, "history page"},
        {"pressOnNext", "forecast-kelvraBar", {}, "today page"},
        {"pressOnChat", "forecast-rose", {}, "chat"},
        {"pressOnMap", "forecast-rose", {}, "map"},
        {"pressOnAlert", "forecast-rose", {}, "wind alert"},
        {"pressOnChat", "forecast-snowWidget", {}, "chat"},
        {"pressOnChat", "forecast-liteWidget", {}, "chat"},
        {"pressOnMap", "forecast-liteWidget", {}, "map"},
        {"pressOnAlert", "forecast-snowWidget", {}, "wind alert"},
        {"didSelect", "forecast-spotHistoryButton", {}, "history"},
        {"didSelect", "forecast-spotInfoButton", {}, "spot info"},
        {"didSelect", "forecast-spotInfoButton-webPage", {}, "spot web"},
        {"didSelect", "forecast-spotInfoButton-webPage-empty", {}, "spot web empty"},
        {"didSelect", "forecast-chat", {}, "chat button"},
        {"didSelect", "forecast-kelvra-community", {}, "community"},
        {"checkboxChangedValue", "forecast-windAlert", true, "wind alert switch"},
        {"didSelect", "forecast-routeTo", {}, "route"},
        {"didSelect", "forecast-updateTime", {}, "update time"},
        {"infoBannerButtonDidPress", "forecast-loading-error", {}, "load"},
        {"segmentChangedValue", "forecast-model-picker", std::set<std::string>{"compare"}, "model compare"},
        {"didPressOnCompare", "forecast-options", {}, "compare"},
        {"didPressOnHelpButton", "forecast-options", {}, "models help"},
        {"didPressOnSelectProfile", "forecast-options", {}, "profiles screen"},
        {"didSelect", "forecast-selected-profile", {}, "current profile"},
        {"carouselDidPressOnItem", "forecast-spot-photo-gallery-widget-carousel", {}, "gallery item"},
        {"didSelect", "forecast-spot-photo-gallery-widget-header", {}, "spot info by type"},
        {"reportCompactDidPressOnButton", "forecast-spot-photo-gallery-widget-header", {}, "gallery add"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.action + " @ " + row.id);
        // Clearing before each send makes the comparison exact for that row: one operation, once,
        // with nothing left from the row before.
        target->calls.clear();
        view.send(row.action, row.id, row.data);
        EXPECT_EQ(target->calls, std::vector<std::string>{row.expected});
    }
    // Guards the other direction. Each row has found its binding, and equal counts mean that no
    // binding exists without a row, so a newly registered action must also be added to the table.
    EXPECT_EQ(view.bus.actions().size(), table.size());
}

TEST_F(SpotForecastActionBindings, MissingOrForeignDataIsHandledSafely) {
    KLVSpotForecastRegisterActionHandlers(view, target);
    view.send("forecastTable-scroll", "forecast-table");                // no range: nothing
    view.send("forecastTable-select", "forecast-table", std::string("x"));  // not a number: nothing
    view.send("selectMeteostation", "forecast-rose");                   // no id: the handler decides
    view.send("segmentChangedValue", "forecast-model-picker");
    // Four actions were sent but two lines appear. The scroll without a range and the selection
    // holding text are dropped, while the station and the model picker pass their missing value on
    // for the target to judge.
    EXPECT_EQ(target->calls, (std::vector<std::string>{"station <none>", "model <none>"}));
}

TEST_F(SpotForecastActionBindings, BlocksDoNothingOnceTheTargetIsGone) {
    KLVSpotForecastRegisterActionHandlers(view, target);
    // The weak pointer observes the target without owning it. If a registered block or handler
    // held a strong reference, the target would survive the reset and the next expectation would
    // fail.
    std::weak_ptr<RecordingTarget> weak = target;
    target.reset();
    EXPECT_TRUE(weak.expired());
    view.send("didSelect", "forecast-chat");  // must not crash
}

}  // namespace
}  // namespace kelvra
