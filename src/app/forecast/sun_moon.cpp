/*
 * Prints sun, moon, solunar and tide records as text, and turns daily moon records into one
 * time-ordered list of states. The collection's constructor does all the deriving: it gathers
 * rises and sets, sorts them, adds a peak between neighbours and sorts again. Later queries by
 * time only filter that finished list.
 */
#include "app/forecast/sun_moon.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <sstream>

namespace kelvra {
namespace {

void printOptional(std::ostream& os, const std::optional<Date>& date) {
    if (date) os << *date; else os << "nil";
}

// The type is held as a plain integer, so values outside the enum can arrive and need the default
// text.
const char* stateTypeName(std::int64_t type) {
    switch (type) {
        case KLVGFSMoonStateTypeRise: return "rise";
        case KLVGFSMoonStateTypePeak: return "peak";
        case KLVGFSMoonStateTypeSet: return "set";
        default: return "undefined";
    }
}

// Stable, so states with equal dates keep the order in which they were added.
void sortByDate(std::vector<KLVGFSMoonStateItem>& states) {
    std::stable_sort(states.begin(), states.end(),
                     [](const auto& a, const auto& b) { return a.date() < b.date(); });
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const KLVTideValue& value) {
    return os << "KLVTideValue(" << value.x << ", " << value.y << (value.isNight ? ", night)" : ")");
}

std::ostream& operator<<(std::ostream& os, const KLVGFSSunDataItem& item) {
    os << "KLVGFSSunDataItem(rise ";
    printOptional(os, item.rise());
    os << ", set ";
    printOptional(os, item.set());
    return os << ")";
}

std::ostream& operator<<(std::ostream& os, const KLVGFSMoonDataItem& item) {
    os << "KLVGFSMoonDataItem(rise ";
    printOptional(os, item.rise());
    os << ", set ";
    printOptional(os, item.set());
    os << ", transit ";
    printOptional(os, item.transit());
    return os << ", phase " << item.phase() << ", phaseName " << item.phaseName() << ")";
}

std::ostream& operator<<(std::ostream& os, const KLVGFSSolunarDataItem& item) {
    return os << "KLVGFSSolunarDataItem(" << item.date() << ", " << item.activity() << ")";
}

std::string KLVGFSMoonStateItem::description() const {
    char phase[64];
    // Prints six decimals, as in 0.500000; snprintf cuts longer text to the buffer instead of
    // overrunning it.
    std::snprintf(phase, sizeof phase, "%f", phase_);
    std::ostringstream os;
    os << "<KLVGFSMoonStateItem: " << static_cast<const void*>(this) << ">, date: " << date_
       << ", type: " << stateTypeName(type_) << ", phase: " << phase;
    return os.str();
}

std::ostream& operator<<(std::ostream& os, const KLVGFSMoonStateItem& item) {
    return os << "KLVGFSMoonStateItem(" << item.date() << ", " << stateTypeName(item.type()) << ", "
              << item.phase() << ")";
}

KLVGFSMoonStateItemCollection::KLVGFSMoonStateItemCollection(
    const std::vector<KLVGFSMoonDataItem>& moonItems) {
    std::vector<KLVGFSMoonStateItem> states;
    for (const KLVGFSMoonDataItem& item : moonItems) {
        // Either event may be missing from a day's record, so a record adds zero, one or two
        // states, each carrying that day's phase.
        if (item.rise()) states.emplace_back(*item.rise(), KLVGFSMoonStateTypeRise, item.phase());
        if (item.set()) states.emplace_back(*item.set(), KLVGFSMoonStateTypeSet, item.phase());
    }
    // Pairing below looks only at adjacent entries, so the list must be in time order across days
    // first. A moon that rises one evening and sets the next morning has its two events in
    // different records.
    sortByDate(states);

    // A moonrise directly followed by a moonset has its peak halfway between them.
    std::vector<KLVGFSMoonStateItem> peaks;
    // Written as i + 1 < size because size() - 1 would wrap round to a huge number on an empty
    // list.
    for (std::size_t i = 0; i + 1 < states.size(); ++i) {
        const KLVGFSMoonStateItem& rise = states[i];
        const KLVGFSMoonStateItem& set = states[i + 1];
        if (rise.type() == KLVGFSMoonStateTypeRise && set.type() == KLVGFSMoonStateTypeSet) {
            // A rise at 18:00 and a set at 06:00 the next day are 12 hours apart, which puts the
            // peak at midnight. The peak takes the phase of the rise.
            const Date peak = rise.date() + set.date().timeIntervalSince(rise.date()) / 2;
            peaks.emplace_back(peak, KLVGFSMoonStateTypePeak, rise.phase());
        }
    }
    // Peaks are added only after the loop, since growing states inside it would invalidate the
    // rise and set references. They go in at the end, hence the second sort.
    states.insert(states.end(), peaks.begin(), peaks.end());
    sortByDate(states);
    stateItems_ = std::move(states);
}

std::optional<std::vector<KLVGFSMoonStateItem>> KLVGFSMoonStateItemCollection::stateItemFromTime(
    double from, double to) const {
    std::vector<KLVGFSMoonStateItem> found;
    for (const KLVGFSMoonStateItem& state : stateItems_) {
        const double t = state.date().timeIntervalSince1970();
        // The end is exclusive, so back-to-back windows return a state on their shared boundary
        // once.
        if (from <= t && t < to) found.push_back(state);
    }
    if (found.empty()) return std::nullopt;
    return found;
}

}  // namespace kelvra
