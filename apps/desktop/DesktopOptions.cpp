#include "apps/desktop/DesktopOptions.h"

#include <cstdio>

namespace hm {

const char* DesktopUsage() {
  return "usage: hollowmere [--screenshot FILE] [--frames N] [--offscreen] [--size WxH]\n"
         "                  [--dt SECONDS] [--seed N] [--data-dir DIR]\n"
         "Plays the game in a window. With --frames it quits after N frames; with --screenshot it writes\n"
         "the last frame to FILE as a PNG (and steps at the fixed --dt, so the picture is reproducible).\n";
}

DesktopOptions ParseDesktopOptions(const std::vector<std::string>& args) {
  DesktopOptions o;
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--screenshot" || a == "--size") {
      if (i + 1 >= args.size()) {
        o.run.error = a + " needs a value";
        return o;
      }
      const std::string& v = args[++i];
      if (a == "--screenshot") {
        o.screenshot = v;
        continue;
      }
      int w = 0, h = 0;
      if (std::sscanf(v.c_str(), "%dx%d", &w, &h) != 2 || w < 16 || h < 16 || w > 8192 || h > 8192) {
        o.run.error = "--size wants WIDTHxHEIGHT, 16 to 8192 each";
        return o;
      }
      o.width = w;
      o.height = h;
    } else if (a == "--offscreen") {
      o.offscreen = true;
    } else {
      if (a == "--frames") o.framesGiven = true;
      rest.push_back(a);
    }
  }
  o.run = ParseHeadlessOptions(rest);
  if (o.run.error.empty() && !o.screenshot.empty() && !o.framesGiven) o.run.frames = 60;
  if (!o.screenshot.empty()) o.framesGiven = true;
  return o;
}

}  // namespace hm
