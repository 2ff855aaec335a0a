/*
 * Tag ids are positions in one shared list that is only appended to, so an id stays valid once
 * given. Each Layers object holds its own fixed array of names.
 */
#include "platform/Tags.h"

#include <vector>

namespace hm {
namespace {
std::vector<std::string>& TagNames() {
  static std::vector<std::string> names{"Untagged"};
  return names;
}
}  // namespace

TagId Tags::Id(std::string_view name) {
  auto& names = TagNames();
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<TagId>(i);
  names.emplace_back(name);
  return static_cast<TagId>(names.size() - 1);
}

// The reference holds only until Id adds a name, which may move the strings.
const std::string& Tags::Name(TagId id) {
  static const std::string unknown;
  auto& names = TagNames();
  return id >= 0 && static_cast<size_t>(id) < names.size() ? names[static_cast<size_t>(id)] : unknown;
}

Layers::Layers() { names_[0] = "Default"; }

void Layers::Define(int index, std::string name) {
  // Index 0 and anything outside 1 to 31 are ignored, so "Default" keeps its name.
  if (index > 0 && index < kCount) names_[static_cast<size_t>(index)] = std::move(name);
}

int Layers::NameToLayer(std::string_view name) const {
  // Unnamed slots hold empty strings, so an empty name would match the first of them.
  if (name.empty()) return -1;
  for (int i = 0; i < kCount; ++i)
    if (names_[static_cast<size_t>(i)] == name) return i;
  return -1;
}

unsigned Layers::GetMask(std::initializer_list<std::string_view> names) const {
  unsigned mask = 0;
  for (auto n : names) {
    int l = NameToLayer(n);
    if (l >= 0) mask |= 1u << l;
  }
  return mask;
}

}  // namespace hm
