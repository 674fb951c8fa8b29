#pragma once
// Start-up: teaches the forecast parser to read a spot's "attributes" and "snow_report" into
// attribute storages, and the forecast table to read the lift altitudes out of them. Main thread.

namespace kelvra {

void KLVInstallSpotInfoReaders();

}  // namespace kelvra
