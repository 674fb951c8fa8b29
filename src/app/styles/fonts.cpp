/*
 * Maps each weight the application asks for to a face name and passes the size on unchanged. Light
 * and ultra-light resolve to the regular face, so at an equal size they cannot be told apart from
 * the plain font.
 */
#include "app/styles/fonts.h"

namespace kelvra {

std::optional<Font> ztmFontOfSize(double size) { return Font::named("GraphikLCG-Regular", size); }
std::optional<Font> ztmBoldFontOfSize(double size) { return Font::named("GraphikLCG-Bold", size); }
std::optional<Font> ztmSemiboldFontOfSize(double size) { return Font::named("GraphikLCG-Semibold", size); }
std::optional<Font> ztmMediumFontOfSize(double size) { return Font::named("GraphikLCG-Medium", size); }
std::optional<Font> ztmLightFontOfSize(double size) { return Font::named("GraphikLCG-Regular", size); }
std::optional<Font> ztmUltraLightFontOfSize(double size) { return Font::named("GraphikLCG-Regular", size); }
std::optional<Font> ztmNumberFontOfSize(double size) { return Font::named("PTSans-Narrow", size); }
std::optional<Font> ztmNumberBoldFontOfSize(double size) { return Font::named("PTSans-NarrowBold", size); }

}  // namespace kelvra
