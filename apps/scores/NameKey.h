// Names are unique without regard to case ("Ann" and "ann" are one player), so both stores key players
// by the name in ASCII lower case and keep the spelling the player chose for display.
#pragma once

#include <string>

namespace hm {

inline std::string NameKey(const std::string& name) {
  std::string key = name;
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

}  // namespace hm
