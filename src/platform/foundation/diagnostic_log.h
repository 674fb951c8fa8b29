#pragma once
// Lines of the platform's lowest layer for the program's log. The foundation has no log of its
// own: the application installs a sink (see app/analytics/klv_log.h) that hands each line to its
// log. Lines written before a sink is installed are kept (the first 64) and handed to the sink
// when it comes, so a problem found while the program starts is not lost.
//
// Any thread; the sink is called synchronously on the writer's thread (the kept lines on the
// installer's thread).

#include <functional>
#include <string>

namespace kelvra {

enum class DiagnosticLevel { debug, info, error };

using DiagnosticLogSink = std::function<void(DiagnosticLevel level, const std::string& line)>;

// Installs `sink` (nullptr keeps lines again) and hands it the lines kept so far.
void setDiagnosticLogSink(DiagnosticLogSink sink);
void diagnosticLog(DiagnosticLevel level, std::string line);

}  // namespace kelvra
