#pragma once
// The spot forecast screen's own list rows: the rose and map, the wind bar and the options row,
// and the head widgets' lite card and snow panel.

namespace kelvra {

// Adds the rows to every default section-controller builder made afterwards (start-up,
// main thread; calling it again adds nothing).
void KLVSpotForecastRegisterDefaultRows();

}  // namespace kelvra
