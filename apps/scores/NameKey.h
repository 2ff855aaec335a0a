// Names are unique without regard to case ("Ann" and "ann" are one player), so both stores key players
// by the name in ASCII lower case and keep the spelling the player chose for display. Names that only
// look alike are one name too: a new name is refused when its skeleton is another's.
#pragma once

#include <string>

namespace hm {

inline std::string NameKey(const std::string& name) {
  std::string key = name;
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

/// What a name looks like in most fonts: lower case, the letters and digits that pass for one another
/// as one (I, l, i, 1; O, 0; S, 5; Z, 2; B, 8; rn, m; vv, w; cl, d), and a run of one separator as one.
inline std::string NameSkeleton(const std::string& name) {
  std::string lower = NameKey(name), out;
  for (size_t i = 0; i < lower.size(); ++i) {
    char c = lower[i];
    const char next = i + 1 < lower.size() ? lower[i + 1] : '\0';
    if ((c == 'r' && next == 'n') || (c == 'v' && next == 'v') || (c == 'c' && next == 'l')) {
      out += c == 'r' ? 'm' : c == 'v' ? 'w' : 'd';
      ++i;
      continue;
    }
    switch (c) {
      case 'i': case '1': c = 'l'; break;
      case '0': c = 'o'; break;
      case '5': c = 's'; break;
      case '2': c = 'z'; break;
      case '8': c = 'b'; break;
      default: break;
    }
    const bool separator = c == ' ' || c == '_' || c == '-' || c == '.';
    if (separator && !out.empty() && out.back() == c) continue;
    out += c;
  }
  return out;
}

}  // namespace hm
