// The obstacle kinds by name, as the headless summary, the showcase and the tests tell them apart.
#pragma once

#include <string_view>

namespace hm {

class GameObject;

/// "saw", "dog", "spike", "fist", "tap" or "spider", by the component on the root object that `part`
/// belongs to; "" for anything else (or null).
std::string_view ObstacleKind(const GameObject* part);

}  // namespace hm
