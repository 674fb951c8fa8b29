#pragma once
// Parameter parsers: each reads the values of one quantity (or a small group) of one model from a
// time step of a forecast reply and appends KLVForecastParameter records.
//
// A time step is a flat object of numbers whose keys name the quantity and, through a postfix, the
// model ("UGRD", "UGRD_NAM", "TMP_ECMWF_ENS_50"). To keep the per-step work proportional to the
// number of fields, a step is not searched key by key: every parser registers its full keys once
// in a KLVForecastKeyTable, the reply parser walks each step's fields once and files every known
// value into its slot of a KLVForecastStepValues, and the parsers then read their slots.
//
// Reading modes (as the backend's types are loose):
//   single      the safe float conversion, widened to double: a number, a numeric text, true/false
//               as 1/0; null reads 0; an object or array reads 0 with a warning in the log.
//   double      the same with the safe double conversion.
//   number only a JSON number only; null, text and everything else add nothing.
// A key counts as present whatever its value, so "RH": null gives humidity 0.

#include "app/forecast/forecast_model.h"

#include <nlohmann/json_fwd.hpp>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvra {

// One field value of a time step, as a small view into the decoded reply.
struct KLVForecastValue {
    enum class Kind : std::uint8_t { Missing, Null, Number, Bool, String, Other };

    Kind kind = Kind::Missing;
    double number = 0;      // Number; Bool as 0 or 1
    std::string_view text;  // String
    // Other (an object or an array): the decoded value and how to convert it with the safe
    // conversions (which log the warning). Valid while the reply is.
    const void* node = nullptr;
    double (*convertOther)(const void* node, bool singlePrecision) = nullptr;

    bool isPresent() const { return kind != Kind::Missing; }

    // The single- and double-mode readings; 0 for a missing value.
    double singleValue() const;
    double doubleValue() const;
    // A JSON number; false for anything else.
    bool numberOnly(double& out) const {
        if (kind != Kind::Number) return false;
        out = number;
        return true;
    }
};

// The view of one nlohmann value (kept by reference; the value must outlive the view).
KLVForecastValue klvForecastValueOf(const nlohmann::json& value);

// The wind and current directions (the bearings of their (u, v) pairs) are the costly part of a
// step. They can be appended unsettled: the record's value then holds the pair as it was read (two
// single-precision numbers in the value's bits) until settleDirections works out the bearing, which
// is the one the parsers give when they settle it straight away. Every wind or current direction
// among `records` must be unsettled.
void settleDirections(std::span<KLVForecastParameter> records);

// Full keys and their slots. Filled while parsers are made; read-only (and so shareable) after.
class KLVForecastKeyTable {
public:
    KLVForecastKeyTable();

    // The slot of a key, added when new.
    int slotForKey(std::string_view key);
    // The slot of a key; -1 when no parser reads it.
    int find(std::string_view key) const {
        std::size_t i = bucketOf(key);
        for (;;) {
            const int slot = buckets_[i];
            if (slot < 0) return -1;
            if (keys_[static_cast<std::size_t>(slot)] == key) return slot;
            i = (i + 1) & (buckets_.size() - 1);
        }
    }
    std::size_t size() const { return keys_.size(); }
    const std::string& key(int slot) const { return keys_[static_cast<std::size_t>(slot)]; }

private:
    std::size_t bucketOf(std::string_view key) const;
    void rehash(std::size_t bucketCount);

    std::vector<std::string> keys_;
    std::vector<int> buckets_;  // power-of-two size, open addressing, -1 empty
    int shift_ = 0;
};

// The values of one time step, by slot. Reused from step to step: `clear` is O(1).
class KLVForecastStepValues {
public:
    explicit KLVForecastStepValues(std::size_t slotCount) : values_(slotCount), stamps_(slotCount, 0) {}

    void clear() {
        if (++generation_ == 0) {  // wrapped: forget every stamp
            std::fill(stamps_.begin(), stamps_.end(), 0u);
            generation_ = 1;
        }
    }
    void set(int slot, const KLVForecastValue& value) {
        values_[static_cast<std::size_t>(slot)] = value;
        stamps_[static_cast<std::size_t>(slot)] = generation_;
    }
    // The slot's value of this step, to be written in place.
    KLVForecastValue& assign(int slot) {
        stamps_[static_cast<std::size_t>(slot)] = generation_;
        return values_[static_cast<std::size_t>(slot)];
    }
    const KLVForecastValue& at(int slot) const {
        static const KLVForecastValue kMissing;
        return stamps_[static_cast<std::size_t>(slot)] == generation_ ? values_[static_cast<std::size_t>(slot)]
                                                                        : kMissing;
    }

    // Files the fields of a time-step object that the table knows. Not an object: nothing.
    void fill(const nlohmann::json& item, const KLVForecastKeyTable& table);

private:
    std::vector<KLVForecastValue> values_;
    std::vector<std::uint32_t> stamps_;
    std::uint32_t generation_ = 1;
};

// Base of all parameter parsers: a model number written into every record, and the postfix of
// that model's keys (empty for none).
class KLVForecastBaseParameterParser {
public:
    KLVForecastBaseParameterParser(KLVForecastModelType model, std::string postfix)
        : postfix_(std::move(postfix)), model_(model) {}
    virtual ~KLVForecastBaseParameterParser() = default;
    KLVForecastBaseParameterParser(const KLVForecastBaseParameterParser&) = delete;
    KLVForecastBaseParameterParser& operator=(const KLVForecastBaseParameterParser&) = delete;

    // A parser of class P, with its keys made.
    template <class P>
    static std::shared_ptr<P> parserWithModel(KLVForecastModelType model, std::string postfix = {}) {
        auto parser = std::make_shared<P>(model, std::move(postfix));
        parser->prepareParser();
        return parser;
    }

    const std::string& postfix() const { return postfix_; }
    KLVForecastModelType model() const { return model_; }

    // "BASE_POSTFIX", or the base key itself without a postfix.
    std::string keyForParam(std::string_view baseKey) const;

    // Makes the full keys. Called once, right after construction.
    virtual void prepareParser() = 0;
    // The full keys, in the order the parser reads them.
    virtual std::vector<std::string> keys() const = 0;

    // Takes the slots of the keys from a table (adding them). Once, before any extraction.
    void bindKeys(KLVForecastKeyTable& table);
    // The slots of the keys, in the order of keys(). A parser adds nothing to a step that has
    // none of them.
    const std::vector<int>& slots() const { return slots_; }

    // Appends the records of one step, at most one per key of keys(); never touches records already
    // there. True when it added any.
    bool extract(const KLVForecastStepValues& values, std::vector<KLVForecastParameter>& out, bool isEveryHour) const;
    // The same with the directions of (u, v) pairs left unsettled, for settleDirections to work out
    // later (a parsed series does so when a step is first read).
    virtual bool extractUnsettled(const KLVForecastStepValues& values, std::vector<KLVForecastParameter>& out,
                                  bool isEveryHour) const = 0;

    // The same on one time-step object, for a parser used on its own (or one of a set).
    bool extractParametersFromBackendObject(const nlohmann::json& item, std::vector<KLVForecastParameter>& out,
                                            bool isEveryHour);

protected:
    const KLVForecastValue& valueAt(const KLVForecastStepValues& values, std::size_t keyIndex) const {
        return values.at(slots_[keyIndex]);
    }
    void add(std::vector<KLVForecastParameter>& out, KLVForecastParameterType type, double value) const {
        out.emplace_back(model_, type, value);
    }

private:
    std::string postfix_;
    KLVForecastModelType model_;
    std::vector<int> slots_;
    std::once_flag ownTableOnce_;
    std::unique_ptr<KLVForecastKeyTable> ownTable_;
};

using KLVForecastParameterParserPtr = std::shared_ptr<KLVForecastBaseParameterParser>;

// ---- The concrete parsers. Keys are public, named as the backend's base keys describe.

// 9 speed and 11 direction (the bearing of (u, v), in [0, 360)), from both U and V; single.
class KLVForecastWindSpeedParameterParser : public KLVForecastBaseParameterParser {
public:
    using KLVForecastBaseParameterParser::KLVForecastBaseParameterParser;
    std::string ugrd, vgrd;
    void prepareParser() override;
    std::vector<std::string> keys() const override { return {ugrd, vgrd}; }
    bool extractUnsettled(const KLVForecastStepValues&, std::vector<KLVForecastParameter>&, bool) const override;
};

// 10; single.
class KLVForecastWindGustParameterParser : public KLVForecastBaseParameterParser {
public:
    using KLVForecastBaseParameterParser::KLVForecastBaseParameterParser;
    std::string gust;
    void prepareParser() override;
    std::vector<std::string> keys() const override { return {gust}; }
    bool extractUnsettled(const KLVForecastStepValues&, std::vector<KLVForecastParameter>&, bool) const override;
};

// 12 from "TEMP" or "TMP" ("TMP" wins when both are there); single.
class KLVForecastAirTempParameterParser : public KLVForecastBaseParameterParser {
public:
    using KLVForecastBaseParameterParser::KLVForecastBaseParameterParser;
    std::string tempKey1, tempKey2;
    void prepareParser() override;
    std::vector<std::string> keys() const override { return {tempKey1, tempKey2}; }
    bool extractUnsettled(const KLVForecastStepValues&, std::vector<KLVForecastParameter>&, bool) const override;
};

// 8 from "PRES" or "PRMSL" ("PRMSL" wins); single.
class KLVForecastPressureParameterParser : public KLVForecastBaseParameterParser {
public:
    using KLVForecastBaseParameterParser::KLVForecastBaseParameterParser;
    std::string pressureKey1, pressureKey2;
    void prepareParser() override;
    std::vector<std::string> keys() const override { return {pressureKey1, pressureKey2}; }
    bool extractUnsettled(const KLVForecastStepValues&, std::vector<KLVForecastParameter>&, bool) const override;
};

// 21; single.
class KLVForecastHumidityParameterParser : public KLVForecastBaseParameterParser {
public:
    using KLVForecastBaseParameterParser::KLVForecastBaseParameterParser;
    std::string humidityKey;
    void prepareParser() override;
    std::vector<std::string> keys() const override { return {humidityKey}; }
    bool extractUnsettled(const KLVForecastStepValues&, std::vector<KLVForecastParameter>&, bool) const override;
};

// 22; single.
class KLVForecastUVIParameterParser : public KLVForecastBaseParameterParser {
public:
    using KLVForecastBaseParameterParser::KLVForecastBaseParameterParser;
    std::string uviString;
    void prepareParser() override;
    std::vector<std::string> keys() const override { return {uviString}; }
    bool extractUnsettled(const KLVForecastStepValues&, std::vector<KLVForecastParameter>&, bool) const override;
};

// 23 and 24, each on its own; double; always stored under model 1.
class KLVForecastFeelsLikeParser : public KLVForecastBaseParameterParser {
public:
    using KLVForecastBaseParameterParser::KLVForecastBaseParameterParser;
    std::string feelsLikeString, feelsLikeToFaceString;
    void prepareParser() override;
    std::vector<std::string> keys() const override { return {feelsLikeString, feelsLikeToFaceString}; }
    bool extractUnsettled(const KLVForecastStepValues&, std::vector<KLVForecastParameter>&, bool) const override;
};

// 3; double.
class KLVForecastParameterParserSnowDepth : public KLVForecastBaseParameterParser {
public:
    using KLVForecastBaseParameterParser::KLVForecastBaseParameterParser;
    std::string snowDepthKey;
    void prepareParser() override;
    std::vector<std::string> keys() const override { return {snowDepthKey}; }
    bool extractUnsettled(const KLVForecastStepValues&, std::vector<KLVForecastParameter>&, bool) const override;
};

// 2; double; -999 adds nothing, a negative value is stored as 0.
class KLVForecastParameterParserHzeroc : public KLVForecastBaseParameterParser {
public:
    using KLVForecastBaseParameterParser::KLVForecastBaseParameterParser;
    std::string hzerocKey;
    void prepareParser() override;
    std::vector<std::string> keys() const override { return {hzerocKey}; }
    bool extractUnsettled(const KLVForecastStepValues&, std::vector<KLVForecastParameter>&, bool) const override;
};

// 14 (top) and 13 (bottom), each on its own; double.
class KLVForecastParameterParserTempAltitude : public KLVForecastBaseParameterParser {
public:
    using KLVForecastBaseParameterParser::KLVForecastBaseParameterParser;
    std::string topTempKey, bottomTempKey;
    void prepareParser() override;
    std::vector<std::string> keys() const override { return {topTempKey, bottomTempKey}; }
    bool extractUnsettled(const KLVForecastStepValues&, std::vector<KLVForecastParameter>&, bool) const override;
};

// 17 direction, 16 period, 15 size, each on its own; single.
class KLVForecastParameterParserSwell : public KLVForecastBaseParameterParser {
public:
    using KLVForecastBaseParameterParser::KLVForecastBaseParameterParser;
    std::string dirKey, periodKey, sizeKey;
    void prepareParser() override;
    std::vector<std::string> keys() const override { return {dirKey, periodKey, sizeKey}; }
    bool extractUnsettled(const KLVForecastStepValues&, std::vector<KLVForecastParameter>&, bool) const override;
};

// 26 low, 27 middle, 28 high, each on its own; double.
class KLVForecastParameterParserCloudsLevels : public KLVForecastBaseParameterParser {
public:
    using KLVForecastBaseParameterParser::KLVForecastBaseParameterParser;
    std::string lowKey, midKey, highKey;
    void prepareParser() override;
    std::vector<std::string> keys() const override { return {lowKey, midKey, highKey}; }
    bool extractUnsettled(const KLVForecastStepValues&, std::vector<KLVForecastParameter>&, bool) const override;
};

// 25; double; a negative value adds nothing.
class KLVForecastParameterParserCloudBase : public KLVForecastBaseParameterParser {
public:
    using KLVForecastBaseParameterParser::KLVForecastBaseParameterParser;
    std::string baseKey;
    void prepareParser() override;
    std::vector<std::string> keys() const override { return {baseKey}; }
    bool extractUnsettled(const KLVForecastStepValues&, std::vector<KLVForecastParameter>&, bool) const override;
};

// 30; single.
class KLVForecastParameterParserDewPoint : public KLVForecastBaseParameterParser {
public:
    using KLVForecastBaseParameterParser::KLVForecastBaseParameterParser;
    std::string dewPoint;
    void prepareParser() override;
    std::vector<std::string> keys() const override { return {dewPoint}; }
    bool extractUnsettled(const KLVForecastStepValues&, std::vector<KLVForecastParameter>&, bool) const override;
};

// 18; single.
class KLVForecastParameterParserWaterTemp : public KLVForecastBaseParameterParser {
public:
    using KLVForecastBaseParameterParser::KLVForecastBaseParameterParser;
    std::string waterTemp;
    void prepareParser() override;
    std::vector<std::string> keys() const override { return {waterTemp}; }
    bool extractUnsettled(const KLVForecastStepValues&, std::vector<KLVForecastParameter>&, bool) const override;
};

// 19 speed and 20 direction of the sea current, as the wind; single.
class KLVForecastParatersParserCurrents : public KLVForecastBaseParameterParser {
public:
    using KLVForecastBaseParameterParser::KLVForecastBaseParameterParser;
    std::string ugrdKey, vgrdKey;
    void prepareParser() override;
    std::vector<std::string> keys() const override { return {ugrdKey, vgrdKey}; }
    bool extractUnsettled(const KLVForecastStepValues&, std::vector<KLVForecastParameter>&, bool) const override;
};

// 29; double.
class KLVForecastParameterParserCloudsTotal : public KLVForecastBaseParameterParser {
public:
    using KLVForecastBaseParameterParser::KLVForecastBaseParameterParser;
    std::string totalKey;
    void prepareParser() override;
    std::vector<std::string> keys() const override { return {totalKey}; }
    bool extractUnsettled(const KLVForecastStepValues&, std::vector<KLVForecastParameter>&, bool) const override;
};

// 1 precipitation and 4 snow, rates in mm/s turned into mm per step (× 3600 hourly, × 10800
// otherwise); number only.
class KlvForecastParameterParserPrate : public KLVForecastBaseParameterParser {
public:
    using KLVForecastBaseParameterParser::KLVForecastBaseParameterParser;
    std::string prateKey, snowPrateKey;
    void prepareParser() override;
    std::vector<std::string> keys() const override { return {prateKey, snowPrateKey}; }
    bool extractUnsettled(const KLVForecastStepValues&, std::vector<KLVForecastParameter>&, bool) const override;
};

// 7 top, 6 middle, 5 bottom snowfall, as the precipitation; number only.
class KlvForecastParameterParserSnowPrateByHeight : public KLVForecastBaseParameterParser {
public:
    using KLVForecastBaseParameterParser::KLVForecastBaseParameterParser;
    std::string topKey, middleKey, bottomKey;
    void prepareParser() override;
    std::vector<std::string> keys() const override { return {topKey, middleKey, bottomKey}; }
    bool extractUnsettled(const KLVForecastStepValues&, std::vector<KLVForecastParameter>&, bool) const override;
};

// The fixed list of parsers the reply parser runs over every time step, with their shared key
// table. Immutable once made; shareable between threads.
class KLVForecastParameterParserSet {
public:
    // Only-GFS: the 15 always-present parsers of model 1; otherwise all 82.
    explicit KLVForecastParameterParserSet(bool onlyGFS);

    const std::vector<KLVForecastParameterParserPtr>& parsers() const { return parsers_; }
    const KLVForecastKeyTable& keyTable() const { return table_; }
    // The slot of "timestamp".
    int timestampSlot() const { return timestampSlot_; }
    // The most records the parsers add to one step (one per key of each parser).
    std::size_t maxRecordsPerStep() const { return maxRecordsPerStep_; }

    // Runs every parser, in order.
    void extract(const KLVForecastStepValues& values, std::vector<KLVForecastParameter>& out, bool isEveryHour) const;
    // The same with the directions left unsettled.
    void extractUnsettled(const KLVForecastStepValues& values, std::vector<KLVForecastParameter>& out,
                          bool isEveryHour) const {
        for (const auto& parser : parsers_) parser->extractUnsettled(values, out, isEveryHour);
    }

private:
    std::vector<KLVForecastParameterParserPtr> parsers_;
    KLVForecastKeyTable table_;
    int timestampSlot_ = -1;
    std::size_t maxRecordsPerStep_ = 0;
};

}  // namespace kelvra
