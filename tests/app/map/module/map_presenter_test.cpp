// The map presenter's routes, analytics events and state rules, over a recording view and a
// stand-in interactor; and the interactor's progress and period arithmetic over a stand-in adapter.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/yq_session.h"
#include "app/data/klv_meteostation_data.h"
#include "map_module_fixture.h"
#include "platform/foundation/localized_strings.h"
#include "pump.h"

namespace kelvra {
namespace {

using maptest::MapLog;

// Stands in for the real interactor: each request only adds a line to the shared log, and nothing
// is ever reported back to the presenter. A test therefore delivers results itself, through
// didLoadDates or didLoadMeteostationData. Model, layer and offline flag are plain stored values,
// so the presenter reads back whatever it or a test last wrote.
class RecordingInteractor final : public KLVNewMapInteractorInput {
public:
    explicit RecordingInteractor(std::shared_ptr<MapLog> log) : log_(std::move(log)) {}
    void loadDates() override { log_->add("interactor loadDates"); }
    void loadMapDataForDate(Date date) override { log_->add("interactor frame " + maptest::secondsOf(date)); }
    void loadMeteostationDataForMeteostaionID(const std::string& id) override { log_->add("interactor station " + id); }
    void toggleFavoritesForSpotID(const std::string& id) override { log_->add("interactor favouriteSpot " + id); }
    void toggleFavoritesForMeteostationID(const std::string& id) override {
        log_->add("interactor favouriteStation " + id);
    }
    KLVForecastModelType forecastModelType() const override { return model; }
    void setForecastModelType(KLVForecastModelType m) override { model = m; }
    KLVMapForecastLayer layer() const override { return layer_; }
    void setLayer(KLVMapForecastLayer l) override { layer_ = l; }
    bool datesLoadedFromOffline() const override { return fromOffline; }

    // These fields are public so that a test can change a setting without going through the
    // presenter and without leaving a log line.
    KLVForecastModelType model = KLVForecastModelTypeGFS27;
    KLVMapForecastLayer layer_ = KLVMapForecastLayerWind;
    bool fromOffline = false;

private:
    std::shared_ptr<MapLog> log_;
};

class MapPresenterTest : public maptest::MapModuleFixture {
protected:
    // The interactor is attached after wiring. The tests that need real interactor logic later
    // replace it through the same member.
    void SetUp() override {
        MapModuleFixture::SetUp();
        presenter = wire(KLVNewMapServices{});
        presenter->interactor = interactor;
    }
    // Position is fixed because only the id and the type decide which route or favourite call is
    // expected.
    KLVSpotViewModel spotNamed(std::string id, std::int32_t type) {
        KLVSpotViewModel spot;
        spot.ID = std::move(id);
        spot.type = type;
        spot.lat = 45;
        spot.lon = 37;
        return spot;
    }
    // Dates arrive, the first frame is asked for.
    void loadDates(std::vector<Date> dates) {
        // The recording interactor does not answer loadDates, so the reply is handed over here.
        // The start call must come first: it moves the state to KLVMapLoadingStateDates, as it
        // would be when a real reply arrives. The pump then lets queued work run before the test
        // looks at the log.
        presenter->p_startLoadDates();
        presenter->didLoadDates(dates, false);
        pump();
    }

    // The initializer copies the log pointer, so the base class must have created the log during
    // construction and not only in SetUp. Sharing one log is what makes the order between
    // interactor, view, router and event lines observable.
    std::shared_ptr<RecordingInteractor> interactor = std::make_shared<RecordingInteractor>(log);
    std::shared_ptr<KLVNewMapPresenter> presenter;
};

TEST_F(MapPresenterTest, RoutesAndEvents) {
    struct Case {
        const char* name;
        // Optional preparation. What it logs is thrown away, so only the lines caused by act are
        // compared.
        std::function<void()> setUp;
        std::function<void(KLVNewMapViewOutput&)> act;
        std::vector<std::string> lines;  // router, popup, view, interactor and event lines, in order
    };
    // Line order is part of each expectation: choosing a model logs its events before the dates
    // are reloaded, while choosing a layer reloads first. Segment identifiers are enum numbers as
    // text, so "5" is the global Icon model and "4" the gust layer. In the equator row a latitude
    // of 0 is enough to drop the coordinate, although the longitude is 20.
    const Case cases[] = {
        {"search", nullptr, [](auto& o) { o.didPressOnSearch(); },
         {"router presentSearch output", "event map_open_screen_search", "event new map_open_screen_search"}},
        {"wind legend", nullptr, [](auto& o) { o.didPressOnLegendView(); },
         {"router showColorProfileEdit", "event map_tap_on_edit_wind_colors", "event new map_tap_on_edit_wind_colors"}},
        {"precipitation legend", [this] { interactor->layer_ = KLVMapForecastLayerPrateHour; },
         [](auto& o) { o.didPressOnLegendView(); },
         {"popup alert " + localizedString("map_error_cant_change_prate_colors"), "event map_tap_on_edit_prate_colors",
          "event new map_tap_on_edit_prate_colors"}},
        {"spot popup", [this] { presenter->didTapOnSpot(spotNamed("42", KLVSpotViewModelTypeSpot)); },
         [](auto& o) { o.didPressOnDetailView(); },
         {"router showForecastForSpot 42", "event spot_from_map", "event new spot_from_map"}},
        {"station popup", [this] { presenter->didTapOnSpot(spotNamed("7", KLVSpotViewModelTypeMeteostation)); },
         [](auto& o) { o.didPressOnDetailView(); }, {"router showMeteostaion 7"}},
        {"no popup", nullptr, [](auto& o) { o.didPressOnDetailView(); }, {}},
        {"offline at the camera", [this] { view->cameraCenter = {10, 20}; }, [](auto& o) { o.didPressOnOffline(); },
         {"router showOfflineSettingsFromSpot 10.0,20.0"}},
        {"offline on the equator", [this] { view->cameraCenter = {0, 20}; }, [](auto& o) { o.didPressOnOffline(); },
         {"router showOfflineSettingsFromSpot none"}},
        {"settings", nullptr, [](auto& o) { o.showMapSettings(); }, {"router showMapSettings"}},
        {"layer filter", nullptr, [](auto& o) { o.showMapLayersSettings(); }, {"router showMapLayersSettings"}},
        {"model", nullptr,
         [](auto& o) { o.didSelectForecastModel(KLVSegmentItemViewModel("5", std::nullopt, std::nullopt)); },
         {"event map_model_selected", "event map_model_selected_iconglobal", "interactor loadDates"}},
        {"layer", nullptr,
         [](auto& o) { o.didSelectParameterModel(KLVSegmentItemViewModel("4", std::nullopt, std::nullopt)); },
         {"interactor loadDates", "event map_layer_selected_gust", "event new map_layer_selected_gust"}},
        {"favourite spot", [this] { presenter->didTapOnSpot(spotNamed("42", KLVSpotViewModelTypeSpot)); },
         [](auto& o) { o.didPressOnFavoriteButtonInDetailView(); }, {"interactor favouriteSpot 42"}},
        {"favourite station", [this] { presenter->didTapOnSpot(spotNamed("7", KLVSpotViewModelTypeMeteostation)); },
         [](auto& o) { o.didPressOnFavoriteButtonInDetailView(); }, {"interactor favouriteStation 7"}},
        {"favourite free point", [this] { presenter->didTapOnCoordinate({44, 38}); },
         [](auto& o) { o.didPressOnFavoriteButtonInDetailView(); }, {"view showAddNewSpotPrompt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One presenter serves all rows, so the pin, layer and camera of the previous row are
        // undone first. Without this, the "no popup" row would still have station 7 pinned by the
        // row before it and would open its route.
        presenter->didCloseDetailedInfo();
        interactor->layer_ = KLVMapForecastLayerWind;
        view->cameraCenter = {0, 0};
        // Rows without preparation hold nullptr, and calling an empty std::function throws.
        if (c.setUp) c.setUp();
        // Set-up may write the layer straight into the interactor, which tells the presenter
        // nothing, so a reload follows it. The pin has to survive this reload, since the popup and
        // favourite rows act on it afterwards.
        presenter->p_startLoadDates();
        // Pumping before the clear brings the late lines of the preparation into the log while
        // they can still be discarded; otherwise they would be counted as results of act.
        pump();
        log->lines.clear();
        c.act(*view->output);
        pump();
        std::vector<std::string> lines;
        for (const auto& line : log->lines) {
            // rfind with position 0 matches only at the start, so this drops the lines that begin
            // with "identity". The view's dates indicator is dropped too, because the rows that
            // reload would otherwise have to list it.
            if (line.rfind("identity", 0) != 0 && line != "view startLoadingDates") lines.push_back(line);
        }
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_F(MapPresenterTest, AMapTapPinsANewSpot) {
    view->output->didTapOnCoordinate({44.5, 38.25});
    ASSERT_TRUE(view->pinDetails);
    EXPECT_EQ(view->pinDetails->spotTitle, localizedString("new_spot_name"));
    // The missing id is what tells a free point from a stored spot.
    EXPECT_FALSE(view->pinDetails->spotId);
    EXPECT_EQ(view->pinDetails->coordinate.latitude, 44.5);
    view->output->didCloseDetailedInfo();
    EXPECT_FALSE(view->pinDetails);
    // Closing has to clear the pin in the state as well as the popup; a pin left behind would
    // still receive the next favourite or detail press.
    EXPECT_FALSE(presenter->mapState()->pinnedSpot());
}

TEST_F(MapPresenterTest, TheLegendEditorReloadsTheViewOnEveryLaterAppearance) {
    view->output->viewWillAppear();
    // A first appearance alone delivers no view models, so the ones seen below can only come from
    // having opened the legend editor.
    EXPECT_FALSE(view->models);
    view->output->didPressOnLegendView();
    for (int i = 0; i < 2; ++i) {
        // Dropping the models on each pass proves that the second appearance delivers them anew,
        // which a flag cleared after one use would not do.
        view->models.reset();
        view->output->viewWillAppear();
        EXPECT_TRUE(view->models);
    }
}

TEST_F(MapPresenterTest, ACallerDateStaysSelectedOnlyWhenItIsOnOffer) {
    const std::vector<Date> dates = {Date(1718000000), Date(1718010800), Date(1718021600)};
    struct Case {
        Date given;
        std::uint64_t model;
        Date selected;
        KLVForecastModelType stored;
    };
    // In the first row 1718010800 equals the second date on offer, so it stays selected and its
    // model is stored. In the second row 1718015000 lies between two dates: the selection falls
    // back to the first one, 1718000000, and not to the nearest, 1718010800, and the stored model
    // remains GFS27.
    const Case cases[] = {
        {Date(1718010800), KLVForecastModelTypeECMWF, Date(1718010800), KLVForecastModelTypeECMWF},
        {Date(1718015000), KLVForecastModelTypeArome, Date(1718000000), KLVForecastModelTypeGFS27},
    };
    for (const Case& c : cases) {
        // Restores the starting model, as the first row leaves ECMWF stored and the second expects
        // GFS27.
        interactor->model = KLVForecastModelTypeGFS27;
        presenter->configureSelectedDate(c.given, c.model);
        // The model is already decided at this point, before any dates have been requested.
        EXPECT_EQ(interactor->model, c.stored);
        log->lines.clear();
        loadDates(dates);
        EXPECT_EQ(presenter->mapState()->selectedDate(), c.selected);
        // Exactly one frame is requested, for the final selection. An extra request for the
        // rejected date would show up here.
        EXPECT_EQ(log->with("interactor"), (std::vector<std::string>{"loadDates", "frame " + maptest::secondsOf(c.selected)}));
    }
}

TEST_F(MapPresenterTest, EmptyDatesStayInTheDatesState) {
    loadDates({});
    // With no date to select, no frame request follows and the state does not advance, yet the
    // view's dates indicator is switched off.
    EXPECT_EQ(presenter->mapState()->loadingState(), KLVMapLoadingStateDates);
    EXPECT_EQ(log->with("interactor"), std::vector<std::string>{"loadDates"});
    EXPECT_FALSE(view->datesLoading);
}

TEST_F(MapPresenterTest, ResolutionChangesReloadTheSelectedFrameOnly) {
    // No date is selected yet, so there is no frame to reload and the change must not start a
    // dates request either.
    view->output->didChangeResolution();
    EXPECT_TRUE(log->with("interactor").empty());
    loadDates({Date(1718000000)});
    // Clears the lines of the initial load, so the single frame line below can only come from the
    // resolution change.
    log->lines.clear();
    view->output->didChangeResolution();
    EXPECT_EQ(log->with("interactor"), std::vector<std::string>{"frame 1718000000"});
}

TEST_F(MapPresenterTest, StationReadingsBelongToTheirStation) {
    const auto readings = std::make_shared<const KLVMeteostationData>(std::vector<KLVMeteosationMetering>{
        KLVMeteosationMetering(Date(1718000000), KLVForecastParameterTypeWindSpeed, 6.0)});
    view->output->didTapOnSpot(spotNamed("7", KLVSpotViewModelTypeMeteostation));
    EXPECT_EQ(log->with("interactor"), std::vector<std::string>{"station 7"});
    // A reply can arrive after another pin was chosen. The station id travels back with the
    // readings so that a mismatch can be dropped.
    presenter->didLoadMeteostationData(readings, "8");  // not the pinned one
    EXPECT_FALSE(presenter->mapState()->pinnedMeteostationData());
    presenter->didLoadMeteostationData(readings, "7");
    EXPECT_EQ(view->pinDetails->windSpeed, 6.0);

    // The same station again keeps its readings; another pin drops them.
    view->output->didTapOnSpot(spotNamed("7", KLVSpotViewModelTypeMeteostation));
    // Comparing shared pointers compares identity, so this requires the very same readings object
    // and not an equal copy.
    EXPECT_EQ(presenter->mapState()->pinnedMeteostationData(), readings);
    view->output->didTapOnSpot(spotNamed("9", KLVSpotViewModelTypeMeteostation));
    EXPECT_FALSE(presenter->mapState()->pinnedMeteostationData());
    EXPECT_TRUE(view->pinDetails->isLoading);
}

TEST_F(MapPresenterTest, ANewPresenterFillsTheOfferOnItsFirstReload) {
    // Held across the reload to show that the presenter publishes a new state object instead of
    // altering one a caller already has.
    const auto empty = presenter->mapState();
    EXPECT_EQ(empty->layer(), KLVMapForecastLayerWind);
    EXPECT_EQ(empty->loadingState(), KLVMapLoadingStateNone);
    EXPECT_TRUE(empty->availableLayers().empty());
    presenter->p_startLoadDates();
    EXPECT_EQ(presenter->mapState()->availableLayers(),
              (std::vector<KLVMapForecastLayer>{KLVMapForecastLayerWind, KLVMapForecastLayerGust,
                                                KLVMapForecastLayerPrateHour, KLVMapForecastLayerPrate}));
    EXPECT_EQ(presenter->mapState()->availableModels().size(), 4u);
    // The state handed out before is never changed.
    EXPECT_TRUE(empty->availableLayers().empty());
    // A mutable copy is detached: changing it must not reach the presenter's own state, which
    // stays at the dates stage.
    auto copy = presenter->mapState()->mutableCopy();
    copy->setLoadingState(KLVMapLoadingStateLoaded);
    EXPECT_EQ(presenter->mapState()->loadingState(), KLVMapLoadingStateDates);
}

// An adapter whose frames by date report two progress steps and stay pending.
class ProgressAdapter final : public KLVMapForecastAdapterInterface {
public:
    void loadAvailableDatesForCoordinate(LocationCoordinate2D, KLVForecastModelType, DatesCompletion,
                                         ErrorBlock) override {}
    void loadForecastFromOffline(bool, Date, GFSMapDataResolution, FrameCompletion, ErrorBlock) override {}
    Promise<GFSMapDataRef> loadMapForLayer(KLVMapForecastLayer, KLVForecastModelType, std::int64_t,
                                           GFSMapDataResolution, KLVMapForecastProgressBlock) override {
        return {};
    }
    Promise<GFSMapDataRef> loadMapForLayer(KLVMapForecastLayer, KLVForecastModelType, Date, GFSMapDataResolution,
                                           bool, KLVMapForecastProgressBlock progress) override {
        // Both steps are reported before the promise is returned, one below and one above the
        // indicator's range, so the test needs no pump to see them.
        progress(0.01f, 1);
        progress(1.7f, 2);
        return {};
    }
};

TEST_F(MapPresenterTest, ProgressIsClampedToTheIndicatorRange) {
    auto real = std::make_shared<KLVNewMapInteractor>();
    real->mapForecastAdapter = std::make_shared<ProgressAdapter>();
    real->output = presenter;
    presenter->interactor = real;
    real->loadMapDataForDate(Date(1718000000));
    // 0.01 is raised to 0.05 and 1.7 is cut to 1. The comparison is exact on doubles, so a lower
    // bound kept as a float, about 0.0500000007, would fail.
    EXPECT_EQ(view->progress, (std::vector<double>{0.05, 1}));
}

// An adapter that keeps the dates requests' completions and the frame promises it hands out.
class HeldAdapter final : public KLVMapForecastAdapterInterface {
public:
    void loadAvailableDatesForCoordinate(LocationCoordinate2D, KLVForecastModelType, DatesCompletion completion,
                                         ErrorBlock) override {
        // Keeping the completion lets the test choose when, and in which order, the requests are
        // answered.
        datesReplies.push_back(std::move(completion));
    }
    void loadForecastFromOffline(bool, Date, GFSMapDataResolution, FrameCompletion, ErrorBlock) override {}
    Promise<GFSMapDataRef> loadMapForLayer(KLVMapForecastLayer, KLVForecastModelType, std::int64_t,
                                           GFSMapDataResolution, KLVMapForecastProgressBlock) override {
        // emplace_back yields a reference to the new element, and the caller gets a copy of it.
        // The stored and the returned promise must share one state for the test to see the
        // interactor reject it.
        return frames.emplace_back();
    }
    Promise<GFSMapDataRef> loadMapForLayer(KLVMapForecastLayer, KLVForecastModelType, Date, GFSMapDataResolution,
                                           bool, KLVMapForecastProgressBlock) override {
        return frames.emplace_back();
    }
    std::vector<DatesCompletion> datesReplies;
    std::vector<Promise<GFSMapDataRef>> frames;
};

TEST_F(MapPresenterTest, NewDatesCancelTheFrameInFlightAndOutdateOlderDatesRequests) {
    auto adapter = std::make_shared<HeldAdapter>();
    auto real = std::make_shared<KLVNewMapInteractor>();
    real->mapForecastAdapter = adapter;
    real->output = presenter;
    presenter->interactor = real;

    // The frame has to be in flight before the dates are requested, and two dates requests are
    // needed so that the first becomes outdated.
    real->loadMapDataForDate(Date(1718000000));
    real->loadDates();
    real->loadDates();
    pump();
    ASSERT_EQ(adapter->frames.size(), 1u);
    ASSERT_TRUE(adapter->frames[0].isRejected());
    EXPECT_EQ(adapter->frames[0].error()->code, 100501);
    // The cancelled frame ends the loading indicator and produces no other view line, so the user
    // sees no failure for it.
    EXPECT_EQ(log->with("view"), (std::vector<std::string>{"startLoading", "stopLoading"}));

    ASSERT_EQ(adapter->datesReplies.size(), 2u);
    // Distinct dates show which reply was accepted: Date(1) belongs to the replaced request and
    // leaves the dates unset, Date(2) to the current one.
    adapter->datesReplies[0](false, {Date(1)});  // replaced: dropped
    EXPECT_FALSE(presenter->mapState()->dates());
    adapter->datesReplies[1](false, {Date(2)});
    EXPECT_EQ(presenter->mapState()->dates(), std::vector<Date>{Date(2)});
}

}  // namespace
}  // namespace kelvra
