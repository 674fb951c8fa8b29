/*
 * Turns the loosely typed fields of one forecast time step into typed parameter records. Parsers
 * first make their full keys, then bind them to slots of a key table; a step's fields are filed
 * into those slots as views, and each parser reads its slots by position and appends records. Keys
 * must be made before binding, and binding must come before extraction. Wind and current
 * directions are first appended as a packed (u, v) pair and become bearings in a separate pass,
 * which must reach each such record exactly once. The parser set fixes which models and quantities
 * are read, and the order of the records.
 */
#include "app/forecast/parameter_parsers.h"

#include "app/categories/safe_values.h"
#include "app/forecast/units.h"
#include "platform/foundation/decimal.h"

#include <nlohmann/json.hpp>

#include <array>
#include <bit>
#include <cstring>

namespace kelvra {
namespace {

// The callback klvForecastValueOf stores for objects and arrays. The node arrives as a void
// pointer, so it must really point at an nlohmann::json; nothing here can check that.
double convertNlohmann(const void* node, bool singlePrecision) {
    const auto& value = *static_cast<const nlohmann::json*>(node);
    return singlePrecision ? static_cast<double>(floatValueSafe(value)) : doubleValueSafe(value);
}

// The bearing of the vector (u, v) in [0, 360): the angle the flow comes from, turned round.
double bearingOf(double u, double v) {
    // The half turn can push the angle past a full circle, so it is wrapped back: an angle of 270
    // becomes 450 and then 90. A NaN fails both loop tests and comes out as NaN.
    double direction = ZTMUnit::angleFromUGRD(u, v) + 180;
    while (direction >= 360) direction -= 360;
    while (direction < 0) direction += 360;
    return direction;
}

// An unsettled direction: the pair, read in single precision, in the value's bits.
double unsettledPair(double u, double v) {
    // Two 4-byte floats fill one 8-byte double exactly, so the pair needs no extra field in the
    // record. Read as a number, the result means nothing until settleDirections has unpacked it.
    return std::bit_cast<double>(std::array<float, 2>{static_cast<float>(u), static_cast<float>(v)});
}

}  // namespace

// Rewrites the values in place and keeps no mark of having done so. A second pass over the same
// record would take the bits of a finished bearing for a (u, v) pair and give a wrong angle.
void settleDirections(std::span<KLVForecastParameter> records) {
    for (KLVForecastParameter& record : records) {
        const KLVForecastParameterType type = record.parameterType_;
        // The record type alone tells a packed pair from a plain number, so other records, swell
        // direction among them, pass through unchanged.
        if (type != KLVForecastParameterTypeWindDirection && type != KLVForecastParameterTypeCurrentDirection) continue;
        // The inverse of unsettledPair: element 0 is u and element 1 is v, in the order they were
        // packed.
        const auto [uf, vf] = std::bit_cast<std::array<float, 2>>(record.value_);
        const double u = uf;
        const double v = vf;
        // The two types follow different conventions: a current's angle goes through
        // directionToFromDirectionFrom, while a wind's gets the half turn and wrap of bearingOf.
        record.value_ = type == KLVForecastParameterTypeCurrentDirection
                            ? ZTMUnit::directionToFromDirectionFrom(ZTMUnit::angleFromUGRD(u, v))
                            : bearingOf(u, v);
    }
}

// ---- KLVForecastValue

double KLVForecastValue::singleValue() const {
    // Every reading is narrowed to float and widened again, so a JSON 0.1 comes out as about
    // 0.10000000149. Comparing it with a double-mode reading of the same field can therefore fail.
    switch (kind) {
        case Kind::Number:
        case Kind::Bool: return static_cast<double>(static_cast<float>(number));
        // Text is parsed as a double first and only then narrowed, the same path a JSON number
        // takes.
        case Kind::String: return static_cast<double>(static_cast<float>(kelvra::doubleValue(text)));
        // A view marked Other without a converter reads 0 instead of calling through a null
        // pointer.
        case Kind::Other: return convertOther ? convertOther(node, true) : 0;
        case Kind::Missing:
        case Kind::Null: break;
    }
    return 0;
}

// Like singleValue but without the narrowing, so a JSON number comes back with all its digits.
// Missing and Null both give 0 here; callers that must tell them apart ask isPresent first.
double KLVForecastValue::doubleValue() const {
    switch (kind) {
        case Kind::Number:
        case Kind::Bool: return number;
        case Kind::String: return kelvra::doubleValue(text);
        case Kind::Other: return convertOther ? convertOther(node, false) : 0;
        case Kind::Missing:
        case Kind::Null: break;
    }
    return 0;
}

// Sorts the JSON type into a Kind and copies only numbers and booleans. Text and nested values
// stay in the reply and are merely pointed to.
KLVForecastValue klvForecastValueOf(const nlohmann::json& value) {
    KLVForecastValue v;
    switch (value.type()) {
        case nlohmann::json::value_t::null: v.kind = KLVForecastValue::Kind::Null; break;
        case nlohmann::json::value_t::boolean:
            v.kind = KLVForecastValue::Kind::Bool;
            v.number = value.get<bool>() ? 1 : 0;
            break;
        case nlohmann::json::value_t::number_integer:
            v.kind = KLVForecastValue::Kind::Number;
            // Integers beyond 2^53 lose their last digits in a double: 9007199254740993 becomes
            // 9007199254740992.
            v.number = static_cast<double>(value.get<std::int64_t>());
            break;
        // nlohmann keeps non-negative integers it parses as unsigned, so this is the usual case
        // for whole numbers. Reading them as uint64 keeps values above the int64 range positive.
        case nlohmann::json::value_t::number_unsigned:
            v.kind = KLVForecastValue::Kind::Number;
            v.number = static_cast<double>(value.get<std::uint64_t>());
            break;
        case nlohmann::json::value_t::number_float:
            v.kind = KLVForecastValue::Kind::Number;
            v.number = value.get<double>();
            break;
        case nlohmann::json::value_t::string:
            v.kind = KLVForecastValue::Kind::String;
            // get_ref yields the string inside the JSON value, so the view does not refer to a
            // temporary copy.
            v.text = value.get_ref<const std::string&>();
            break;
        // Objects and arrays land here, along with nlohmann's binary and discarded kinds.
        // Conversion is put off until a parser actually reads the field.
        default:
            v.kind = KLVForecastValue::Kind::Other;
            v.node = &value;
            v.convertOther = convertNlohmann;
            break;
    }
    return v;
}

// ---- KLVForecastKeyTable

KLVForecastKeyTable::KLVForecastKeyTable() { rehash(64); }

// Gives the bucket where probing for a key starts. Keys longer than 16 bytes have middle bytes
// that are not hashed; a clash costs only extra probes, since find compares the whole key.
std::size_t KLVForecastKeyTable::bucketOf(std::string_view key) const {
    // The first and the last eight bytes and the length: keys of one quantity differ at the start,
    // keys of one model at the end.
    std::uint64_t head = 0, tail = 0;
    const std::size_t n = key.size();
    // For lengths 8 to 15 the two words overlap, and at exactly 8, as in "UGRD_NAM", they are
    // equal. The rotation and multiplication of the tail keep them from cancelling in the XOR.
    if (n >= 8) {
        std::memcpy(&head, key.data(), 8);
        std::memcpy(&tail, key.data() + n - 8, 8);
    } else if (n > 0) {
        // A short key fills only the low-addressed bytes of head and the rest stay zero; mixing in
        // the length separates keys that would otherwise look alike. An empty key copies nothing.
        std::memcpy(&head, key.data(), n);
    }
    // The last multiplication carries differences up into the high bits, which are the ones the
    // shift below keeps.
    const std::uint64_t h = (head ^ std::rotl(tail * 0x9E3779B97F4A7C15ull, 29) ^ n) * 0xBF58476D1CE4E5B9ull;
    return static_cast<std::size_t>(h >> shift_);
}

// Rebuilds only the buckets. Slots are positions in keys_, which does not change here, so slots
// already handed to parsers stay valid. The bucket count must be a power of two above 1 and larger
// than the number of keys, or the probing would not end.
void KLVForecastKeyTable::rehash(std::size_t bucketCount) {
    buckets_.assign(bucketCount, -1);
    // Leaves as many top hash bits as the index needs: 64 buckets give a shift of 58, so 6 bits
    // and an index from 0 to 63.
    shift_ = 64 - std::countr_zero(bucketCount);
    for (std::size_t slot = 0; slot < keys_.size(); ++slot) {
        // The keys are known to be distinct, so the first empty bucket will do and no comparison
        // is needed.
        std::size_t i = bucketOf(keys_[slot]);
        while (buckets_[i] >= 0) i = (i + 1) & (buckets_.size() - 1);
        buckets_[i] = static_cast<int>(slot);
    }
}

int KLVForecastKeyTable::slotForKey(std::string_view key) {
    // A key shared by several parsers keeps a single slot, and asking again for a known key
    // changes nothing.
    if (const int slot = find(key); slot >= 0) return slot;
    // The new key's slot is its position in keys_, so slots run from 0 without gaps and can index
    // the arrays of KLVForecastStepValues directly.
    keys_.emplace_back(key);
    // At most a quarter full, so that a miss (most fields of a step in a small set) ends soon.
    if (keys_.size() * 4 > buckets_.size()) {
        // The new key is already in keys_, so the rebuild places it too. With 64 buckets, the 16th
        // key still fits (16 * 4 = 64) and the 17th doubles the table to 128.
        rehash(buckets_.size() * 2);
    } else {
        std::size_t i = bucketOf(key);
        while (buckets_[i] >= 0) i = (i + 1) & (buckets_.size() - 1);
        buckets_[i] = static_cast<int>(keys_.size() - 1);
    }
    return static_cast<int>(keys_.size() - 1);
}

// ---- KLVForecastStepValues

void KLVForecastStepValues::fill(const nlohmann::json& item, const KLVForecastKeyTable& table) {
    // Nothing is cleared here, so values filed since the last clear() stay present. A reused
    // object needs clear() before each new step, or fields of the previous step would show
    // through.
    if (!item.is_object()) return;
    for (auto it = item.begin(); it != item.end(); ++it) {
        const int slot = table.find(it.key());
        // The filed view points into item, so the values may be read only while item is alive and
        // unchanged.
        if (slot >= 0) set(slot, klvForecastValueOf(it.value()));
    }
}

// ---- KLVForecastBaseParameterParser

std::string KLVForecastBaseParameterParser::keyForParam(std::string_view baseKey) const {
    std::string key(baseKey);
    if (!postfix_.empty()) {
        key += '_';
        key += postfix_;
    }
    return key;
}

// Keeps slots_ parallel to keys(): the index an extractor passes to valueAt is the key's position
// in that list. Reordering a parser's keys() without changing its extractor would make it read the
// wrong quantities.
void KLVForecastBaseParameterParser::bindKeys(KLVForecastKeyTable& table) {
    // Binding again replaces the old slots instead of appending to them, which would break the
    // match with keys().
    slots_.clear();
    for (const std::string& key : keys()) slots_.push_back(table.slotForKey(key));
}

bool KLVForecastBaseParameterParser::extractParametersFromBackendObject(const nlohmann::json& item,
                                                                        std::vector<KLVForecastParameter>& out,
                                                                        bool isEveryHour) {
    // A parser used on its own has no slots yet, so its first call binds it to a private table.
    // call_once lets concurrent first calls wait for one binding.
    std::call_once(ownTableOnce_, [this] {
        if (!slots_.empty()) return;  // already bound to a set's table
        ownTable_ = std::make_unique<KLVForecastKeyTable>();
        bindKeys(*ownTable_);
    });
    const std::vector<std::string> keyList = keys();
    int maxSlot = 0;
    // A parser bound to a set may hold high slots although it has few keys. The array must reach
    // the highest one: slots 3 and 7 need 8 entries.
    for (const int slot : slots_) maxSlot = std::max(maxSlot, slot);
    KLVForecastStepValues values(static_cast<std::size_t>(maxSlot) + 1);
    if (item.is_object()) {
        for (std::size_t i = 0; i < keyList.size(); ++i) {
            // Looks up only this parser's own keys instead of walking all the fields. Absent keys
            // stay missing, and an item that is not an object leaves everything missing, so no
            // records are added.
            const auto it = item.find(keyList[i]);
            if (it != item.end()) values.set(slots_[i], klvForecastValueOf(*it));
        }
    }
    return extract(values, out, isEveryHour);
}

bool KLVForecastBaseParameterParser::extract(const KLVForecastStepValues& values,
                                             std::vector<KLVForecastParameter>& out, bool isEveryHour) const {
    // Remembers where this call's records begin. Directions already in out may be settled, and
    // settling them again would corrupt them.
    const std::size_t first = out.size();
    const bool added = extractUnsettled(values, out, isEveryHour);
    settleDirections(std::span(out).subspan(first));
    return added;
}

// ---- Concrete parsers

namespace {

// One record of a key read in single or double precision, when the key is present. The record
// helpers run for every value of a reply: what they call is compiled into them.
[[gnu::flatten]]
bool addSingle(const KLVForecastValue& value, KLVForecastModelType model, KLVForecastParameterType type,
               std::vector<KLVForecastParameter>& out) {
    // Presence is the only test, so a null field still produces a record, with value 0.
    if (!value.isPresent()) return false;
    out.emplace_back(model, type, value.singleValue());
    return true;
}

// The counterpart of addSingle for quantities kept in full double precision.
[[gnu::flatten]]
bool addDouble(const KLVForecastValue& value, KLVForecastModelType model, KLVForecastParameterType type,
               std::vector<KLVForecastParameter>& out) {
    if (!value.isPresent()) return false;
    out.emplace_back(model, type, value.doubleValue());
    return true;
}

// Stricter than the other helpers: a null, a boolean or numeric text adds no record, so an unknown
// rate does not turn into a dry step.
[[gnu::flatten]]
bool addRate(const KLVForecastValue& value, KLVForecastModelType model, KLVForecastParameterType type,
             bool isEveryHour, std::vector<KLVForecastParameter>& out) {
    double rate = 0;
    if (!value.numberOnly(rate)) return false;
    // The rate is multiplied by the seconds the step covers, one hour or three. A rate of 0.0005
    // gives 1.8 for an hourly step and 5.4 for a three-hour one.
    out.emplace_back(model, type, rate * (isEveryHour ? 3600.0 : 10800.0));
    return true;
}

// Speed (single-precision squares) and the unsettled bearing of a (u, v) pair.
[[gnu::flatten]]
bool addVector(const KLVForecastValue& uValue, const KLVForecastValue& vValue, KLVForecastModelType model,
               KLVForecastParameterType speedType, KLVForecastParameterType directionType,
               std::vector<KLVForecastParameter>& out) {
    if (!uValue.isPresent() || !vValue.isPresent()) return false;
    // Both parts are read in single precision, so packing them into floats below loses nothing and
    // the later bearing rests on the same numbers as the speed.
    const double u = uValue.singleValue();
    const double v = vValue.singleValue();
    out.emplace_back(model, speedType, ZTMUnit::windSpeedFromUGRD(u, v));
    // The speed above is final at once; only this record waits for settleDirections.
    out.emplace_back(model, directionType, unsettledPair(u, v));
    return true;
}

}  // namespace

// keys() returns these strings, so this must run before bindKeys; otherwise empty keys would be
// bound. parserWithModel sees to that order.
void KLVForecastWindSpeedParameterParser::prepareParser() {
    ugrd = keyForParam("UGRD");
    vgrd = keyForParam("VGRD");
}
bool KLVForecastWindSpeedParameterParser::extractUnsettled(const KLVForecastStepValues& values,
                                                  std::vector<KLVForecastParameter>& out, bool) const {
    // Position 0 is ugrd and 1 is vgrd, as listed by keys(). With either one missing, neither
    // speed nor direction is added.
    return addVector(valueAt(values, 0), valueAt(values, 1), model(), KLVForecastParameterTypeWindSpeed,
                     KLVForecastParameterTypeWindDirection, out);
}

void KLVForecastWindGustParameterParser::prepareParser() { gust = keyForParam("GUST"); }
bool KLVForecastWindGustParameterParser::extractUnsettled(const KLVForecastStepValues& values,
                                                 std::vector<KLVForecastParameter>& out, bool) const {
    return addSingle(valueAt(values, 0), model(), KLVForecastParameterTypeWindGust, out);
}

void KLVForecastAirTempParameterParser::prepareParser() {
    tempKey1 = keyForParam("TEMP");
    tempKey2 = keyForParam("TMP");
}
bool KLVForecastAirTempParameterParser::extractUnsettled(const KLVForecastStepValues& values,
                                                std::vector<KLVForecastParameter>& out, bool) const {
    const KLVForecastValue& second = valueAt(values, 1);
    // The choice goes by presence, not by value: with "TMP" null and "TEMP" 12 the record holds 0,
    // not 12. Two keys still give at most one record.
    return addSingle(second.isPresent() ? second : valueAt(values, 0), model(),
                     KLVForecastParameterTypeTemperature, out);
}

void KLVForecastPressureParameterParser::prepareParser() {
    pressureKey1 = keyForParam("PRES");
    pressureKey2 = keyForParam("PRMSL");
}
bool KLVForecastPressureParameterParser::extractUnsettled(const KLVForecastStepValues& values,
                                                 std::vector<KLVForecastParameter>& out, bool) const {
    const KLVForecastValue& second = valueAt(values, 1);
    // As with the temperature, a "PRMSL" that is present but null wins over a usable "PRES" and
    // reads 0.
    return addSingle(second.isPresent() ? second : valueAt(values, 0), model(), KLVForecastParameterTypePressure,
                     out);
}

void KLVForecastHumidityParameterParser::prepareParser() { humidityKey = keyForParam("RH"); }
bool KLVForecastHumidityParameterParser::extractUnsettled(const KLVForecastStepValues& values,
                                                 std::vector<KLVForecastParameter>& out, bool) const {
    return addSingle(valueAt(values, 0), model(), KLVForecastParameterTypeHumidity, out);
}

void KLVForecastUVIParameterParser::prepareParser() { uviString = keyForParam("UVI"); }
bool KLVForecastUVIParameterParser::extractUnsettled(const KLVForecastStepValues& values,
                                            std::vector<KLVForecastParameter>& out, bool) const {
    return addSingle(valueAt(values, 0), model(), KLVForecastParameterTypeUVIndex, out);
}

void KLVForecastFeelsLikeParser::prepareParser() {
    feelsLikeString = keyForParam("FEELS_LIKE_TMP");
    feelsLikeToFaceString = keyForParam("FEELS_LIKE_TMP_WIND_TO_FACE");
}
bool KLVForecastFeelsLikeParser::extractUnsettled(const KLVForecastStepValues& values, std::vector<KLVForecastParameter>& out,
                                         bool) const {
    // The model is fixed here rather than taken from model(), so the records land under GFS27
    // whatever model the parser was made with.
    const bool a = addDouble(valueAt(values, 0), KLVForecastModelTypeGFS27, KLVForecastParameterTypeFeelsLike, out);
    const bool b = addDouble(valueAt(values, 1), KLVForecastModelTypeGFS27,
                             KLVForecastParameterTypeFeelsLikeWindToFace, out);
    // Both calls have already run by now. Folding them into one || expression would skip the
    // second record whenever the first was added.
    return a || b;
}

void KLVForecastParameterParserSnowDepth::prepareParser() { snowDepthKey = keyForParam("SNOW_DEPTH"); }
bool KLVForecastParameterParserSnowDepth::extractUnsettled(const KLVForecastStepValues& values,
                                                  std::vector<KLVForecastParameter>& out, bool) const {
    return addDouble(valueAt(values, 0), model(), KLVForecastParameterTypeSnowDepth, out);
}

void KLVForecastParameterParserHzeroc::prepareParser() { hzerocKey = keyForParam("HZEROC"); }
bool KLVForecastParameterParserHzeroc::extractUnsettled(const KLVForecastStepValues& values,
                                               std::vector<KLVForecastParameter>& out, bool) const {
    const KLVForecastValue& value = valueAt(values, 0);
    if (!value.isPresent()) return false;
    const double height = value.doubleValue();
    // Must come before the clamp below, which would otherwise store -999 as a height of 0. So -999
    // adds nothing, while -120 is stored as 0.
    if (height == -999) return false;
    add(out, KLVForecastParameterTypeHZeroC, height < 0 ? 0 : height);
    return true;
}

void KLVForecastParameterParserTempAltitude::prepareParser() {
    topTempKey = keyForParam("TMP_SPOT_TOP");
    bottomTempKey = keyForParam("TMP_SPOT_BOTTOM");
}
bool KLVForecastParameterParserTempAltitude::extractUnsettled(const KLVForecastStepValues& values,
                                                     std::vector<KLVForecastParameter>& out, bool) const {
    const bool top = addDouble(valueAt(values, 0), model(), KLVForecastParameterTypeTemperatureTop, out);
    const bool bottom = addDouble(valueAt(values, 1), model(), KLVForecastParameterTypeTemperatureBottom, out);
    return top || bottom;
}

void KLVForecastParameterParserSwell::prepareParser() {
    dirKey = keyForParam("swellDirection");
    periodKey = keyForParam("swellPeriod");
    sizeKey = keyForParam("swellSize");
}
bool KLVForecastParameterParserSwell::extractUnsettled(const KLVForecastStepValues& values,
                                              std::vector<KLVForecastParameter>& out, bool) const {
    // The swell direction arrives as a plain number, not as a (u, v) pair, so it is stored
    // directly and needs no settling.
    const bool a = addSingle(valueAt(values, 0), model(), KLVForecastParameterTypeSwellDirection, out);
    const bool b = addSingle(valueAt(values, 1), model(), KLVForecastParameterTypeSwellPeriod, out);
    const bool c = addSingle(valueAt(values, 2), model(), KLVForecastParameterTypeSwellSize, out);
    return a || b || c;
}

void KLVForecastParameterParserCloudsLevels::prepareParser() {
    lowKey = keyForParam("TCDC_LOW");
    midKey = keyForParam("TCDC_MED");
    highKey = keyForParam("TCDC_HIGH");
}
bool KLVForecastParameterParserCloudsLevels::extractUnsettled(const KLVForecastStepValues& values,
                                                     std::vector<KLVForecastParameter>& out, bool) const {
    const bool a = addDouble(valueAt(values, 0), model(), KLVForecastParameterTypeCloudLow, out);
    const bool b = addDouble(valueAt(values, 1), model(), KLVForecastParameterTypeCloudMiddle, out);
    const bool c = addDouble(valueAt(values, 2), model(), KLVForecastParameterTypeCloudHigh, out);
    return a || b || c;
}

void KLVForecastParameterParserCloudBase::prepareParser() { baseKey = keyForParam("CLOUD_BASE"); }
bool KLVForecastParameterParserCloudBase::extractUnsettled(const KLVForecastStepValues& values,
                                                  std::vector<KLVForecastParameter>& out, bool) const {
    const KLVForecastValue& value = valueAt(values, 0);
    if (!value.isPresent()) return false;
    const double base = value.doubleValue();
    // Written as a negated comparison so that a NaN is dropped together with the negatives. A base
    // of exactly 0 is kept, and so is a null field, which reads 0.
    if (!(base >= 0)) return false;
    add(out, KLVForecastParameterTypeCloudBase, base);
    return true;
}

void KLVForecastParameterParserDewPoint::prepareParser() { dewPoint = keyForParam("DPT"); }
bool KLVForecastParameterParserDewPoint::extractUnsettled(const KLVForecastStepValues& values,
                                                 std::vector<KLVForecastParameter>& out, bool) const {
    return addSingle(valueAt(values, 0), model(), KLVForecastParameterTypeDewPoint, out);
}

void KLVForecastParameterParserWaterTemp::prepareParser() { waterTemp = keyForParam("water_temp"); }
bool KLVForecastParameterParserWaterTemp::extractUnsettled(const KLVForecastStepValues& values,
                                                  std::vector<KLVForecastParameter>& out, bool) const {
    return addSingle(valueAt(values, 0), model(), KLVForecastParameterTypeWaterTemperature, out);
}

// The two parts take positions 0 and 1 as for the wind, but the pair is stored under the current
// types, which makes settleDirections use the current's convention.
void KLVForecastParatersParserCurrents::prepareParser() {
    ugrdKey = keyForParam("CURRENTS_UGRD");
    vgrdKey = keyForParam("CURRENTS_VGRD");
}
bool KLVForecastParatersParserCurrents::extractUnsettled(const KLVForecastStepValues& values,
                                                std::vector<KLVForecastParameter>& out, bool) const {
    // Read with the postfix of the ocean model, stored as the forecast's own values.
    return addVector(valueAt(values, 0), valueAt(values, 1), KLVForecastModelTypeGFS27,
                     KLVForecastParameterTypeCurrentSpeed, KLVForecastParameterTypeCurrentDirection, out);
}

void KLVForecastParameterParserCloudsTotal::prepareParser() { totalKey = keyForParam("TCDC_TOTAL"); }
bool KLVForecastParameterParserCloudsTotal::extractUnsettled(const KLVForecastStepValues& values,
                                                    std::vector<KLVForecastParameter>& out, bool) const {
    return addDouble(valueAt(values, 0), model(), KLVForecastParameterTypeCloudTotal, out);
}

void KlvForecastParameterParserPrate::prepareParser() {
    prateKey = keyForParam("PRATE");
    snowPrateKey = keyForParam("SNOW_PRATE");
}
bool KlvForecastParameterParserPrate::extractUnsettled(const KLVForecastStepValues& values,
                                              std::vector<KLVForecastParameter>& out, bool isEveryHour) const {
    // The two precipitation parsers are the ones that use isEveryHour; the other extractors ignore
    // it. A wrong flag scales these amounts by three and changes nothing else.
    const bool a = addRate(valueAt(values, 0), model(), KLVForecastParameterTypePrecipitation, isEveryHour, out);
    const bool b = addRate(valueAt(values, 1), model(), KLVForecastParameterTypeSnowfall, isEveryHour, out);
    return a || b;
}

void KlvForecastParameterParserSnowPrateByHeight::prepareParser() {
    topKey = keyForParam("SNOW_PRATE_TOP");
    middleKey = keyForParam("SNOW_PRATE_MIDDLE");
    bottomKey = keyForParam("SNOW_PRATE_BOTTOM");
}
bool KlvForecastParameterParserSnowPrateByHeight::extractUnsettled(const KLVForecastStepValues& values,
                                                          std::vector<KLVForecastParameter>& out,
                                                          bool isEveryHour) const {
    // Each level stands alone: a step with only the top rate gives one record and still returns
    // true.
    const bool a = addRate(valueAt(values, 0), model(), KLVForecastParameterTypeSnowfallTop, isEveryHour, out);
    const bool b = addRate(valueAt(values, 1), model(), KLVForecastParameterTypeSnowfallMiddle, isEveryHour, out);
    const bool c = addRate(valueAt(values, 2), model(), KLVForecastParameterTypeSnowfallBottom, isEveryHour, out);
    return a || b || c;
}

// ---- KLVForecastParameterParserSet

void KLVForecastParameterParserSet::extract(const KLVForecastStepValues& values, std::vector<KLVForecastParameter>& out,
                                            bool isEveryHour) const {
    // Settles the directions in one pass after all parsers have run. It relies on the unsettled
    // path; calling each parser's extract() here would settle the pairs twice.
    const std::size_t first = out.size();
    extractUnsettled(values, out, isEveryHour);
    settleDirections(std::span(out).subspan(first));
}

namespace {
// A list of parser types, to register together.
template <class... Parsers>
struct ParserList {};
}  // namespace

// The order of registration is the order in which parsers run, and so the order of records within
// a step.
KLVForecastParameterParserSet::KLVForecastParameterParserSet(bool onlyGFS) {
    // No parser reads this key. Registering it makes fill() keep the field, so that the reader of
    // a step can fetch it by slot; being first, it gets slot 0.
    timestampSlot_ = table_.slotForKey("timestamp");
    using Base = KLVForecastBaseParameterParser;
    auto add = [this](KLVForecastParameterParserPtr parser) {
        parser->bindKeys(table_);
        // An upper bound, since a parser with two alternative keys adds at most one record. The
        // GFS parsers below come to 26.
        maxRecordsPerStep_ += parser->slots().size();
        parsers_.push_back(std::move(parser));
    };
    using Wind = KLVForecastWindSpeedParameterParser;
    using Gust = KLVForecastWindGustParameterParser;
    using AirTemp = KLVForecastAirTempParameterParser;
    using Pressure = KLVForecastPressureParameterParser;
    using Humidity = KLVForecastHumidityParameterParser;
    using Prate = KlvForecastParameterParserPrate;
    using SnowDepth = KLVForecastParameterParserSnowDepth;
    using CloudsTotal = KLVForecastParameterParserCloudsTotal;
    using TempAltitude = KLVForecastParameterParserTempAltitude;
    // One model's parsers under its key prefix, in the list's order.
    auto addModel = [&]<class... Parsers>(KLVForecastModelType model, const std::string& prefix,
                                          ParserList<Parsers...>) {
        (add(Base::parserWithModel<Parsers>(model, prefix)), ...);
    };

    const auto gfs = KLVForecastModelTypeGFS27;
    add(Base::parserWithModel<Wind>(gfs));
    add(Base::parserWithModel<Gust>(gfs));
    add(Base::parserWithModel<AirTemp>(gfs));
    add(Base::parserWithModel<Pressure>(gfs));
    add(Base::parserWithModel<Humidity>(gfs));
    // The postfix is appended even though it equals the base key, so the field looked up is
    // "UVI_UVI".
    add(Base::parserWithModel<KLVForecastUVIParameterParser>(gfs, "UVI"));
    add(Base::parserWithModel<KLVForecastFeelsLikeParser>(gfs));
    add(Base::parserWithModel<Prate>(gfs));
    add(Base::parserWithModel<TempAltitude>(gfs));
    add(Base::parserWithModel<KLVForecastParameterParserSwell>(gfs));
    add(Base::parserWithModel<KLVForecastParameterParserCloudsLevels>(gfs));
    add(Base::parserWithModel<KLVForecastParameterParserCloudBase>(gfs));
    add(Base::parserWithModel<KLVForecastParameterParserDewPoint>(gfs));
    add(Base::parserWithModel<KLVForecastParameterParserWaterTemp>(gfs));
    // Reads "CURRENTS_UGRD_RTOFS" and "CURRENTS_VGRD_RTOFS"; the other GFS parsers here, apart
    // from the UV index, use bare keys.
    add(Base::parserWithModel<KLVForecastParatersParserCurrents>(gfs, "RTOFS"));
    // Keys of the other models are then never registered, so fill() finds no slot for such fields
    // and passes over them.
    if (onlyGFS) return;

    // The text called prefix ends up after the base key, as in "GUST_NAM". The comma fold in
    // addModel runs left to right, so each list's order is kept.
    addModel(KLVForecastModelTypeNAM, "NAM",
             ParserList<Wind, Gust, AirTemp, Pressure, Prate, SnowDepth, CloudsTotal>{});
    addModel(KLVForecastModelTypeOpenSkiron, "OS", ParserList<Wind, Prate, AirTemp, Humidity, Pressure, CloudsTotal>{});
    addModel(KLVForecastModelTypeOpenWRF, "OWRF",
             ParserList<Wind, Gust, Prate, AirTemp, CloudsTotal, Pressure, Humidity>{});
    // The one model here with parsers for the zero-degree height key and for snowfall by height.
    addModel(KLVForecastModelTypeIconGlobal, "ICOGLO",
             ParserList<Wind, Gust, AirTemp, Pressure, Prate, SnowDepth, KLVForecastParameterParserHzeroc, TempAltitude,
                        KlvForecastParameterParserSnowPrateByHeight>{});
    addModel(KLVForecastModelTypeECMWF, "ECMWF", ParserList<Wind, Gust, AirTemp, Prate>{});
    addModel(KLVForecastModelTypeIconEuro, "ICONEURO", ParserList<Wind, Gust, AirTemp, Pressure, Prate>{});
    addModel(KLVForecastModelTypeGFSPlus, "GFSPLUS", ParserList<Wind>{});
    addModel(KLVForecastModelTypeWWRF8, "WWRF8", ParserList<Wind, Gust, AirTemp, Prate>{});
    addModel(KLVForecastModelTypeArome, "AROME", ParserList<Wind, Gust, AirTemp, Pressure, Humidity, Prate>{});
    const std::pair<KLVForecastModelType, const char*> ensemble[] = {
        {KLVForecastModelTypeECMWFEns, "ECMWF_ENS_ORIG"}, {KLVForecastModelTypeECMWFEns10, "ECMWF_ENS_10"},
        {KLVForecastModelTypeECMWFEns25, "ECMWF_ENS_25"}, {KLVForecastModelTypeECMWFEns50, "ECMWF_ENS_50"},
        {KLVForecastModelTypeECMWFEns75, "ECMWF_ENS_75"}, {KLVForecastModelTypeECMWFEns90, "ECMWF_ENS_90"},
    };
    // Six ensemble variants with three parsers each add 18, which brings the full set to 82. Their
    // lists have no gust or precipitation parser, so such fields would be ignored.
    for (const auto& [m, p] : ensemble) addModel(m, p, ParserList<Wind, AirTemp, Pressure>{});
}

}  // namespace kelvra
