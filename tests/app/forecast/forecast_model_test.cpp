/*
 * Fixes the mapping between forecast model numbers and the names the backend uses, the order in
 * which models are offered, and what a single forecast value remembers. Models are written as
 * plain numbers in the tables, so renumbering an enumerator fails here. The name tables are shared
 * by the whole process and built on first use, which one test exercises from eight threads at
 * once.
 */
#include "app/forecast/forecast_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace kelvra {
namespace {

TEST(ForecastModel, EveryModelRoundTripsThroughItsBackendString) {
    struct Case {
        std::uint64_t model;
        const char* backend;
        std::uint64_t parsedBack;  // the ensemble's series all read back as its base run
    };
    const Case cases[] = {
        {0, "none", 0},         {1, "gfs27", 1},       {2, "nam", 2},         {3, "openskiron", 3},
        {4, "openwrf", 4},      {5, "iconglobal", 5},  {6, "ecmwf", 6},       {7, "iconeuro", 7},
        {8, "gfs_plus", 8},     {9, "ecmwf4", 9},      {10, "wwrf8", 10},     {11, "rtofs", 11},
        {12, "arome", 12},      {13, "sst", 13},       {14, "ecmwf_ens", 14}, {15, "ecmwf_ens", 14},
        {16, "ecmwf_ens", 14},  {17, "ecmwf_ens", 14}, {18, "ecmwf_ens", 14}, {19, "ecmwf_ens", 14},
    };
    // The table has one row for each of the numbers 0 to 19, and this check makes a model added to
    // the program without a row here fail.
    EXPECT_EQ(KLVForecastModelBackendStrings().size(), std::size(cases));
    for (const Case& c : cases) {
        const auto model = static_cast<KLVForecastModelType>(c.model);
        EXPECT_EQ(KLVForecastModelBackendString(model), std::optional<std::string>(c.backend)) << c.model;
        EXPECT_EQ(KLVForecastModelFromBackendString(c.backend), c.parsedBack) << c.backend;
    }
}

TEST(ForecastModel, UnknownNamesAndNumbers) {
    struct Case {
        const char* backend;
        std::uint64_t model;
    };
    // Names are matched exactly: other letter case, a trailing space or an empty name all read as
    // model 0, which is also what "none" gives.
    const Case cases[] = {{"GFS27", 0}, {"", 0}, {"ecmwf_ens ", 0}, {"ECMWF", 0}, {"unknown", 0}};
    for (const Case& c : cases) EXPECT_EQ(KLVForecastModelFromBackendString(c.backend), c.model) << c.backend;

    // The value that stands for all base models has no backend name of its own, and neither has
    // 20, the first number past the table.
    EXPECT_EQ(KLVForecastModelBackendString(KLVForecastModelTypeAllBaseModels), std::nullopt);
    EXPECT_EQ(KLVForecastModelBackendString(static_cast<KLVForecastModelType>(20)), std::nullopt);
}

TEST(ForecastModel, AllModelsInOfferOrder) {
    // The order is not numeric: 1, 6, 5 and 7 come before 2. Numbers 0 and 11 are left out. The
    // comparison is by position, so moving a model fails as surely as dropping one.
    const std::vector<KLVForecastModelType> expected = {
        static_cast<KLVForecastModelType>(1),  static_cast<KLVForecastModelType>(6),
        static_cast<KLVForecastModelType>(5),  static_cast<KLVForecastModelType>(7),
        static_cast<KLVForecastModelType>(2),  static_cast<KLVForecastModelType>(3),
        static_cast<KLVForecastModelType>(4),  static_cast<KLVForecastModelType>(8),
        static_cast<KLVForecastModelType>(9),  static_cast<KLVForecastModelType>(10),
        static_cast<KLVForecastModelType>(12), static_cast<KLVForecastModelType>(13),
        static_cast<KLVForecastModelType>(14), static_cast<KLVForecastModelType>(15),
        static_cast<KLVForecastModelType>(16), static_cast<KLVForecastModelType>(17),
        static_cast<KLVForecastModelType>(18), static_cast<KLVForecastModelType>(19)};
    EXPECT_EQ(KLVAllForecastModels(), expected);
}

TEST(ForecastModel, TablesAreBuiltOnceUnderConcurrentFirstUse) {
    std::vector<std::thread> threads;
    // Each thread writes only its own element and the vector keeps its size while they run, so no
    // lock is needed.
    std::vector<const void*> seen(8);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] {
            seen[i] = &KLVForecastModelBackendStrings();
            EXPECT_EQ(KLVForecastModelFromBackendString("arome"), KLVForecastModelTypeArome);
        });
    }
    for (auto& t : threads) t.join();
    // Equal addresses show that the callers were all given the same table and not a copy each.
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [&](const void* p) { return p == seen[0]; }));
}

TEST(ForecastParameter, KeepsEveryQuantityAndItsValue) {
    // Every quantity 1 to 30, with values of every sign, tagged by a model of each kind.
    const double values[] = {-273.15, 0.0, 1e-9, 101325.0};
    for (std::int64_t type = 1; type <= 30; ++type) {
        // The remainder takes the model through 1 to 19, then 0, then 1 to 10, while type % 4
        // picks the value: type 21 gets model 1 and 0.0.
        const auto model = static_cast<KLVForecastModelType>(type % 20);
        const double value = values[type % 4];
        const KLVForecastParameter parameter(model, static_cast<KLVForecastParameterType>(type), value);
        EXPECT_EQ(parameter.modelType(), model);
        EXPECT_EQ(parameter.parameterType(), type);
        // Exact comparison is right here because the value is only stored and read back, with no
        // arithmetic in between.
        EXPECT_EQ(parameter.value(), value) << parameter;
    }
}

}  // namespace
}  // namespace kelvra
