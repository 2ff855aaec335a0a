// Tags and layers are names in the scene, resolved once into ids at set-up; game code compares ids.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace hm {

using TagId = int;

class Tags {
 public:
  /// The id of a tag name; the same name always gives the same id. 0 is "Untagged".
  static TagId Id(std::string_view name);
  static const std::string& Name(TagId id);
};

/// Up to 32 named layers. Layer 0 is "Default".
class Layers {
 public:
  static constexpr int kCount = 32;
  Layers();
  void Define(int index, std::string name);
  /// The layer's index, or -1 when no layer has that name.
  int NameToLayer(std::string_view name) const;
  const std::string& LayerToName(int index) const { return names_[static_cast<size_t>(index)]; }
  /// A bit mask of the named layers (unknown names add nothing).
  unsigned GetMask(std::initializer_list<std::string_view> names) const;

 private:
  std::array<std::string, kCount> names_;
};

}  // namespace hm
