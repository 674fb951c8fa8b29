/*
 * Builds a JSON tree with capped arrays from nlohmann's SAX events, so surplus elements never take
 * up memory. The entry function checks the text's length, then the parser drives the builder with
 * one event per value, key or bracket. A stack of open containers tells the builder where the next
 * value belongs, and a counter mutes it inside a left-out element. A handler that returns false
 * ends the parse, and the builder's stored error becomes the result.
 */
#include "app/data/klv_bounded_json.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/json_value.h"

namespace kelvra {

namespace {

using nlohmann::json;

// The SAX events of one document built into a tree, with every array cut at the bound.
class BoundedTreeBuilder {
public:
    BoundedTreeBuilder(json& root, std::size_t maxElements) : root_(root), maxElements_(maxElements) {}

    bool null() { return value(nullptr); }
    bool boolean(bool v) { return value(v); }
    bool number_integer(json::number_integer_t v) { return value(v); }
    bool number_unsigned(json::number_unsigned_t v) { return value(v); }
    bool number_float(json::number_float_t v, const json::string_t&) { return value(v); }
    bool string(json::string_t& v) { return value(std::move(v)); }
    bool binary(json::binary_t& v) { return value(std::move(v)); }
    bool start_object(std::size_t) { return open(json::value_t::object); }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(json::value_t::array); }
    bool end_array() { return close(); }
    bool key(json::string_t& k) {
        // slot() uses this key for the value that follows it; keys inside a skipped element have
        // no object to go to.
        if (skipping_ == 0) key_ = std::move(k);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        error_ = Error::make("kelvra.json", e.id, e.what());
        return false;
    }

    std::size_t dropped() const { return dropped_; }
    const std::optional<Error>& error() const { return error_; }

private:
    // Where the next value goes; nullptr for an array's element past the bound (counted).
    json* slot() {
        if (open_.empty()) return &root_;
        json& parent = *open_.back();
        // A repeated key finds the member already there, so the last value wins: {"a":1,"a":2}
        // ends with a = 2.
        if (parent.is_object()) return &parent[key_];
        auto& elements = parent.get_ref<json::array_t&>();
        // With a bound of 2, [7,8,9,10] keeps 7 and 8 and leaves dropped_ at 2.
        if (elements.size() >= maxElements_) {
            ++dropped_;
            return nullptr;
        }
        return &elements.emplace_back();
    }

    template <typename V>
    bool value(V&& v) {
        if (skipping_ > 0) return true;
        if (json* target = slot()) *target = json(std::forward<V>(v));
        return true;
    }

    bool open(json::value_t kind) {
        // Counted before the skip test, so a left-out element is held to the depth limit too.
        if (++depth_ > kMaxJsonDepth) {
            error_ = Error::make("kelvra.json", kJsonTooLarge,
                                 "JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
            return false;
        }
        if (skipping_ > 0) {
            ++skipping_;
            return true;
        }
        json* target = slot();
        if (!target) {
            // The container itself is the surplus element. With a bound of 1, the second element
            // of [1,[2,[3]]] sets this to 1, [3] raises it to 2, and their two closings bring it
            // back to 0, where building resumes.
            skipping_ = 1;
            return true;
        }
        *target = json(kind);
        open_.push_back(target);
        return true;
    }

    bool close() {
        --depth_;
        // Skipped containers were never pushed on open_, so popping here would lose a parent that
        // is still being filled.
        if (skipping_ > 0) {
            --skipping_;
            return true;
        }
        open_.pop_back();
        return true;
    }

    json& root_;
    const std::size_t maxElements_;
    // The containers being filled, innermost last. An array never grows while one of its elements
    // is open, so the pointers stay good.
    std::vector<json*> open_;
    json::string_t key_;
    std::size_t depth_ = 0;
    // Open containers of a left-out element (0: building).
    std::size_t skipping_ = 0;
    std::size_t dropped_ = 0;
    std::optional<Error> error_;
};

}  // namespace

Result<KLVBoundedJson> klvParseJsonKeepingElements(std::string_view text, std::size_t maxElements) {
    if (text.size() > kMaxJsonBytes) {
        return Error::make("kelvra.json", kJsonTooLarge,
                           "JSON text of " + std::to_string(text.size()) + " bytes is too long");
    }
    KLVBoundedJson read;
    BoundedTreeBuilder builder(read.value, maxElements);
    bool ok = false;
    try {
        ok = json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const std::exception& e) {
        return Error::make("kelvra.json", 101, std::string("invalid JSON: ") + e.what());
    }
    // The error is set by a syntax error or by nesting that is too deep; the partly filled tree is
    // discarded with read.
    if (!ok) return builder.error().value_or(Error::make("kelvra.json", 101, "invalid JSON"));
    read.droppedElements = builder.dropped();
    return read;
}

}  // namespace kelvra
