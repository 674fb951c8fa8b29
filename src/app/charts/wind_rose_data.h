#pragma once
// What a wind rose shows: direction sectors of stacked coloured shares (how often the wind blew
// from each direction, split by speed class), or one selected moment with its wind and swell
// directions and captions. Plain records.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry/color.h"

namespace kelvra {

// One stacked share: its radial length in units of the rose's span from the inner circle (0) to
// the outer circle (1), and its fill colour.
struct YQWindRoseSectorValue {
    double power = 0;
    std::optional<Color> color;
};

// One direction sector: centred on `angle` (compass bearing, degrees) and `angleWidth` degrees
// wide; its shares are stacked outwards, innermost first.
class YQWindRoseSector {
public:
    double angle = 0;
    double angleWidth = 0;

    // Appends the share; nothing for null.
    void addSectorValue(const std::shared_ptr<YQWindRoseSectorValue>& value);
    // A copy of the list: changing it leaves the sector alone.
    std::vector<std::shared_ptr<YQWindRoseSectorValue>> sectorValues() const { return values_; }
    // The sum of the shares' powers (0 for none).
    double sectorLengthInAbsolute() const;

private:
    std::vector<std::shared_ptr<YQWindRoseSectorValue>> values_;
};

// The selected moment. Directions in degrees as the forecast gives them; none hides an arrow.
// The markdown captions (bold between double asterisks) are the ones shown on the arrows.
struct YQWindRoseDataSelectedData {
    std::optional<double> windDirection;
    std::optional<std::string> windDesc;
    std::optional<std::string> windDescMarkdown;
    std::optional<double> swellDirection;
    std::optional<std::string> swellDescr;
    std::optional<std::string> swellDescrMarkdown;
};

// The content of one rose: with a selected moment the rose shows its arrows instead of the
// sectors.
struct YQWindRoseData {
    std::vector<std::shared_ptr<YQWindRoseSector>> sectors;
    std::optional<YQWindRoseDataSelectedData> selectedData;
};

}  // namespace kelvra
