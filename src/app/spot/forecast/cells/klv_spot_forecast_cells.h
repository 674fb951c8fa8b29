#pragma once
// The spot forecast screen's own list rows: the rose and map, the wind bar and the options row.

namespace kelvra {

// Adds the three rows to every default section-controller builder made afterwards (start-up,
// main thread; calling it again adds nothing).
void KLVSpotForecastRegisterDefaultRows();

}  // namespace kelvra
