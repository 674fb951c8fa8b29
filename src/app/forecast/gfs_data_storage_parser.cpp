#include "app/forecast/gfs_data_storage_parser.h"

#include "app/categories/safe_values.h"
#include "platform/foundation/json_value.h"
#include "platform/foundation/decimal.h"
#include "platform/foundation/numeric.h"

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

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

// Every object of the array becomes a time step (elements that are not objects are left out).
template <class A>
std::vector<GFSDataItemPtr> parseSteps(const KLVForecastParameterParserSet& set, const typename A::Node& forecast,
                                       bool everyHour) {
    std::vector<GFSDataItemPtr> items;
    if (!A::isArray(forecast)) return items;
    const KLVForecastKeyTable& table = set.keyTable();
    KLVForecastStepValues values(table.size());
    std::deque<typename A::Node> others;  // keeps the nodes of Other values alive during the step
    std::size_t lastCount = 32;
    // The steps of a reply list their keys in one order: the slot of the key at each place is
    // remembered, so that a step mostly compares keys instead of looking them up.
    std::vector<std::pair<std::string, int>> slotAt;
    // The parsers that read a key of the steps' keys (the others add nothing to such a step),
    // found again when a step's keys differ from the step's before.
    std::vector<const KLVForecastBaseParameterParser*> reading;
    std::vector<bool> present(table.size());
    std::optional<std::size_t> lastPlaces;
    A::forEachElement(forecast, [&](const typename A::Node& element) {
        if (!A::isObject(element)) return;
        values.clear();
        others.clear();
        std::size_t place = 0;
        bool keysChanged = false;
        A::forEachField(element, [&](std::string_view key, const typename A::Node& node) {
            if (place == slotAt.size()) {
                slotAt.emplace_back(std::string(key), table.find(key));
                keysChanged = true;
            } else if (slotAt[place].first != key) {
                slotAt[place] = {std::string(key), table.find(key)};
                keysChanged = true;
            }
            const int slot = slotAt[place++].second;
            if (slot < 0) return;
            KLVForecastValue value = A::value(node);
            if (value.kind == KLVForecastValue::Kind::Other) {
                // Point the view at a node that lives until the step is done.
                others.push_back(node);
                value = A::value(others.back());
            }
            values.set(slot, value);
        });
        if (keysChanged || place != lastPlaces) {
            std::fill(present.begin(), present.end(), false);
            for (std::size_t i = 0; i < place; ++i) {
                if (slotAt[i].second >= 0) present[static_cast<std::size_t>(slotAt[i].second)] = true;
            }
            reading.clear();
            for (const auto& parser : set.parsers()) {
                const auto& slots = parser->slots();
                if (std::any_of(slots.begin(), slots.end(), [&](int s) { return present[static_cast<std::size_t>(s)]; })) {
                    reading.push_back(parser.get());
                }
            }
            lastPlaces = place;
        }
        std::vector<KLVForecastParameter> parameters;
        parameters.reserve(lastCount);
        const double timestamp = values.at(set.timestampSlot()).doubleValue();
        for (const KLVForecastBaseParameterParser* parser : reading) parser->extract(values, parameters, everyHour);
        lastCount = std::max<std::size_t>(parameters.size(), 1);
        items.push_back(std::make_shared<const GFSDataItem>(Date(timestamp), std::move(parameters)));
    });
    return items;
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

template <class A>
GFSDataStoragePtr parseReply(const KLVForecastParameterParserSet& set, const typename A::Node& reply) {
    GFSDataStorageBuilder builder;
    builder.forecastDate = Date(doubleAt<A>(reply, "forecastTimestamp"));

    const auto forecast = A::member(reply, "forecast");
    const bool everyHour = isEveryHour<A>(forecast);
    builder.mGFSDataItems = parseSteps<A>(set, forecast, everyHour);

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

// One simdjson parser per thread: its buffers are reused from reply to reply.
simdjson::dom::parser& threadParser() {
    thread_local simdjson::dom::parser parser;
    return parser;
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
    const KLVForecastParameterParserSet& set = parserSet();
    // The bytes with the padding simdjson reads past their end, in a buffer of the thread's kept
    // from reply to reply.
    thread_local std::vector<char> padded;
    if (padded.size() < text.size() + simdjson::SIMDJSON_PADDING) padded.resize(text.size() + simdjson::SIMDJSON_PADDING);
    std::memcpy(padded.data(), text.data(), text.size());
    std::memset(padded.data() + text.size(), 0, simdjson::SIMDJSON_PADDING);
    simdjson::dom::element root;
    const simdjson::error_code error = threadParser().parse(padded.data(), text.size(), false).get(root);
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
