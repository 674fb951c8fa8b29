/*
 * Holds the one shared search engine behind a mutex, passes changes of stored rows on to it, and
 * keeps the index flag in the user defaults, where it works without an engine.
 */
#include "app/search/model/klv_search_spot_engine_interface.h"

#include <mutex>
#include <ostream>

namespace kelvra {
namespace {
std::mutex& slotMutex() {
    static std::mutex m;
    return m;
}
// Callers hold slotMutex while they use the returned reference.
std::shared_ptr<KLVSearchSpotEngineInterface>& slot() {
    static std::shared_ptr<KLVSearchSpotEngineInterface> engine;
    return engine;
}
}  // namespace

std::ostream& operator<<(std::ostream& os, const KLVSearchResultsItem& item) {
    return os << "{" << (item.spotType == 0 ? "spot " : "station ") << item.identifier << " w" << item.weight << "}";
}

std::shared_ptr<KLVSearchSpotEngineInterface> KLVSearchSpotEngineInterface::shared() {
    std::lock_guard lock(slotMutex());
    return slot();
}

void KLVSearchSpotEngineInterface::setShared(std::shared_ptr<KLVSearchSpotEngineInterface> engine) {
    std::lock_guard lock(slotMutex());
    slot() = std::move(engine);
}

void KLVSearchSpotEngineInterface::noteStoredSpotsChanged(const std::vector<std::int32_t>& spotIDs,
                                                          const std::vector<std::string>& meteostationIDs) {
    if (spotIDs.empty() && meteostationIDs.empty()) return;
    // shared() returns a copy and has released the mutex by now, so the engine stays alive during
    // the call and may itself call shared() without a deadlock.
    if (auto engine = shared()) engine->spotsDidChange(spotIDs, meteostationIDs);
}

void KLVSearchIndexFlag::markCleared(UserDefaults* defaults) {
    (defaults ? *defaults : UserDefaults::standard()).setBool(kKey, true);
}

void KLVSearchIndexFlag::markBuilt(UserDefaults* defaults) {
    (defaults ? *defaults : UserDefaults::standard()).setBool(kKey, false);
}

// A flag that was never written reads as false, that is, not cleared.
bool KLVSearchIndexFlag::isCleared(UserDefaults* defaults) {
    return (defaults ? *defaults : UserDefaults::standard()).boolValue(kKey).value_or(false);
}

}  // namespace kelvra
