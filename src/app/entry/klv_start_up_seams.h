#pragma once
// What start-up connects between layers that do not link each other: the shared spot data source
// gets the session's sports, launch count and the popular list's A/B flags; the backend client
// gets the encoder that turns a picture into PNG bytes; the frame-drop logger gets the platform's
// display link; a spot added through the backend becomes a favourite. Main thread only.

namespace kelvra {

class KLVSpotDataSource;

// The session's activity mask and launch count and the two popular-list flags, read anew for each
// popular list; the search engine and the backend request stay as they are.
void KLVConnectSpotDataSourceToSession(KLVSpotDataSource& dataSource);
// Pictures (platform images) become PNG bytes; an empty image none.
void KLVInstallPictureEncoder();
// KLVDebugTickManager watches the platform's display link.
void KLVInstallDebugTickDisplayLink();

// A spot added through the backend (KLVAPIFeatures::addNewSpotWithName) becomes one of the
// favourites, and the backend's favourite count of it goes up.
void KLVInstallFavoriteToggler();

// All of the above, on the shared data source.
void KLVConnectStartUpSeams();

}  // namespace kelvra
