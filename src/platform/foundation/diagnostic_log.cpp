/*
 * Passes log lines to an installed sink, or buffers them under a mutex until one arrives.
 */
#include "platform/foundation/diagnostic_log.h"

#include <mutex>
#include <utility>
#include <vector>

namespace kelvra {
namespace {

constexpr std::size_t kKeptLines = 64;

struct DiagnosticState {
    std::mutex mutex;
    DiagnosticLogSink sink;
    std::vector<std::pair<DiagnosticLevel, std::string>> kept;
};

DiagnosticState& diagnosticState() {
    // Never deleted, so static destructors can still log.
    static auto* state = new DiagnosticState;
    return *state;
}

}  // namespace

void setDiagnosticLogSink(DiagnosticLogSink sink) {
    auto& state = diagnosticState();
    std::vector<std::pair<DiagnosticLevel, std::string>> kept;
    {
        std::lock_guard lock(state.mutex);
        state.sink = sink;
        if (sink) kept.swap(state.kept);
    }
    // Runs outside the lock, so a sink may itself log without deadlocking.
    for (const auto& [level, line] : kept) sink(level, line);
}

void diagnosticLog(DiagnosticLevel level, std::string line) {
    auto& state = diagnosticState();
    DiagnosticLogSink sink;
    {
        std::lock_guard lock(state.mutex);
        if (!state.sink) {
            if (state.kept.size() < kKeptLines) state.kept.emplace_back(level, std::move(line));
            return;
        }
        // The copy keeps the callable alive if another thread replaces the sink; the old one may
        // therefore still receive this line afterwards.
        sink = state.sink;
    }
    sink(level, line);
}

}  // namespace kelvra
