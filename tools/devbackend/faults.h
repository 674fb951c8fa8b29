#pragma once
// Fault injection, chosen per request by the header "X-Devbackend-Fault" or the query parameter
// "_fault" (the header wins). The value is a comma-separated list of:
//
//   delay=MS     wait MS milliseconds (at most 60000) before answering
//   status=NNN   answer with HTTP status NNN (100..599); the body stays what it would have been
//   truncate     announce the whole body's length, send the first half, then close the connection
//   malformed    send a complete reply whose body is not valid JSON (the first half of the body
//                followed by garbage)
//   reset        read the request, then abort the connection (TCP RST) without any reply
//
// e.g. "delay=250,status=500". A colon may stand for the equals sign ("delay:250"), which reads
// better unencoded in a query: "?_fault=delay:250,status:500". Only the development backend reads these; the application never
// sends them.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <httplib.h>

namespace kelvra::devbackend {

inline constexpr const char* kFaultHeader = "X-Devbackend-Fault";
inline constexpr const char* kFaultParameter = "_fault";

struct FaultPlan {
    std::optional<int> delayMs;
    std::optional<int> status;
    bool truncate = false;
    bool malformed = false;
    bool reset = false;

    bool any() const { return delayMs || status || truncate || malformed || reset; }
};

// The plan of a fault list, or the reason it cannot be read.
std::variant<FaultPlan, std::string> parseFaults(std::string_view spec);

// The fault list a request asks for; empty when none.
std::string faultSpec(const httplib::Request& req);

// Applies status, malformed and truncate to a finished response.
void applyResponseFaults(const FaultPlan& plan, httplib::Response& res);

// Aborts the request's TCP connection with a reset. The server's own later write on it fails
// quietly and it closes the descriptor as usual. Returns false when the connection was not found.
bool resetConnection(const httplib::Request& req);

}  // namespace kelvra::devbackend
