/*
 * Builds errors of the store's domain and recognises them again. The tests go through
 * storeErrorCode, which compares the domain first, so an equal number from another domain does not
 * match.
 */
#include "platform/store/store_error.h"

#include <ostream>

namespace kelvra::store {

Error makeStoreError(StoreErrc code, std::string description) {
    return Error::make(kStoreErrorDomain, static_cast<long>(code), std::move(description));
}

long storeErrorCode(const Error& error) {
    // 0 can stand for "not of the store" because the values of StoreErrc start at 1.
    return error.domain == kStoreErrorDomain ? error.code : 0;
}

bool isStoreError(const Error& error, StoreErrc code) {
    return storeErrorCode(error) == static_cast<long>(code);
}

bool isCorruptOrUnmigratable(const Error& error) {
    return isStoreError(error, StoreErrc::corrupt) || isStoreError(error, StoreErrc::unmigratable);
}

const char* toString(StoreErrc code) {
    switch (code) {
        case StoreErrc::corrupt: return "corrupt";
        case StoreErrc::unmigratable: return "unmigratable";
        case StoreErrc::busy: return "busy";
        case StoreErrc::io: return "io";
        case StoreErrc::diskFull: return "diskFull";
        case StoreErrc::constraint: return "constraint";
        case StoreErrc::misuse: return "misuse";
        case StoreErrc::refused: return "refused";
        case StoreErrc::invalidFormat: return "invalidFormat";
    }
    // Reached only by a value outside the enumerators, such as one cast from a number.
    return "unknown";
}

std::ostream& operator<<(std::ostream& os, StoreErrc code) { return os << toString(code); }

}  // namespace kelvra::store
