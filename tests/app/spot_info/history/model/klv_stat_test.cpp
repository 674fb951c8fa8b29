// The wind statistics read from a "windStat" reply object.
#include "app/spot_info/history/model/klv_stat.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kelvra {
namespace {

// Three grades listed out of order, five units of bounds, two years and the all-years entry.
nlohmann::json statReply() {
    // In "gradesDescription" the outer index is the unit and the inner one a grade's position in
    // "grades" as sent. The grade from 8 stands at position 0, so its knots are the first pair of
    // the fourth list, 16 and up. Text and null stand among the numbers on purpose, to show how
    // each is read.
    return nlohmann::json::parse(R"({
      "grades": [{"from": 8, "to": 100500}, {"from": "3.5", "to": 8}, {"from": null, "to": 3.5}],
      "gradesDescription": [
        [{"from": 8, "to": 100500}, {"from": 3.5, "to": 8}, {"from": 0, "to": 3.5}],
        [{"from": 18, "to": 100500}, {"from": 8, "to": 18}, {"from": 0, "to": 8}],
        [{"from": 29, "to": 100500}, {"from": 13, "to": 29}, {"from": 0, "to": 13}],
        [{"from": 16, "to": 100500}, {"from": 7, "to": 16}, {"from": 0, "to": 7}],
        [{"from": 5, "to": 100500}, {"from": 3, "to": 5}]
      ],
      "fullStat": {
        "2016": {"windStat": {"10": [0.1, 0.2, 0.7], "9": [0.3, 0.3, 0.4], "1": [0.5, 0.5, 0]},
                 "temp": {"day": {"1": 280.5, "2": "281"}, "night": {"1": 270}},
                 "windRose": {"22.5": [0.01, 0.02, 0.03]}},
        "0": {"windStat": {"1": [0.2, 0.3, 0.5]}, "temp": {"day": {"1": 290}}},
        "2015": {"windStat": {}, "windRose": {}}
      }
    })");
}

TEST(KLVStatTest, GradesAreSortedWithTheirUnitBoundsAndTheTopGradeIsOpen) {
    const auto stat = KLVStat::initWithDict(statReply());
    ASSERT_TRUE(stat);
    const auto& grades = stat->speedGrades();
    // Stops the test here on a wrong count, since the grades are indexed directly below.
    ASSERT_EQ(grades.size(), 3u);
    EXPECT_EQ(grades[0].fromMS, 0) << "null reads 0";
    EXPECT_EQ(grades[1].fromMS, 3.5) << "numeric text reads its value";
    EXPECT_EQ(grades[2].fromMS, 8);
    EXPECT_TRUE(grades[2].isLastGrade());
    EXPECT_FALSE(grades[1].isLastGrade());
    // The descriptions follow their grade through the sort: knots are unit 3.
    ASSERT_EQ(grades[1].descriptions.size(), 5u);
    ASSERT_TRUE(grades[1].descriptionForUnit(3));
    EXPECT_EQ(grades[1].descriptionForUnit(3)->fromMS, 7);
    EXPECT_EQ(grades[1].descriptionForUnit(3)->toMS, 16);
    // The Beaufort list is one element short: the grade that has none there has no description.
    EXPECT_TRUE(grades[2].descriptionForUnit(4));
    // The lowest grade came third in the reply, and the short list has only positions 0 and 1. The
    // gap therefore shows at index 0 after the sort, not at the end.
    EXPECT_TRUE(grades[1].descriptionForUnit(4));
    EXPECT_FALSE(grades[0].descriptionForUnit(4)) << "the list's third element is missing";
    // A unit past the last list, or a negative one, gives no description instead of reading out of
    // bounds.
    EXPECT_FALSE(grades[0].descriptionForUnit(5));
    EXPECT_FALSE(grades[0].descriptionForUnit(-1));
}

TEST(KLVStatTest, LastGradeIsExactly100500) {
    // The top grade is recognised by equality, not by a threshold: even the larger 100500.5 is an
    // ordinary upper bound.
    const struct {
        double to;
        bool last;
    } cases[] = {{100500, true}, {100500.5, false}, {100499.99, false}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        EXPECT_EQ(KLVStatSpeedGrade(1, c.to).isLastGrade(), c.last);
    }
}

TEST(KLVStatTest, YearsMonthsAndTemperaturesReadByNumericValue) {
    const auto stat = KLVStat::initWithDict(statReply());
    ASSERT_TRUE(stat);
    // Ordered as numbers, with the all-years entry 0 in front. 2015 is listed although both its
    // parts are empty.
    EXPECT_EQ(stat->years(), (std::vector<std::int64_t>{0, 2015, 2016}));
    // Compares pointers, so both calls have to return the very same entry, not two alike.
    ASSERT_EQ(stat->statForYear(std::nullopt), stat->statForYear(0)) << "no year means the all-years entry";
    EXPECT_FALSE(stat->statForYear(2017));

    const KLVStatYear* y2016 = stat->statForYear(2016);
    ASSERT_TRUE(y2016);
    EXPECT_EQ(y2016->windStat.dateKeys(), (std::vector<float>{1, 9, 10})) << "9 before 10";
    ASSERT_TRUE(y2016->windStat.valuesForDateKey(10));
    // The per-grade arrays keep the reply's order; the grades' sort does not reorder them.
    EXPECT_EQ(*y2016->windStat.valuesForDateKey(10), (std::vector<float>{0.1f, 0.2f, 0.7f}));
    EXPECT_FALSE(y2016->windStat.valuesForDateKey(2));
    // 22.5 has an exact binary form, so the key read from text and the one asked for here match as
    // floats.
    ASSERT_TRUE(y2016->windRoseStat.valuesForAngleKey(22.5));
    EXPECT_FLOAT_EQ((*y2016->windRoseStat.valuesForAngleKey(22.5))[2], 0.03f);

    ASSERT_TRUE(y2016->tempStat);
    EXPECT_EQ(y2016->tempStat->dayTempKelvinForMonth(1), 280.5);
    EXPECT_EQ(y2016->tempStat->dayTempKelvinForMonth(2), 281);
    // The night list holds January alone. A caller cannot tell this 0 from a reading, so it has to
    // treat 0 as no data.
    EXPECT_EQ(y2016->tempStat->nightTempKelvinForMonth(2), 0) << "a missing month reads 0 K";
    // Day and night are needed together: with one of them missing, the whole temperature part is
    // absent.
    EXPECT_FALSE(stat->statForYear(0)->tempStat) << "\"temp\" without \"night\"";
    EXPECT_FALSE(stat->statForYear(2015)->tempStat) << "no \"temp\"";
}

TEST(KLVStatTest, MalformedPartsCountAsAbsent) {
    // Only "grades" has to be an array for a result to be made; other faults cost just their own
    // part. Without descriptions the grades are dropped but the year stays, a null grade is
    // skipped while its neighbour is kept, and a year holding 5 still counts as a year.
    const struct {
        const char* name;
        const char* reply;
        bool made;
        std::size_t grades;
        std::size_t years;
    } cases[] = {
        {"no grades", R"({"fullStat": {"0": {}}})", false, 0, 0},
        {"null grades", R"({"grades": null, "fullStat": {"0": {}}})", false, 0, 0},
        {"grades an object", R"({"grades": {"from": 1}, "gradesDescription": [[]]})", false, 0, 0},
        {"empty grades", R"({"grades": [], "gradesDescription": [[]], "fullStat": {"0": {}}})", true, 0, 1},
        {"no descriptions", R"({"grades": [{"from": 1, "to": 2}], "fullStat": {"0": {}}})", true, 0, 1},
        {"grade not an object", R"({"grades": [null, {"from": 1, "to": 2}], "gradesDescription": [7]})", true, 1, 0},
        {"fullStat an array", R"({"grades": [{"from": 1, "to": 2}], "gradesDescription": [[]], "fullStat": []})",
         true, 1, 0},
        {"year not an object", R"({"grades": [], "gradesDescription": [], "fullStat": {"2020": 5}})", true, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto stat = KLVStat::initWithDict(nlohmann::json::parse(c.reply));
        ASSERT_EQ(static_cast<bool>(stat), c.made);
        // Without a result there are no counts to compare, so the zeros in those rows are only
        // fillers.
        if (!stat) continue;
        EXPECT_EQ(stat->speedGrades().size(), c.grades);
        EXPECT_EQ(stat->years().size(), c.years);
    }
    const auto stat = KLVStat::initWithDict(nlohmann::json::parse(
        R"({"grades": [{"from": 1, "to": 2}], "gradesDescription": [7, [{"from": 3}]], "fullStat": {"1": {"windStat": {"1": "x"}}}})"));
    ASSERT_TRUE(stat);
    // The unusable first list keeps its slot. If it were dropped, the bounds of unit 1 would move
    // to index 0 and be taken for another unit's.
    ASSERT_EQ(stat->speedGrades()[0].descriptions.size(), 2u);
    EXPECT_FALSE(stat->speedGrades()[0].descriptionForUnit(0)) << "a unit list that is no array";
    ASSERT_TRUE(stat->speedGrades()[0].descriptionForUnit(1));
    // The bound that is not given reads 0, as null does for a grade.
    EXPECT_EQ(stat->speedGrades()[0].descriptionForUnit(1)->toMS, 0);
    // Month 1 stays a key even though its value is text; it just holds an empty list, so a caller
    // has to check the length before indexing.
    ASSERT_TRUE(stat->statForYear(1)->windStat.valuesForDateKey(1));
    EXPECT_TRUE(stat->statForYear(1)->windStat.valuesForDateKey(1)->empty());
}

TEST(KLVStatTest, DescriptionPrintsSixDecimals) {
    // A grade built directly has no unit bounds, which is why the list prints as empty brackets.
    EXPECT_EQ(KLVStatSpeedGrade(1.5, 100500).description(), "from: 1.500000, to: 100500.000000 descriptions: ()");
}

}  // namespace
}  // namespace kelvra
