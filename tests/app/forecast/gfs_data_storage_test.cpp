/*
 * Checks a forecast series from its single steps up to the finished storage. Several tests feed
 * records to a builder, call build() and ask the resulting series about its order, time span, tide
 * range, update dates or the records in a time window; others construct a step or a storage
 * directly. Expected answers sit in tables of cases beside the loop that runs them. One fixture
 * compares the cached presence and maximum answers with a plain walk over the steps, and also asks
 * for them from several threads at once.
 */
#include "app/forecast/gfs_data_storage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>

namespace kelvra {
namespace {

// The swell, wave energy and largest swell answers count records of this model alone: the same
// records under kECMWF leave them at false or 0.
constexpr auto kStorageGFS = KLVForecastModelTypeGFS27;
constexpr auto kECMWF = KLVForecastModelTypeECMWF;
constexpr auto kIconGlobal = KLVForecastModelTypeIconGlobal;
constexpr auto kWind = KLVForecastParameterTypeWindSpeed;
constexpr auto kSwellSize = KLVForecastParameterTypeSwellSize;
constexpr auto kSwellPeriod = KLVForecastParameterTypeSwellPeriod;
constexpr auto kSwellDirection = KLVForecastParameterTypeSwellDirection;

// Steps are shared as pointers to const, so a series cannot change them. Without parameters the
// step has just its time, which is enough for tests of order and span.
GFSDataItemPtr storageStep(double time, std::vector<KLVForecastParameter> parameters = {}) {
    return std::make_shared<const GFSDataItem>(Date(time), std::move(parameters));
}

TEST(GFSDataItem, LooksUpValuesByQuantityAndModel) {
    const GFSDataItem item(Date(0), {{kStorageGFS, kWind, 5}, {kECMWF, kWind, 7}, {kStorageGFS, kWind, 9}});
    struct Case {
        KLVForecastParameterType type;
        KLVForecastModelType model;
        std::optional<double> value;
    };
    const Case cases[] = {
        {kWind, kStorageGFS, 5},    // the first of two records wins
        {kWind, kECMWF, 7},
        {kWind, kIconGlobal, std::nullopt},
        {KLVForecastParameterTypeWindGust, kStorageGFS, std::nullopt},
    };
    for (const Case& c : cases) {
        const KLVForecastParameter* parameter = item.parameterWithType(c.type, c.model);
        // Presence is compared through the pointer, because doubleValueForType answers 0 for a
        // missing record and so cannot tell it from a stored 0.
        ASSERT_EQ(parameter != nullptr, c.value.has_value()) << c.type << "/" << c.model;
        EXPECT_EQ(item.doubleValueForType(c.type, c.model), c.value.value_or(0));
    }
}

TEST(GFSDataItem, SwellAndWaveEnergy) {
    struct Case {
        const char* name;
        std::vector<KLVForecastParameter> parameters;
        bool haveSwell;
        double energy;
    };
    // Any swell record of the storage model, even a direction alone, counts as swell data, but the
    // energy needs both size and period and is 0 when one is missing. So haveSwellData being true
    // does not imply a positive energy.
    const Case cases[] = {
        {"size 2, period 10", {{kStorageGFS, kSwellSize, 2}, {kStorageGFS, kSwellPeriod, 10}}, true, 800},
        {"size without period", {{kStorageGFS, kSwellSize, 2}}, true, 0},
        {"direction only", {{kStorageGFS, kSwellDirection, 270}}, true, 0},
        {"swell of another model", {{kECMWF, kSwellSize, 2}, {kECMWF, kSwellPeriod, 10}}, false, 0},
        {"no swell", {{kStorageGFS, kWind, 3}}, false, 0},
    };
    for (const Case& c : cases) {
        const GFSDataItem item(Date(0), c.parameters);
        EXPECT_EQ(item.haveSwellData(), c.haveSwell) << c.name;
        EXPECT_EQ(item.waveEnergy(), c.energy) << c.name;
    }
}

TEST(GFSDataItem, ZeroDegreeLevelOfTheGlobalIcon) {
    EXPECT_EQ(GFSDataItem(Date(0), {{kIconGlobal, KLVForecastParameterTypeHZeroC, 2100}}).hzeroc_ICOGLO(), 2100);
    EXPECT_EQ(GFSDataItem(Date(0), {{kStorageGFS, KLVForecastParameterTypeHZeroC, 2100}}).hzeroc_ICOGLO(), std::nullopt);
    const GFSDataItem item(Date(0), {});
    EXPECT_TRUE(item.description().ends_with(">, Date: 1970-01-01T00:00:00.000Z")) << item.description();
}

TEST(GFSDataStorage, StepsAndTideSpan) {
    struct Case {
        const char* name;
        std::vector<double> times;  // in the order they are added to the builder
        double period, start, end;
    };
    // The tide span reaches half a period beyond the first and last step. Sorted, the first case
    // is 1000, 4600, 8200 with period 3600, so it runs from 1000 − 1800 = −800 to 8200 + 1800 =
    // 10000. A single step has no neighbour to measure a period from, so the period is 0 and the
    // span shrinks to that step's time.
    const Case cases[] = {
        {"three steps, added out of order", {8200, 1000, 4600}, 3600, -800, 10000},
        {"one step", {1000}, 0, 1000, 1000},
        {"one step before 1970", {-1000}, 0, -1000, -1000},
        {"no steps", {}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        GFSDataStorageBuilder builder;
        for (double t : c.times) builder.addGFSDataItem(storageStep(t));
        const GFSDataStoragePtr series = builder.build();
        std::vector<double> sorted;
        for (const auto& item : series->gfsDataItems()) sorted.push_back(item->utcts());
        EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end())) << c.name;
        // Order alone would also hold if steps had been dropped, hence the count.
        EXPECT_EQ(sorted.size(), c.times.size()) << c.name;
        EXPECT_EQ(series->period(), c.period) << c.name;
        EXPECT_EQ(series->startTideTimestamp(), c.start) << c.name;
        EXPECT_EQ(series->endTideTimestamp(), c.end) << c.name;
    }
}

TEST(GFSDataStorage, TideRangeAndSentinels) {
    struct Case {
        std::vector<double> heights;
        bool available;
        double min, max;
    };
    // Without tide values the minimum is 2^64 and the maximum the smallest positive normal double,
    // so min > max; callers must ask isTideAvailable first. The all-negative case shows that this
    // tiny positive number does not survive as the maximum once heights exist: −0.5 and −0.2 give
    // −0.2.
    const Case cases[] = {
        {{-0.5, -0.2}, true, -0.5, -0.2},
        {{1.1, 0.3}, true, 0.3, 1.1},
        {{0.7}, true, 0.7, 0.7},
        {{}, false, 18446744073709551616.0, 2.2250738585072014e-308},
    };
    for (const Case& c : cases) {
        GFSDataStorageBuilder builder;
        double x = 100;
        // x counts down from 100, so the values arrive in reverse and build() has to sort them:
        // two heights get x = 100, then 99.
        for (double h : c.heights) builder.addTidalValue(KLVTideValue::valueWithX(x--, h));
        const GFSDataStoragePtr series = builder.build();
        EXPECT_EQ(series->isTideAvailable(), c.available);
        EXPECT_EQ(series->minTideValue(), c.min);
        EXPECT_EQ(series->maxTideValue(), c.max);
        EXPECT_TRUE(std::is_sorted(series->tidalValues().begin(), series->tidalValues().end(),
                                   [](const auto& a, const auto& b) { return a.x < b.x; }));
    }
}

TEST(GFSDataStorage, WavesAndLargestSwellInSinglePrecision) {
    const GFSDataStorage series(std::nullopt, {storageStep(0, {{kStorageGFS, kSwellSize, 1.1}}),
                                               storageStep(3600, {{kStorageGFS, kSwellSize, 2.3}}),
                                               storageStep(7200, {{kStorageGFS, kWind, 4}})});
    EXPECT_TRUE(series.isWavesAvailable());
    // The float literal matters: 2.3f and the double 2.3 are different numbers, so an exact
    // comparison holds just for a result rounded to single precision.
    EXPECT_EQ(series.maxSwellSize(), 2.3f);

    const GFSDataStorage calm(std::nullopt, {storageStep(0, {{kECMWF, kSwellSize, 3}})});
    EXPECT_FALSE(calm.isWavesAvailable());
    EXPECT_EQ(calm.maxSwellSize(), 0.0f);
}

// GoogleTest constructs a new fixture object for each TEST_F, so both tests start with a fresh
// series whose caches have not been asked yet.
class SeriesCaches : public ::testing::Test {
protected:
    // Wind of GFS in every step but one, a NaN gap, gusts of ECMWF once.
    const GFSDataStoragePtr series = [] {
        GFSDataStorageBuilder builder;
        builder.addGFSDataItem(storageStep(0, {{kStorageGFS, kWind, 3}, {kECMWF, KLVForecastParameterTypeWindGust, 11}}));
        // A NaN must be skipped, not taken as the first maximum: 5 > NaN is false, so the later 5
        // could never replace it.
        builder.addGFSDataItem(storageStep(3600, {{kStorageGFS, kWind, NAN}}));
        builder.addGFSDataItem(storageStep(7200, {{kStorageGFS, kWind, 5}}));
        builder.addGFSDataItem(storageStep(10800, {{kStorageGFS, KLVForecastParameterTypeTemperature, 290}}));
        builder.availableModels = {kStorageGFS, kECMWF, kIconGlobal};
        return builder.build();
    }();

    // The same answers by walking every step, for comparing with the caches.
    std::optional<double> recomputedMax(KLVForecastParameterType type, KLVForecastModelType model) const {
        // Stays empty until a value that is not NaN turns up, so "no record" and "maximum 0"
        // remain distinct. Testing !max before *max keeps the empty optional from being read.
        std::optional<double> max;
        for (const auto& item : series->gfsDataItems()) {
            const KLVForecastParameter* p = item->parameterWithType(type, model);
            if (p && !std::isnan(p->value()) && (!max || p->value() > *max)) max = p->value();
        }
        return max;
    }
};

TEST_F(SeriesCaches, PresenceAndMaximaAgreeWithARecomputation) {
    struct Case {
        KLVForecastParameterType type;
        KLVForecastModelType model;
        bool exists;
        std::optional<double> max;
    };
    const Case cases[] = {
        {kWind, kStorageGFS, true, 5},
        {KLVForecastParameterTypeWindGust, kECMWF, true, 11},
        {KLVForecastParameterTypeTemperature, kStorageGFS, true, 290},
        {kWind, kECMWF, false, std::nullopt},
        {KLVForecastParameterTypeWindGust, kStorageGFS, false, std::nullopt},
    };
    for (int round = 0; round < 2; ++round) {  // first answers fill the caches, second read them
        for (const Case& c : cases) {
            EXPECT_EQ(series->existsAnyValueForType(c.type, c.model), c.exists) << c.type << "/" << c.model;
            EXPECT_EQ(series->maxValueForParameterType(c.type, c.model), c.max) << c.type << "/" << c.model;
            // The literal in the table and the recomputation are independent checks, so an error
            // in one of them does not hide a wrong cached answer.
            EXPECT_EQ(series->maxValueForParameterType(c.type, c.model), recomputedMax(c.type, c.model));
        }
    }
    EXPECT_TRUE(series->existsAnyValueForModelType(kStorageGFS));
    EXPECT_TRUE(series->existsAnyValueForModelType(kECMWF));
    // Offered for the place but without a single value.
    EXPECT_FALSE(series->existsAnyValueForModelType(kIconGlobal));
    EXPECT_FALSE(series->isHZEROCIconGloAvailable());
}

TEST_F(SeriesCaches, FirstQuestionsFromManyThreadsAgree) {
    std::vector<std::thread> threads;
    // Sized before the threads start, so the vector never reallocates and each thread writes an
    // element of its own. The index is captured by value because the loop goes on changing i.
    std::vector<std::optional<double>> maxima(8);
    for (std::size_t i = 0; i < maxima.size(); ++i) {
        threads.emplace_back([&, i] {
            EXPECT_TRUE(series->existsAnyValueForModelType(kECMWF));
            maxima[i] = series->maxValueForParameterType(kWind, kStorageGFS);
        });
    }
    // Joining makes the writes visible to this thread and ends the use of the captured locals;
    // destroying a std::thread that is still joinable would terminate the program.
    for (auto& t : threads) t.join();
    for (const auto& max : maxima) EXPECT_EQ(max, 5);
}

TEST(GFSDataStorage, UpdateDates) {
    GFSDataStorageBuilder builder;
    builder.setUpdatedDate(Date(500), kStorageGFS);
    builder.setUpdatedDate(Date(900), kECMWF);
    builder.setUpdatedDate(Date(100), kStorageGFS);  // replaces the earlier date
    builder.setUpdatedDate(Date(5000), KLVForecastModelTypeNone);  // ignored
    builder.setUpdatedDate(std::nullopt, kIconGlobal);              // ignored
    const GFSDataStoragePtr series = builder.build();
    EXPECT_EQ(series->updatedDatesByModel().size(), 2u);
    EXPECT_EQ(series->updatedDateForModel(kStorageGFS), Date(100));
    EXPECT_EQ(series->updatedDateForModel(kIconGlobal), std::nullopt);
    // The latest date wins across models, after replacement: kStorageGFS went from 500 back to
    // 100, so 900 of kECMWF is the maximum. A series without dates has no maximum at all.
    EXPECT_EQ(series->maxUpdatedDate(), Date(900));
    EXPECT_EQ(GFSDataStorageBuilder().build()->maxUpdatedDate(), std::nullopt);
}

TEST(GFSDataStorage, BuildSortsDailyRecords) {
    GFSDataStorageBuilder builder;
    builder.addSunDataItem(KLVGFSSunDataItem(Date(90000), Date(120000)));
    builder.addSunDataItem(KLVGFSSunDataItem(Date(3600), Date(40000)));
    builder.addMoonDataItem(KLVGFSMoonDataItem(Date(50), std::nullopt, std::nullopt, 0.1, 1));
    builder.addMoonDataItem(KLVGFSMoonDataItem(std::nullopt, Date(20), std::nullopt, 0.2, 2));  // sorts as 0
    builder.addSolunarDataItem(KLVGFSSolunarDataItem(Date(7200), 2));
    builder.addSolunarDataItem(KLVGFSSolunarDataItem(Date(3600), 1));
    // A null step is accepted by the call but does not reach the series, so readers can use the
    // steps without a null check.
    builder.addGFSDataItem(nullptr);
    const GFSDataStoragePtr series = builder.build();
    EXPECT_TRUE(series->gfsDataItems().empty());
    EXPECT_EQ(series->sunItems().front().rise(), Date(3600));
    // The records carry different last arguments so that the front one can be recognised: 2
    // belongs to the moon record without a first date, which was added second.
    EXPECT_EQ(series->moonItems().front().phaseName(), 2);
    EXPECT_EQ(series->solunarItems().front().activity(), 1);
}

TEST(GFSDataStorage, FirstSolunarItemIncludesFromAndExcludesTo) {
    GFSDataStorageBuilder builder;
    // The activity is the hour number, t / 3600, so 1, 2 and 3 tell which record was found.
    for (double t : {3600.0, 7200.0, 10800.0}) builder.addSolunarDataItem(KLVGFSSolunarDataItem(Date(t), t / 3600));
    const GFSDataStoragePtr series = builder.build();
    struct Case {
        double from, to;
        std::optional<double> activity;
    };
    const Case cases[] = {
        {3600, 7200, 1},     // at `from`: in
        {3601, 7200, std::nullopt},  // at `to`: out
        {0, 100000, 1},      // the first of several
        {7000, 10801, 2},
        {10801, 20000, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto item = series->firstSolunarItemFromTime(c.from, c.to);
        // Stops here on a mismatch, so that c.activity is sure to hold a value when it is
        // dereferenced below.
        ASSERT_EQ(item.has_value(), c.activity.has_value()) << c.from << " to " << c.to;
        if (item) {
            EXPECT_EQ(item->activity(), *c.activity);
        }
    }
}

TEST(GFSDataEnumerator, WalksStepsWithTheirNeighbours) {
    struct Case {
        std::vector<double> times;
        std::vector<std::array<double, 3>> calls;
    };
    // At the ends the missing neighbour is replaced by the step itself, so the callback gets three
    // usable steps: for 0, 1, 2 the first call is (0, 0, 1) and the last (1, 2, 2). An empty
    // series makes no call.
    const Case cases[] = {
        {{0, 1, 2}, {{0, 0, 1}, {0, 1, 2}, {1, 2, 2}}},
        {{5}, {{5, 5, 5}}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        std::vector<GFSDataItemPtr> items;
        for (double t : c.times) items.push_back(storageStep(t));
        std::vector<std::array<double, 3>> calls;
        GFSDataEnumerator(std::make_shared<const GFSDataStorage>(std::nullopt, items))
            .enumerate([&](const auto& previous, const auto& current, const auto& next) {
                calls.push_back({previous->utcts(), current->utcts(), next->utcts()});
            });
        EXPECT_EQ(calls, c.calls);
    }
}

}  // namespace
}  // namespace kelvra
