#include "platform/foundation/error.h"

#include <ostream>

namespace kelvra {

std::ostream& operator<<(std::ostream& os, const Error& error) {
    return os << "Error{" << error.domain << ", " << error.code << ", \"" << error.description << "\"}";
}

}  // namespace kelvra
