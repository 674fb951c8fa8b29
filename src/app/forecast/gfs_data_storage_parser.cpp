#include "app/forecast/gfs_data_storage_parser.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include "app/categories/safe_values.h"
#include "platform/foundation/decimal.h"
#include "platform/foundation/json_value.h"
#include "platform/foundation/numeric.h"

namespace kelvra {
namespace {

// ---- Tolerant reads of one value (the rules of the safe conversions, on a value view)

std::int64_t int64Of(const KLVForecastValue& v) {
    switch (v.kind) {
        case KLVForecastValue::Kind::Number:
        case KLVForecastValue::Kind::Bool: return saturatingCast<std::int64_t>(v.number);
        case KLVForecastValue::Kind::String: return DecimalScanner(v.text).scanInt64().value_or(0);
        case KLVForecastValue::Kind::Other:
            // Reads 0; the conversion logs the warning.
            return v.convertOther ? saturatingCast<std::int64_t>(v.convertOther(v.node, false)) : 0;
        default: return 0;
    }
}

std::int32_t int32Of(const KLVForecastValue& v) {
    return saturatingCast<std::int32_t>(static_cast<double>(int64Of(v)));
}

// ---- Two views of a decoded reply with one set of operations, so that the reply's rules are
// written once: Nl over nlohmann::json, Sj over simdjson's DOM.

struct Nl {
    using Node = const nlohmann::json*;  // nullptr: missing

    static bool isObject(Node n) { return n && n->is_object(); }
    static bool isArray(Node n) { return n && n->is_array(); }
    static Node member(Node object, std::string_view key) {
        if (!isObject(object)) return nullptr;
        const auto it = object->find(key);
        return it == object->end() ? nullptr : &*it;
    }
    static KLVForecastValue value(Node n) { return n ? klvForecastValueOf(*n) : KLVForecastValue{}; }
    template <class F>
    static void forEachElement(Node array, F&& f) {
        if (!isArray(array)) return;
        for (const auto& element : *array) f(&element);
    }
    template <class F>
    static void forEachField(Node object, F&& f) {
        for (auto it = object->begin(); it != object->end(); ++it) f(std::string_view(it.key()), &it.value());
    }
    static std::size_t count(Node array) { return isArray(array) ? array->size() : 0; }
    static std::pair<Node, Node> firstTwo(Node array) {
        if (!isArray(array) || array->size() < 2) return {nullptr, nullptr};
        return {&(*array)[0], &(*array)[1]};
    }
    static const nlohmann::json& toJson(Node n, nlohmann::json&) { return *n; }
};

double convertSimdjson(const void* node, bool singlePrecision) {
    const auto& element = *static_cast<const simdjson::dom::element*>(node);
    const nlohmann::json value = nlohmann::json::parse(simdjson::minify(element), nullptr, false);
    return singlePrecision ? static_cast<double>(floatValueSafe(value)) : doubleValueSafe(value);
}

// Elements whose type was checked first.
simdjson::dom::object objectOf(const simdjson::dom::element& element) {
    simdjson::dom::object object;
    if (element.get(object) != simdjson::SUCCESS) return {};
    return object;
}
simdjson::dom::array arrayOf(const simdjson::dom::element& element) {
    simdjson::dom::array array;
    if (element.get(array) != simdjson::SUCCESS) return {};
    return array;
}

struct Sj {
    struct Node {
        simdjson::dom::element element;
        bool present = false;
        explicit operator bool() const { return present; }
    };

    static bool isObject(const Node& n) { return n.present && n.element.type() == simdjson::dom::element_type::OBJECT; }
    static bool isArray(const Node& n) { return n.present && n.element.type() == simdjson::dom::element_type::ARRAY; }
    static Node member(const Node& object, std::string_view key) {
        if (!isObject(object)) return {};
        simdjson::dom::element found;
        if (objectOf(object.element).at_key(key).get(found) != simdjson::SUCCESS) return {};
        return {found, true};
    }
    // Kept valid for Other values: the view points at the caller's Node.
    static KLVForecastValue value(const Node& n) {
        KLVForecastValue v;
        if (!n.present) return v;
        using T = simdjson::dom::element_type;
        switch (n.element.type()) {
            case T::DOUBLE:
                v.kind = KLVForecastValue::Kind::Number;
                v.number = n.element.get_double().value_unsafe();
                break;
            case T::INT64:
                v.kind = KLVForecastValue::Kind::Number;
                v.number = static_cast<double>(n.element.get_int64().value_unsafe());
                break;
            case T::UINT64:
                v.kind = KLVForecastValue::Kind::Number;
                v.number = static_cast<double>(n.element.get_uint64().value_unsafe());
                break;
            case T::STRING:
                v.kind = KLVForecastValue::Kind::String;
                v.text = n.element.get_string().value_unsafe();
                break;
            case T::BOOL:
                v.kind = KLVForecastValue::Kind::Bool;
                v.number = n.element.get_bool().value_unsafe() ? 1 : 0;
                break;
            case T::NULL_VALUE: v.kind = KLVForecastValue::Kind::Null; break;
            default:
                v.kind = KLVForecastValue::Kind::Other;
                v.node = &n.element;
                v.convertOther = convertSimdjson;
                break;
        }
        return v;
    }
    template <class F>
    static void forEachElement(const Node& array, F&& f) {
        if (!isArray(array)) return;
        for (simdjson::dom::element element : arrayOf(array.element)) f(Node{element, true});
    }
    template <class F>
    static void forEachField(const Node& object, F&& f) {
        for (simdjson::dom::key_value_pair field : objectOf(object.element)) {
            f(field.key, Node{field.value, true});
        }
    }
    static std::size_t count(const Node& array) { return isArray(array) ? arrayOf(array.element).size() : 0; }
    static std::pair<Node, Node> firstTwo(const Node& array) {
        if (!isArray(array)) return {};
        const simdjson::dom::array elements = arrayOf(array.element);
        auto it = elements.begin();
        if (it == elements.end()) return {};
        const Node first{*it, true};
        ++it;
        if (it == elements.end()) return {};
        return {first, Node{*it, true}};
    }
    static const nlohmann::json& toJson(const Node& n, nlohmann::json& storage) {
        storage = nlohmann::json::parse(simdjson::minify(n.element), nullptr, false);
        return storage;
    }
};

// Reads of a member: missing reads 0.
template <class A>
double doubleAt(const typename A::Node& object, std::string_view key) {
    const auto node = A::member(object, key);
    return A::value(node).doubleValue();
}
template <class A>
double singleAt(const typename A::Node& object, std::string_view key) {
    const auto node = A::member(object, key);
    return A::value(node).singleValue();
}

// ---- Reply rules

// Hourly when the first two steps (both objects) are less than 3601 s apart by their whole-second
// timestamps (the difference taken in 64 bits, so that it cannot overflow).
template <class A>
bool isEveryHour(const typename A::Node& forecast) {
    const auto [first, second] = A::firstTwo(forecast);
    if (!A::isObject(first) || !A::isObject(second)) return false;
    const auto t0 = A::member(first, "timestamp");
    const auto t1 = A::member(second, "timestamp");
    const std::int64_t difference =
        static_cast<std::int64_t>(int32Of(A::value(t1))) - static_cast<std::int64_t>(int32Of(A::value(t0)));
    return difference < 3601;
}

// Whether n bytes are the same; for the short keys of a step, without a call.
inline bool sameBytes(const char* a, const char* b, std::size_t n) {
    for (; n >= 8; a += 8, b += 8, n -= 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y) return false;
    }
    for (; n > 0; ++a, ++b, --n) {
        if (*a != *b) return false;
    }
    return true;
}

// The time steps of a reply, one at a time: each field's key gives its slot, then the step is
// added with the parsers that read one of its keys (the others add nothing to such a step).
class StepReader {
public:
    using Parsers = std::vector<const KLVForecastBaseParameterParser*>;

    explicit StepReader(const KLVForecastParameterParserSet& set)
        : set_(set), table_(set.keyTable()), present_(table_.size()) {}

    void beginStep() {
        place_ = 0;
        keysChanged_ = false;
    }
    // The slot of the step's next field (−1: a key no parser reads). The steps of a reply list
    // their keys in one order: the slot of the key at each place is remembered, so that a step
    // mostly compares keys instead of looking them up.
    int slotOfNextField(std::string_view key) {
        if (place_ == slotAt_.size()) {
            slotAt_.push_back(KeyAtPlace::of(key, table_));
            keysChanged_ = true;
        } else if (slotAt_[place_].key != key) {
            slotAt_[place_] = KeyAtPlace::of(key, table_);
            keysChanged_ = true;
        }
        return slotAt_[place_++].slot;
    }
    // The same from a key as it stands in the text (`raw`, after its opening quote; the buffer
    // ends at `end`) when it is the key at this place in the step before, which then has no
    // escapes: true with its key and slot, else false and nothing taken.
    bool slotOfNextRawKey(const char* raw, const char* end, std::string_view& key, int& slot) {
        if (place_ >= slotAt_.size()) return false;
        const KeyAtPlace& known = slotAt_[place_];
        const std::size_t n = known.key.size();
        if (!known.plain || static_cast<std::size_t>(end - raw) <= n || raw[n] != '"' || !sameBytes(raw, known.key.data(), n)) {
            return false;
        }
        key = known.key;
        slot = known.slot;
        ++place_;
        return true;
    }
    // The parsers of the step whose fields were just given, found again when its keys differ from
    // the step's before.
    const Parsers& readingParsers() {
        if (keysChanged_ || place_ != lastPlaces_) {
            std::fill(present_.begin(), present_.end(), false);
            for (std::size_t i = 0; i < place_; ++i) {
                if (slotAt_[i].slot >= 0) present_[static_cast<std::size_t>(slotAt_[i].slot)] = true;
            }
            reading_.clear();
            for (const auto& parser : set_.parsers()) {
                const auto& slots = parser->slots();
                if (std::any_of(slots.begin(), slots.end(), [&](int s) { return present_[static_cast<std::size_t>(s)]; })) {
                    reading_.push_back(parser.get());
                }
            }
            lastPlaces_ = place_;
        }
        return reading_;
    }
    // How many steps are still to come, as far as the caller can tell; it sizes the storage.
    void expectSteps(std::size_t steps) {
        expectedSteps_ = steps;
        steps_.reserve(steps_.size() + steps);
    }
    void addStep(const KLVForecastStepValues& values, const Parsers& reading, bool everyHour) {
        // The records are appended in place: the chunk has room for the most a step can add, so
        // it never moves, and the records of the steps before stay where their steps see them.
        std::vector<KLVForecastParameter>& records = chunkWithRoom();
        const std::size_t first = records.size();
        const double timestamp = values.at(set_.timestampSlot()).doubleValue();
        for (const KLVForecastBaseParameterParser* parser : reading) parser->extractUnsettled(values, records, everyHour);
        steps_.emplace_back(Date(timestamp), GFSDataItem::SharedRecords(std::span(records).subspan(first)));
        recordCount_ += records.size() - first;
        if (expectedSteps_ > 0) --expectedSteps_;
    }
    // The steps read, in order. They share one block of storage, which the last of them frees.
    std::vector<GFSDataItemPtr> takeItems() {
        if (steps_.empty()) return {};
        auto storage = std::make_shared<Storage>(Storage{std::move(chunks_), std::move(steps_)});
        std::vector<GFSDataItemPtr> items;
        items.reserve(storage->steps.size());
        for (const GFSDataItem& step : storage->steps) items.emplace_back(storage, &step);
        return items;
    }

private:
    // The records of a reply's steps in a few chunks, and the steps that view them.
    struct Storage {
        std::vector<std::vector<KLVForecastParameter>> chunks;
        std::vector<GFSDataItem> steps;
    };

    std::vector<KLVForecastParameter>& chunkWithRoom() {
        const std::size_t room = set_.maxRecordsPerStep();
        if (!chunks_.empty() && chunks_.back().capacity() - chunks_.back().size() >= room) return chunks_.back();
        // Sized by the steps still expected at the records per step seen so far; without an
        // expectation, as many steps as there are already.
        const std::size_t stepsSoFar = steps_.size();
        const std::size_t perStep = stepsSoFar == 0 ? room : (recordCount_ + stepsSoFar - 1) / stepsSoFar;
        const std::size_t steps = stepsSoFar == 0 ? 1 : expectedSteps_ > 0 ? expectedSteps_ : stepsSoFar;
        std::vector<KLVForecastParameter> chunk;
        chunk.reserve(steps * perStep + room);
        chunks_.push_back(std::move(chunk));
        return chunks_.back();
    }

    const KLVForecastParameterParserSet& set_;
    std::vector<std::vector<KLVForecastParameter>> chunks_;
    std::vector<GFSDataItem> steps_;
    std::size_t recordCount_ = 0;
    std::size_t expectedSteps_ = 0;
    struct KeyAtPlace {
        std::string key;
        int slot = -1;
        bool plain = false;  // without a backslash: the key as it stands in the text too

        static KeyAtPlace of(std::string_view key, const KLVForecastKeyTable& table) {
            return {std::string(key), table.find(key), key.find('\\') == std::string_view::npos};
        }
    };

    const KLVForecastKeyTable& table_;
    std::vector<KeyAtPlace> slotAt_;
    std::size_t place_ = 0;
    bool keysChanged_ = false;
    std::optional<std::size_t> lastPlaces_;
    std::vector<bool> present_;
    Parsers reading_;
};

// Every object of the array becomes a time step (elements that are not objects are left out).
template <class A>
std::vector<GFSDataItemPtr> parseSteps(const KLVForecastParameterParserSet& set, const typename A::Node& forecast,
                                       bool everyHour) {
    if (!A::isArray(forecast)) return {};
    StepReader reader(set);
    reader.expectSteps(A::count(forecast));
    KLVForecastStepValues values(set.keyTable().size());
    std::deque<typename A::Node> others;  // keeps the nodes of Other values alive during the step
    A::forEachElement(forecast, [&](const typename A::Node& element) {
        if (!A::isObject(element)) return;
        values.clear();
        others.clear();
        reader.beginStep();
        A::forEachField(element, [&](std::string_view key, const typename A::Node& node) {
            const int slot = reader.slotOfNextField(key);
            if (slot < 0) return;
            KLVForecastValue value = A::value(node);
            if (value.kind == KLVForecastValue::Kind::Other) {
                // Point the view at a node that lives until the step is done.
                others.push_back(node);
                value = A::value(others.back());
            }
            values.set(slot, value);
        });
        reader.addStep(values, reader.readingParsers(), everyHour);
    });
    return reader.takeItems();
}

template <class A>
void parseTides(const typename A::Node& tides, GFSDataStorageBuilder& builder) {
    if (!A::isObject(tides)) return;
    const double start = doubleAt<A>(tides, "start_ts");
    const double period = doubleAt<A>(tides, "period");
    const auto heights = A::member(tides, "heights");
    if (!(start > 0) || !(period > 0) || !A::isArray(heights)) return;
    double x = start;
    A::forEachElement(heights, [&](const typename A::Node& element) {
        const KLVForecastValue v = A::value(element);
        if (v.kind == KLVForecastValue::Kind::Number || v.kind == KLVForecastValue::Kind::String) {
            builder.addTidalValue(KLVTideValue::valueWithX(x, v.doubleValue()));
        }
        x += period;
    });
}

std::optional<Date> positiveDate(double seconds) {
    if (seconds > 0) return Date(seconds);
    return std::nullopt;
}

template <class A>
void parseSolunar(const typename A::Node& solunar, GFSDataStorageBuilder& builder) {
    if (!A::isObject(solunar)) return;
    A::forEachElement(A::member(solunar, "forecast"), [&](const typename A::Node& e) {
        if (!A::isObject(e)) return;
        builder.addSolunarDataItem(KLVGFSSolunarDataItem(Date(doubleAt<A>(e, "timestamp")), singleAt<A>(e, "activity")));
    });
    A::forEachElement(A::member(solunar, "sunData"), [&](const typename A::Node& e) {
        if (!A::isObject(e)) return;
        // A day the sun does not rise or set has no such time: not 1970.
        builder.addSunDataItem(
            KLVGFSSunDataItem(positiveDate(doubleAt<A>(e, "rise")), positiveDate(doubleAt<A>(e, "set"))));
    });
    A::forEachElement(A::member(solunar, "moonData"), [&](const typename A::Node& e) {
        if (!A::isObject(e)) return;
        const std::int64_t phaseName = int64Of(A::value(A::member(e, "phaseName")));
        builder.addMoonDataItem(KLVGFSMoonDataItem(positiveDate(doubleAt<A>(e, "rise")),
                                                   positiveDate(doubleAt<A>(e, "set")),
                                                   positiveDate(doubleAt<A>(e, "transit")),
                                                   singleAt<A>(e, "phase"), phaseName));
    });
}

template <class A>
void parseUpdateTimes(const typename A::Node& times, GFSDataStorageBuilder& builder) {
    if (!A::isObject(times)) return;
    static const std::pair<const char*, KLVForecastModelType> kKeys[] = {
        {"gfs27", KLVForecastModelTypeGFS27},       {"iconGlobal", KLVForecastModelTypeIconGlobal},
        {"openSkiron", KLVForecastModelTypeOpenSkiron}, {"ecmwf", KLVForecastModelTypeECMWF},
        {"ecmwf_rain", KLVForecastModelTypeECMWF4}, {"iconeuro", KLVForecastModelTypeIconEuro},
        {"nam", KLVForecastModelTypeNAM},           {"wwrf8", KLVForecastModelTypeWWRF8},
        {"arome", KLVForecastModelTypeArome},       {"ecmwf_ens", KLVForecastModelTypeECMWFEns},
    };
    for (const auto& [key, model] : kKeys) {
        builder.setUpdatedDate(positiveDate(doubleAt<A>(times, key)), model);
    }
}

template <class A>
std::vector<KLVForecastModelType> parseAvailableModels(const typename A::Node& list) {
    std::vector<KLVForecastModelType> models;
    if (!A::isArray(list)) return models;
    static constexpr KLVForecastModelType kKept[] = {
        KLVForecastModelTypeGFS27,   KLVForecastModelTypeECMWF,   KLVForecastModelTypeIconGlobal,
        KLVForecastModelTypeIconEuro, KLVForecastModelTypeNAM,    KLVForecastModelTypeOpenSkiron,
        KLVForecastModelTypeOpenWRF, KLVForecastModelTypeGFSPlus, KLVForecastModelTypeWWRF8,
        KLVForecastModelTypeArome,   KLVForecastModelTypeECMWFEns,
    };
    A::forEachElement(list, [&](const typename A::Node& element) {
        const KLVForecastValue v = A::value(element);
        if (v.kind != KLVForecastValue::Kind::String) return;
        const KLVForecastModelType model = KLVForecastModelFromBackendString(v.text);
        if (std::find(std::begin(kKept), std::end(kKept), model) != std::end(kKept)) models.push_back(model);
    });
    const auto has = [&](KLVForecastModelType m) { return std::find(models.begin(), models.end(), m) != models.end(); };
    if (!has(KLVForecastModelTypeGFSPlus) && has(KLVForecastModelTypeGFS27)) models.push_back(KLVForecastModelTypeGFSPlus);
    return models;
}

std::mutex& attributeParsersMutex() {
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<const KLVForecastSpotAttributeParsers>& attributeParsersSlot() {
    static std::shared_ptr<const KLVForecastSpotAttributeParsers> parsers;
    return parsers;
}
std::shared_ptr<const KLVForecastSpotAttributeParsers> attributeParsers() {
    std::lock_guard lock(attributeParsersMutex());
    return attributeParsersSlot();
}

// `steps`: the steps when they were read on another road (the reply's "forecast" is then not read).
template <class A>
GFSDataStoragePtr parseReply(const KLVForecastParameterParserSet& set, const typename A::Node& reply,
                             std::optional<std::vector<GFSDataItemPtr>> steps = std::nullopt) {
    GFSDataStorageBuilder builder;
    builder.forecastDate = Date(doubleAt<A>(reply, "forecastTimestamp"));

    if (steps) {
        builder.mGFSDataItems = std::move(*steps);
    } else {
        const auto forecast = A::member(reply, "forecast");
        const bool everyHour = isEveryHour<A>(forecast);
        builder.mGFSDataItems = parseSteps<A>(set, forecast, everyHour);
    }

    parseTides<A>(A::member(reply, "tides"), builder);
    if (const auto altitude = A::member(reply, "altitude")) builder.altitude = A::value(altitude).doubleValue();
    parseSolunar<A>(A::member(reply, "solunarData"), builder);

    const auto attributes = A::member(reply, "attributes");
    const auto snowReport = A::member(reply, "snow_report");
    if (A::isArray(attributes) || A::isObject(snowReport)) {
        if (const auto parsers = attributeParsers()) {
            nlohmann::json storage;
            if (A::isArray(attributes) && parsers->spotInfoFromBackedArray) {
                builder.spotInfo = parsers->spotInfoFromBackedArray(A::toJson(attributes, storage));
            }
            if (A::isObject(snowReport) && parsers->snowReportFromBackendWithDictionary) {
                builder.snowReport = parsers->snowReportFromBackendWithDictionary(A::toJson(snowReport, storage));
            }
        }
    }

    parseUpdateTimes<A>(A::member(reply, "modelsUpdateTime"), builder);
    builder.availableModels = parseAvailableModels<A>(A::member(reply, "available_models"));
    return builder.build();
}

// The deepest nesting the text road reads; a deeper text is left to the tree road, whose own bound
// decides it.
constexpr std::size_t kTextRoadDepth = 64;

// One simdjson parser per thread: its buffers are reused from reply to reply.
simdjson::dom::parser& threadParser() {
    thread_local simdjson::dom::parser parser;
    thread_local const bool bounded = parser.allocate(simdjson::SIMDJSON_PADDING, kTextRoadDepth) == simdjson::SUCCESS;
    (void)bounded;
    return parser;
}

// The text with the padding simdjson reads past its end, in a buffer of the thread's kept from
// reply to reply.
char* threadPaddedCopy(std::string_view text) {
    thread_local std::vector<char> padded;
    if (padded.size() < text.size() + simdjson::SIMDJSON_PADDING) padded.resize(text.size() + simdjson::SIMDJSON_PADDING);
    std::memcpy(padded.data(), text.data(), text.size());
    std::memset(padded.data() + text.size(), 0, simdjson::SIMDJSON_PADDING);
    return padded.data();
}

// ---- The one-pass road: the steps read straight from the text as it is scanned, the rest of the
// reply through the DOM view. It answers for well-formed replies of the usual shape only; for
// anything else (an error, a number it cannot read, a step field holding an array or an object, a
// forecast that is no array) it gives up, and the whole text takes the DOM road, which decides
// as before. Every value it passes over is checked, so that it never takes text the DOM road
// would refuse.

namespace od = simdjson::ondemand;

// A scalar value, checked, into `v`; false for an array, an object or a malformed value.
bool scalarOnDemand(od::value value, KLVForecastValue& v) {
    v = KLVForecastValue{};
    // Most values are numbers: read as a double straight away (a value of another type is left
    // unread). An integer gives the double its conversion gives (both round to the nearest),
    // except that "-0" is the integer 0. The value keeps where its token starts, so the token can
    // be looked at after the read.
    const simdjson::error_code read = value.get_double().get(v.number);
    if (read == simdjson::SUCCESS) {
        if (v.number == 0 && std::signbit(v.number)) {
            const std::string_view token = value.raw_json_token();
            if (token.find_first_of(".eE") >= token.find_first_of(",}] \t\r\n")) v.number = 0;
        }
        v.kind = KLVForecastValue::Kind::Number;
        return true;
    }
    if (read != simdjson::INCORRECT_TYPE) return false;
    v.number = 0;
    od::json_type type;
    if (value.type().get(type) != simdjson::SUCCESS) return false;
    switch (type) {
        case od::json_type::number: return false;
        case od::json_type::string:
            if (value.get_string().get(v.text) != simdjson::SUCCESS) return false;
            v.kind = KLVForecastValue::Kind::String;
            return true;
        case od::json_type::boolean: {
            bool b = false;
            if (value.get_bool().get(b) != simdjson::SUCCESS) return false;
            v.kind = KLVForecastValue::Kind::Bool;
            v.number = b ? 1 : 0;
            return true;
        }
        case od::json_type::null: {
            bool null = false;
            if (value.is_null().get(null) != simdjson::SUCCESS || !null) return false;
            v.kind = KLVForecastValue::Kind::Null;
            return true;
        }
        default: return false;
    }
}

// The steps of the reply's forecast array, with the hourly flag of its first two elements as
// isEveryHour reads it: the first step is held until the second element is seen.
std::optional<std::vector<GFSDataItemPtr>> stepsOnDemand(const KLVForecastParameterParserSet& set, od::array forecast,
                                                         const char* end) {
    StepReader reader(set);
    const std::size_t slots = set.keyTable().size();
    KLVForecastStepValues values(slots);
    KLVForecastStepValues firstValues(slots);
    StepReader::Parsers firstReading;
    bool firstHeld = false;
    KLVForecastValue firstTimestamp;
    bool everyHour = false;
    std::size_t index = 0;
    const char* firstStart = nullptr;
    for (auto element : forecast) {
        od::value value;
        if (element.get(value) != simdjson::SUCCESS) return std::nullopt;
        od::json_type type;
        if (value.type().get(type) != simdjson::SUCCESS) return std::nullopt;
        const std::size_t at = index++;
        if (at < 2) {
            // The steps still to come, told from the length of the first: the forecast is most of
            // the text after it.
            const char* start = value.raw_json_token().data();
            if (at == 0) firstStart = start;
            const auto firstLength = static_cast<std::size_t>(start - firstStart);
            if (at == 1 && firstLength > 0) {
                reader.expectSteps(static_cast<std::size_t>(end - simdjson::SIMDJSON_PADDING - start) / firstLength + 2);
            }
        }
        if (type != od::json_type::object) {
            KLVForecastValue scalar;
            if (!scalarOnDemand(value, scalar)) return std::nullopt;
            if (at == 1 && firstHeld) {
                reader.addStep(firstValues, firstReading, false);
                firstHeld = false;
            }
            continue;
        }
        od::object step;
        if (value.get_object().get(step) != simdjson::SUCCESS) return std::nullopt;
        KLVForecastStepValues& target = at == 0 ? firstValues : values;
        target.clear();
        reader.beginStep();
        KLVForecastValue timestamp;  // the first "timestamp" of the step, as a member lookup finds it
        bool timestampSeen = false;
        for (auto result : step) {
            od::field field;
            if (std::move(result).get(field) != simdjson::SUCCESS) return std::nullopt;
            std::string_view key;
            int slot = -1;
            if (!reader.slotOfNextRawKey(reinterpret_cast<const char*>(field.key().raw()), end, key, slot)) {
                if (field.unescaped_key().get(key) != simdjson::SUCCESS) return std::nullopt;
                slot = reader.slotOfNextField(key);
            }
            KLVForecastValue unread;
            KLVForecastValue& v = slot >= 0 ? target.assign(slot) : unread;
            if (!scalarOnDemand(field.value(), v)) return std::nullopt;
            if (at < 2 && !timestampSeen && key == "timestamp") {
                timestamp = v;
                timestampSeen = true;
            }
        }
        if (at == 0) {
            firstReading = reader.readingParsers();
            firstTimestamp = timestamp;
            firstHeld = true;
            continue;
        }
        if (at == 1) {
            everyHour = firstHeld && static_cast<std::int64_t>(int32Of(timestamp)) -
                                             static_cast<std::int64_t>(int32Of(firstTimestamp)) < 3601;
            if (firstHeld) reader.addStep(firstValues, firstReading, everyHour);
            firstHeld = false;
        }
        reader.addStep(values, reader.readingParsers(), everyHour);
    }
    if (firstHeld) reader.addStep(firstValues, firstReading, false);
    return reader.takeItems();
}

// A key that can be written back between quotes as it stands.
bool plainKey(std::string_view key) {
    return std::none_of(key.begin(), key.end(),
                        [](char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; });
}

// The reply in one pass over `padded` (the text and simdjson's padding after it); none when this
// road gives up.
std::optional<GFSDataStoragePtr> parseReplyOnDemand(const KLVForecastParameterParserSet& set, const char* padded,
                                                    std::size_t size) {
    thread_local od::parser parser;
    od::document document;
    if (parser.iterate(padded, size, size + simdjson::SIMDJSON_PADDING).get(document) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    od::object root;
    if (document.get_object().get(root) != simdjson::SUCCESS) return std::nullopt;
    // The fields other than the forecast, written again as an object of their own, for the DOM view.
    thread_local std::string rest;
    rest.assign("{");
    std::optional<std::vector<GFSDataItemPtr>> steps;
    for (auto field : root) {
        std::string_view key;
        od::value value;
        od::json_type type;
        if (field.unescaped_key().get(key) != simdjson::SUCCESS || field.value().get(value) != simdjson::SUCCESS ||
            value.type().get(type) != simdjson::SUCCESS) {
            return std::nullopt;
        }
        if (!steps && key == "forecast") {
            od::array forecast;
            if (type != od::json_type::array || value.get_array().get(forecast) != simdjson::SUCCESS) return std::nullopt;
            steps = stepsOnDemand(set, forecast, padded + size + simdjson::SIMDJSON_PADDING);
            if (!steps) return std::nullopt;
            continue;
        }
        if (!plainKey(key)) return std::nullopt;
        std::string_view raw;
        if (type == od::json_type::object) {
            od::object object;
            if (value.get_object().get(object) != simdjson::SUCCESS || object.raw_json().get(raw) != simdjson::SUCCESS) {
                return std::nullopt;
            }
        } else if (type == od::json_type::array) {
            od::array array;
            if (value.get_array().get(array) != simdjson::SUCCESS || array.raw_json().get(raw) != simdjson::SUCCESS) {
                return std::nullopt;
            }
        } else {
            raw = value.raw_json_token();
        }
        if (rest.size() > 1) rest += ',';
        rest += '"';
        rest += key;
        rest += "\":";
        rest += raw;
    }
    // Nothing may follow the reply object.
    if (!steps || document.current_location().error() != simdjson::OUT_OF_BOUNDS) return std::nullopt;
    rest += '}';
    rest.reserve(rest.size() + simdjson::SIMDJSON_PADDING);  // read in place, not copied
    simdjson::dom::element others;
    if (threadParser().parse(rest).get(others) != simdjson::SUCCESS) return std::nullopt;
    return parseReply<Sj>(set, Sj::Node{others, true}, std::move(steps));
}

}  // namespace

void setForecastSpotAttributeParsers(KLVForecastSpotAttributeParsers parsers) {
    auto shared = std::make_shared<const KLVForecastSpotAttributeParsers>(std::move(parsers));
    std::lock_guard lock(attributeParsersMutex());
    attributeParsersSlot() = std::move(shared);
}

const KLVForecastParameterParserSet& GFSDataStorageParser::parserSet() {
    std::call_once(setOnce_, [this] {
        set_ = std::make_unique<const KLVForecastParameterParserSet>(parseOnlyGFS_.load());
        setReady_.store(true, std::memory_order_release);
    });
    return *set_;
}

std::vector<KLVForecastParameterParserPtr> GFSDataStorageParser::parameterParsers() const {
    if (!setReady_.load(std::memory_order_acquire)) return {};
    return set_->parsers();
}

GFSDataStoragePtr GFSDataStorageParser::gfsStorageFromDictionary(const nlohmann::json& reply) {
    if (!reply.is_object()) return nullptr;
    return parseReply<Nl>(parserSet(), &reply);
}

GFSDataStoragePtr GFSDataStorageParser::gfsStorageFromJsonText(std::string_view text) {
    // Past the bounds of every document read from outside: refused, as the tree road refuses it.
    if (text.size() > kMaxJsonBytes) return nullptr;
    return fromPaddedText(threadPaddedCopy(text), text);
}

std::string GFSDataStorageParser::paddedJsonText(std::string_view text) {
    std::string padded;
    padded.reserve(text.size() + simdjson::SIMDJSON_PADDING);
    padded.assign(text);
    return padded;
}

GFSDataStoragePtr GFSDataStorageParser::gfsStorageFromPaddedJsonText(const std::string& text) {
    if (text.capacity() - text.size() < simdjson::SIMDJSON_PADDING) return gfsStorageFromJsonText(text);
    if (text.size() > kMaxJsonBytes) return nullptr;
    return fromPaddedText(text.data(), text);
}

GFSDataStoragePtr GFSDataStorageParser::fromPaddedText(const char* padded, std::string_view text) {
    const KLVForecastParameterParserSet& set = parserSet();
    if (auto series = parseReplyOnDemand(set, padded, text.size())) return std::move(*series);
    simdjson::dom::element root;
    const simdjson::error_code error = threadParser().parse(padded, text.size(), false).get(root);
    if (error == simdjson::NUMBER_ERROR || error == simdjson::NUMBER_OUT_OF_RANGE) {
        // Valid JSON with numbers beyond what simdjson reads (integers past 64 bits, 1e400):
        // the slow road reads them as the rest of the program does.
        const auto reply = parseJson(text);
        if (!reply) return nullptr;
        return gfsStorageFromDictionary(*reply);
    }
    if (error != simdjson::SUCCESS) return nullptr;
    const Sj::Node node{root, true};
    if (!Sj::isObject(node)) return nullptr;
    return parseReply<Sj>(set, node);
}

GFSDataStoragePtr GFSDataStorageParser::gfsStorageFromForecastArray(const nlohmann::json& forecast) {
    if (!forecast.is_array()) return nullptr;
    const bool everyHour = isEveryHour<Nl>(&forecast);
    return std::make_shared<const GFSDataStorage>(std::nullopt, parseSteps<Nl>(parserSet(), &forecast, everyHour));
}

GFSDataStoragePtr GFSDataStorageParser::gfsStorageFromForecastArrayText(std::string_view text) {
    if (text.size() > kMaxJsonBytes) return nullptr;
    const KLVForecastParameterParserSet& set = parserSet();
    simdjson::dom::element root;
    const simdjson::error_code error = threadParser().parse(threadPaddedCopy(text), text.size(), false).get(root);
    if (error == simdjson::NUMBER_ERROR || error == simdjson::NUMBER_OUT_OF_RANGE) {
        // Numbers past what simdjson reads: the tree road reads them as the rest of the program does.
        const auto forecast = parseJson(text);
        return forecast ? gfsStorageFromForecastArray(*forecast) : nullptr;
    }
    if (error != simdjson::SUCCESS) return nullptr;
    const Sj::Node node{root, true};
    if (!Sj::isArray(node)) return nullptr;
    return std::make_shared<const GFSDataStorage>(std::nullopt, parseSteps<Sj>(set, node, isEveryHour<Sj>(node)));
}

GFSDataStorageParser& GFSDataStorageParser::shared() {
    static GFSDataStorageParser parser;
    return parser;
}

GFSDataStoragePtr GFSDataStorage::gfsStorageWithDict(const nlohmann::json& reply) {
    if (reply.is_null()) return nullptr;
    return GFSDataStorageParser::shared().gfsStorageFromDictionary(reply);
}

GFSDataStoragePtr gfsStorageWithJsonText(std::string_view text) {
    return GFSDataStorageParser::shared().gfsStorageFromJsonText(text);
}

}  // namespace kelvra
