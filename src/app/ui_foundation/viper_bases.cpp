/*
 * Writes a line from each base destructor through viperLog, which passes it to a replaceable sink
 * guarded by a mutex.
 */
#include "app/ui_foundation/viper_bases.h"

#include <cstdio>
#include <mutex>

namespace kelvra {
namespace {
std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}
ViperLogSink& sink() {
    static ViperLogSink value;
    return value;
}
}  // namespace

void setViperLogSink(ViperLogSink newSink) {
    std::lock_guard lock(sinkMutex());
    sink() = std::move(newSink);
}

void viperLog(const std::string& line) {
    ViperLogSink current;
    {
        std::lock_guard lock(sinkMutex());
        // Copied under the lock and called after its release, so a sink may itself log or replace
        // the sink without deadlock.
        current = sink();
    }
    if (current)
        current(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

Interactor::~Interactor() { viperLog("-[Interactor dealloc]"); }
Presenter::~Presenter() { viperLog("-[Presenter dealloc]"); }
Wireframe::~Wireframe() { viperLog("-[Wireframe dealloc]"); }

}  // namespace kelvra
