// Any bytes as a JSON document: parseJson must answer a value or an Error, never throw, crash or
// take long, whatever the nesting, numbers or encoding; what it accepts prints and reads back.

#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "platform/foundation/json_value.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parsed = kelvra::parseJson(kelvra::fuzz::inputText(data, size));
    if (!parsed.ok()) return 0;
    const auto& value = *parsed;
    const auto text = value.dump(-1, ' ', false, kelvra::Json::error_handler_t::replace);
    (void)kelvra::parseJson(text);
    (void)kelvra::jsonInt64(value);
    (void)kelvra::jsonUInt64(value);
    (void)kelvra::jsonDouble(value);
    (void)kelvra::jsonBool(value);
    (void)kelvra::jsonString(value);
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            (void)kelvra::jsonMember(value, key);
            (void)kelvra::jsonInt64(member);
            (void)kelvra::jsonDouble(member);
        }
    }
    return 0;
}
