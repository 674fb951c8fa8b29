// Compiled into the layering probes only; never built.
namespace kelvra::layering_probe {
int probe() { return 0; }
}  // namespace kelvra::layering_probe
