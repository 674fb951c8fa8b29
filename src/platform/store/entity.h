#pragma once
// Entity types of the object database: a C++ struct declares its stored properties once, by
// member pointer, in a specialisation of `EntityTraits`:
//
//   struct Favorite { std::string id; std::optional<std::string> title; int order = 0; bool hidden; };
//   template <> struct kelvra::store::EntityTraits<Favorite> {
//       static const EntitySchema<Favorite>& schema() {
//           static const auto& s = lifelong(EntitySchema<Favorite>("KLVFavorite")
//                                     .primaryKey("id", &Favorite::id)
//                                     .property("title", &Favorite::title, kIndexed | kRequired)
//                                     .property("order", &Favorite::order)
//                                     .ignored("hidden"));
//           return s;
//       }
//   };
//
// Each entity type is one table named after the entity, one column per property in declaration
// order. Members that are not declared are not stored (`ignored` records the name so that a
// query on it is refused); a copy read back has them default-initialised.
//
// Property kinds come from the member's C++ type: integers and enums, bool, float, double,
// std::string, Date, Blob, nlohmann::json and std::vector of JSON-serialisable values (both
// stored as JSON text), and std::optional of any of these (nullable). A property of a
// non-optional type is never null. `kRequired` on an optional property makes null a
// constraint error when the object is written.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/date.h"
#include "platform/foundation/json_value.h"
#include "platform/store/database.h"

namespace kelvra::store {

enum class PropertyKind { integer, boolean, float32, real, text, date, blob, json };

const char* toString(PropertyKind kind);
std::ostream& operator<<(std::ostream& os, PropertyKind kind);

enum PropertyFlags : unsigned {
    kNoFlags = 0,
    kIndexed = 1u << 0,
    kRequired = 1u << 1,
};
constexpr PropertyFlags operator|(PropertyFlags a, PropertyFlags b) {
    return static_cast<PropertyFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

struct PropertyDescription {
    std::string name;
    PropertyKind kind = PropertyKind::integer;
    bool nullable = false;     // the C++ type can hold "no value"
    bool primaryKey = false;
    bool indexed = false;
    bool required = false;     // never null when stored

    bool notNull() const { return !nullable || required || primaryKey; }
};

// ---- Column codecs: C++ value <-> SQL value

template <class M, class Enable = void>
struct ColumnCodec;

template <class M>
struct ColumnCodec<M, std::enable_if_t<std::is_integral_v<M> && !std::is_same_v<M, bool>>> {
    static constexpr PropertyKind kind = PropertyKind::integer;
    static constexpr bool nullable = false;
    static Value encode(M v) { return static_cast<std::int64_t>(v); }
    static M decode(const Value& v) {
        if (auto* i = std::get_if<std::int64_t>(&v)) return static_cast<M>(*i);
        if (auto* d = std::get_if<double>(&v)) return static_cast<M>(*d);
        return M{};
    }
};

template <class M>
struct ColumnCodec<M, std::enable_if_t<std::is_enum_v<M>>> {
    using U = std::underlying_type_t<M>;
    static constexpr PropertyKind kind = PropertyKind::integer;
    static constexpr bool nullable = false;
    static Value encode(M v) { return static_cast<std::int64_t>(static_cast<U>(v)); }
    static M decode(const Value& v) { return static_cast<M>(ColumnCodec<U>::decode(v)); }
};

template <>
struct ColumnCodec<bool> {
    static constexpr PropertyKind kind = PropertyKind::boolean;
    static constexpr bool nullable = false;
    static Value encode(bool v) { return static_cast<std::int64_t>(v ? 1 : 0); }
    static bool decode(const Value& v) { return ColumnCodec<std::int64_t>::decode(v) != 0; }
};

template <>
struct ColumnCodec<double> {
    static constexpr PropertyKind kind = PropertyKind::real;
    static constexpr bool nullable = false;
    static Value encode(double v) { return v; }
    static double decode(const Value& v) {
        if (auto* d = std::get_if<double>(&v)) return *d;
        if (auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
        return 0.0;
    }
};

template <>
struct ColumnCodec<float> {
    static constexpr PropertyKind kind = PropertyKind::float32;
    static constexpr bool nullable = false;
    static Value encode(float v) { return static_cast<double>(v); }
    static float decode(const Value& v) { return static_cast<float>(ColumnCodec<double>::decode(v)); }
};

template <>
struct ColumnCodec<std::string> {
    static constexpr PropertyKind kind = PropertyKind::text;
    static constexpr bool nullable = false;
    static Value encode(const std::string& v) { return v; }
    static std::string decode(const Value& v) {
        if (auto* s = std::get_if<std::string>(&v)) return *s;
        if (auto* b = std::get_if<Blob>(&v)) return std::string(b->begin(), b->end());
        return {};
    }
};

template <>
struct ColumnCodec<Date> {
    static constexpr PropertyKind kind = PropertyKind::date;
    static constexpr bool nullable = false;
    static Value encode(Date v) { return v.seconds; }
    static Date decode(const Value& v) { return Date(ColumnCodec<double>::decode(v)); }
};

template <>
struct ColumnCodec<Blob> {
    static constexpr PropertyKind kind = PropertyKind::blob;
    static constexpr bool nullable = false;
    static Value encode(const Blob& v) { return v; }
    static Blob decode(const Value& v) {
        if (auto* b = std::get_if<Blob>(&v)) return *b;
        if (auto* s = std::get_if<std::string>(&v)) return Blob(s->begin(), s->end());
        return {};
    }
};

template <>
struct ColumnCodec<nlohmann::json> {
    static constexpr PropertyKind kind = PropertyKind::json;
    static constexpr bool nullable = false;
    static Value encode(const nlohmann::json& v) { return v.dump(); }
    static nlohmann::json decode(const Value& v) {
        auto* s = std::get_if<std::string>(&v);
        if (!s) return nullptr;
        // A damaged file must not make a read throw or take long: bounded like any outside JSON.
        auto parsed = parseJson(*s);
        return parsed.ok() ? std::move(*parsed) : nlohmann::json(nullptr);
    }
};

template <class E>
struct ColumnCodec<std::vector<E>, std::enable_if_t<!std::is_same_v<E, std::uint8_t>>> {
    static constexpr PropertyKind kind = PropertyKind::json;
    static constexpr bool nullable = false;
    static Value encode(const std::vector<E>& v) { return nlohmann::json(v).dump(); }
    static std::vector<E> decode(const Value& v) {
        auto j = ColumnCodec<nlohmann::json>::decode(v);
        std::vector<E> out;
        if (!j.is_array()) return out;
        for (const auto& e : j) {
            try {
                out.push_back(e.template get<E>());
            } catch (const nlohmann::json::exception&) {
                // an element of another type is left out
            }
        }
        return out;
    }
};

template <class M>
struct ColumnCodec<std::optional<M>> {
    static constexpr PropertyKind kind = ColumnCodec<M>::kind;
    static constexpr bool nullable = true;
    static Value encode(const std::optional<M>& v) { return v ? ColumnCodec<M>::encode(*v) : Value(nullptr); }
    static std::optional<M> decode(const Value& v) {
        if (isNull(v)) return std::nullopt;
        return ColumnCodec<M>::decode(v);
    }
};

// A C++ value as it is compared with a stored value in a predicate.
inline Value toValue(const Value& v) { return v; }
inline Value toValue(std::nullptr_t) { return nullptr; }
inline Value toValue(const char* s) { return std::string(s); }
inline Value toValue(std::string_view s) { return std::string(s); }
template <class V>
Value toValue(const V& v) {
    return ColumnCodec<V>::encode(v);
}

// ---- Entity descriptions

// The type-erased description of an entity type: what the database needs to build its table.
class EntityDescription {
public:
    virtual ~EntityDescription() = default;

    const std::string& name() const { return name_; }
    const std::vector<PropertyDescription>& properties() const { return properties_; }
    const std::vector<std::string>& ignoredProperties() const { return ignored_; }
    // Index of the primary key among the properties, or -1 when there is none.
    int primaryKeyIndex() const { return primaryKey_; }
    const PropertyDescription* primaryKeyProperty() const {
        return primaryKey_ < 0 ? nullptr : &properties_[static_cast<std::size_t>(primaryKey_)];
    }
    // Index of the property called `name`, or -1.
    int indexOf(std::string_view name) const;
    bool isIgnored(std::string_view name) const;

protected:
    explicit EntityDescription(std::string name) : name_(std::move(name)) {}
    void addProperty(PropertyDescription p);
    void addIgnored(std::string name) { ignored_.push_back(std::move(name)); }

private:
    std::string name_;
    std::vector<PropertyDescription> properties_;
    std::vector<std::string> ignored_;
    int primaryKey_ = -1;
};

template <class T>
class EntitySchema final : public EntityDescription {
public:
    explicit EntitySchema(std::string name) : EntityDescription(std::move(name)) {}

    template <class M>
    EntitySchema&& primaryKey(std::string name, M T::*member, PropertyFlags flags = kNoFlags) && {
        add(std::move(name), member, flags, true);
        return std::move(*this);
    }
    template <class M>
    EntitySchema&& property(std::string name, M T::*member, PropertyFlags flags = kNoFlags) && {
        add(std::move(name), member, flags, false);
        return std::move(*this);
    }
    EntitySchema&& ignored(std::string name) && {
        addIgnored(std::move(name));
        return std::move(*this);
    }

    Value get(const T& object, std::size_t index) const { return accessors_[index].get(object); }
    void set(T& object, std::size_t index, const Value& value) const { accessors_[index].set(object, value); }

private:
    struct Accessor {
        std::function<Value(const T&)> get;
        std::function<void(T&, const Value&)> set;
    };

    template <class M>
    void add(std::string name, M T::*member, PropertyFlags flags, bool key) {
        using Codec = ColumnCodec<M>;
        PropertyDescription p;
        p.name = std::move(name);
        p.kind = Codec::kind;
        p.nullable = Codec::nullable;
        p.primaryKey = key;
        p.indexed = (flags & kIndexed) != 0;
        p.required = (flags & kRequired) != 0;
        addProperty(std::move(p));
        accessors_.push_back(Accessor{
            [member](const T& o) { return Codec::encode(o.*member); },
            [member](T& o, const Value& v) { o.*member = Codec::decode(v); },
        });
    }

    std::vector<Accessor> accessors_;
};

// Keeps a schema for the life of the process. Background tasks can still read and write while the
// process exits, after its function-local statics are gone, so a schema is never destroyed.
template <class T>
const EntitySchema<T>& lifelong(EntitySchema<T>&& schema) {
    return *new EntitySchema<T>(std::move(schema));
}

// Specialise with `static const EntitySchema<T>& schema()`.
template <class T>
struct EntityTraits;

template <class T>
const EntitySchema<T>& entitySchema() {
    return EntityTraits<T>::schema();
}

// For configuration entity lists: `{entityType<KLVSpot>(), entityType<KLVMeteostation>()}`.
template <class T>
const EntityDescription* entityType() {
    return &EntityTraits<T>::schema();
}

}  // namespace kelvra::store
