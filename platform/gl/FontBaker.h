// Bakes a TrueType font into a Font (metrics and alpha atlas) with stb_truetype.
#pragma once

#include <string>

#include "platform/ui/Font.h"

namespace hm {

/// A sans-serif system font that exists on the machines we build on, or an empty string.
std::string DefaultFontPath();

/// Loads `path` and bakes printable ASCII at `pixelSize` into `out`. False (and a log line) on failure.
bool BakeFont(const std::string& path, float pixelSize, Font& out);

}  // namespace hm
