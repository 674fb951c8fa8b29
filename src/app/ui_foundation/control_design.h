#pragma once
// The application's flat look for two platform controls, in the colours of the colour theme chosen
// at the moment of the call (a later theme switch restyles nothing until the call is made again).

namespace kelvra {

class SearchBar;
class SegmentedControl;

// No background and no dividers; segments are plain titles: the application font 11 in the tint
// colour at 80 %, the selected one semibold 11 in the accent colour.
void klvConfigureDefaultDesign(SegmentedControl& control);

// A clear bar tinted in the theme's tint colour, with the application's search and clear icons.
// Also sets, for every search bar made from now on, the tint colour and the application font 14 of
// contained labels and text fields (SearchBar::appearance()).
void klvConfigureClearDesign(SearchBar& bar);

}  // namespace kelvra
