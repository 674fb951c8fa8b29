/*
 * Prints an index path as "[section, item]", for example "[2, 5]".
 */
#include "platform/ui/index_path.h"

#include <ostream>

namespace kelvra {

std::ostream& operator<<(std::ostream& os, const IndexPath& path) {
    return os << "[" << path.section << ", " << path.item << "]";
}

}  // namespace kelvra
