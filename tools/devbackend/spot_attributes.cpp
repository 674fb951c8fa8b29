/*
 * Builds the attribute groups of a spot as a JSON array, purely from its arguments, with no shared
 * state, so worker threads need no lock here. The spot's id picks one of two fixed groups, and any
 * other id falls through to an empty array. The "getSpotAttributes" handler looks the spot up,
 * passes the request's "Host" header as `host` and puts the result under "attributes".
 */
#include "devbackend/spot_attributes.h"

#include "devbackend/fixtures.h"

namespace kelvra::devbackend {

// `spot` may be null, as the lookup by id or point can find nothing, so that test has to stay
// ahead of the id comparisons, which dereference it.
nlohmann::json spotAttributesFor(const FixtureSpot* spot, const std::string& host) {
    // An explicit array, because a default-constructed json would be sent as null instead of [].
    if (!spot) return nlohmann::json::array();
    if (spot->id == kSkiResortSpotID) {
        const auto image = [&host](const char* card) { return "http://" + host + "/images/cards/" + card + ".png"; };
        // The json::array call keeps the outer level a list even with one group in it; inside,
        // nlohmann turns a brace list of string-keyed pairs into an object. Figures are written as
        // strings, "12.5" and not 12.5, and the year-round flag is "0"; only "photos" holds an
        // array.
        return nlohmann::json::array({{{"type", "ski-resort"},
                                       {"fields",
                                        {{"resort_name", spot->name + " Ski Resort"},
                                         {"region_name", "Haute-Savoie"},
                                         {"photos", {image("3"), image("4")}},
                                         {"resort_trail_map_url", image("5")},
                                         {"slopes_easy_km", "12.5"},
                                         {"slopes_intermediate_km", "30"},
                                         {"slopes_difficult_km", "8"},
                                         {"ski_routes_km", "4"},
                                         {"freeride_km", "15"},
                                         {"lift_count_gondola", "3"},
                                         {"lift_count_tramway", "1"},
                                         {"lift_count_funicular", "1"},
                                         {"lift_count_chairlift", "12"},
                                         {"lift_count_tbar", "6"},
                                         {"lift_count_ropetow", "2"},
                                         {"lift_count_cograilway", "1"},
                                         {"lift_count_combined", "1"},
                                         {"lift_time_open", "08:30"},
                                         {"lift_time_close", "16:45"},
                                         {"lift_alt_top", "2100"},
                                         {"lift_alt_bottom", "1200"},
                                         {"skipass_price_currency", "EUR"},
                                         {"skipass_price_adults", "45"},
                                         {"skipass_price_children", "32.5"},
                                         {"season_start_month", "12"},
                                         {"season_end_month", "4"},
                                         {"season_year_round", "0"},
                                         {"info_center_tel", "+33 (4) 50-12-34-56"},
                                         {"info_center_email", "info@resort.kelvrapro.example"},
                                         {"info_center_web", "http://" + host + "/pages/resort/" + std::to_string(spot->id)}}}}});
    }
    // The link ends in the spot's id, here /pages/brand/3. The asterisks in the English text go
    // out as they are.
    if (spot->id == kBrandSpotID) {
        return nlohmann::json::array({{{"type", "brand-spot"},
                                       {"fields",
                                        {{"line_text", "Sponsored by the Kite Shop"},
                                         {"line_text_de", "Gesponsert vom Kite Shop"},
                                         {"line_text_en", "Your **Kite Shop** on this beach"},
                                         {"url", "http://" + host + "/pages/brand/" + std::to_string(spot->id)}}}}});
    }
    return nlohmann::json::array();
}

}  // namespace kelvra::devbackend
