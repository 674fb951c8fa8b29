/*
 * Builds and searches the description of an entity type. Properties are kept in the order they
 * were added, and their position serves as their index for lookups, for the primary key and for
 * the schema's accessors.
 */
#include "platform/store/entity.h"

#include <algorithm>
#include <ostream>

namespace kelvra::store {

const char* toString(PropertyKind kind) {
    switch (kind) {
        case PropertyKind::integer: return "integer";
        case PropertyKind::boolean: return "boolean";
        case PropertyKind::float32: return "float";
        case PropertyKind::real: return "double";
        case PropertyKind::text: return "text";
        case PropertyKind::date: return "date";
        case PropertyKind::blob: return "blob";
        case PropertyKind::json: return "json";
    }
    return "?";
}

std::ostream& operator<<(std::ostream& os, PropertyKind kind) { return os << toString(kind); }

int EntityDescription::indexOf(std::string_view name) const {
    for (std::size_t i = 0; i < properties_.size(); ++i) {
        if (properties_[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

bool EntityDescription::isIgnored(std::string_view name) const {
    return std::find(ignored_.begin(), ignored_.end(), name) != ignored_.end();
}

void EntityDescription::addProperty(PropertyDescription p) {
    // The index is taken before the push, while size() still equals the new property's position: a
    // key added third gets 2. If two properties were marked as key, the later one would win.
    if (p.primaryKey) primaryKey_ = static_cast<int>(properties_.size());
    properties_.push_back(std::move(p));
}

}  // namespace kelvra::store
