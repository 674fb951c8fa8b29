/*
 * Turns priorities and error cases into the numbers and Error values the query layer uses.
 */
#include "app/data/kqs_query.h"

namespace kelvra {

double KqsQueryPriorityNumber(KqsQueryPriority priority) {
    switch (priority) {
        case KqsQueryPriority::low: return 0.2;
        case KqsQueryPriority::normal: return 0.5;
        case KqsQueryPriority::high: return 1.0;
    }
    // Reached only by a value outside the enum, which counts as normal.
    return 0.5;
}

Error KqsMakeError(KqsError error) {
    switch (error) {
        case KqsError::invalidData: return Error::make("KqsError", 0, "invalidData");
        case KqsError::cantSendRequest: return Error::make("KqsError", 1, "cantSendRequest");
    }
    return Error::make("KqsError", 0, "invalidData");
}

}  // namespace kelvra
