#pragma once
// The map page of the developer catalogue: the map kit in four scenes, each a screen-sized view.
//
//  - "map-world": the base map of the world at zoom 2;
//  - "map-coast-markers": a coast at zoom 10 with 2,000 markers;
//  - "map-info-window": a selected marker's information window among a few markers, with the
//    my-location dot when the location source has a position;
//  - "map-mbtiles": a translucent MBTiles overlay over the base map.
//
// The base map is the "basic2" style of the map-data server ($KELVRA_BACKEND_URL); without it
// the maps show their background colour. Tiles arrive on the main queue: a headless caller pumps
// it with `waitForMapTiles` before drawing the scene.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/geometry/geometry.h"

namespace kelvra {
class View;
}

namespace kelvra::host::catalogue {

struct MapPageOptions {
    Size size{375, 812};
    // The MBTiles file of the overlay scene; none: a sample is written to the temporary folder.
    std::optional<std::filesystem::path> overlayFile;
};

struct MapPageScene {
    std::string name;   // also the file name of its screenshot, without ".png"
    std::string title;  // the caption over the scene
    std::shared_ptr<View> view;
};

std::vector<MapPageScene> makeMapPageScenes(const MapPageOptions& options = {});

// Writes a small MBTiles file: translucent tiles of a banded colour field over Europe and the
// eastern Atlantic, zoom levels 2 to 5, rows from the south as the format numbers them.
Result<std::filesystem::path> writeSampleOverlayMBTiles(const std::filesystem::path& path);

// Runs the main queue until no map in the view tree is loading tiles (drawing the tree once first,
// as drawing asks for the tiles), or until the timeout; false on timeout.
bool waitForMapTiles(View& root, double timeoutSeconds = 20);

}  // namespace kelvra::host::catalogue
