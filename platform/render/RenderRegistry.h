// The drawable components that are enabled on active objects, as the frame builder finds them. Each
// drawing component adds itself when enabled and leaves when disabled, so the renderer never walks the
// scene or looks components up by type. One scene exists at a time, so one registry serves it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace hm {

class SpriteRenderer;
class SpriteMask;
class PolylineRenderer;
class ParticleEffect;
class Camera;
class UICanvas;

/// A number that grows with every drawable created, copies included: the tie-break of the draw order.
class CreationStamp {
 public:
  CreationStamp() : value_(Next()) {}
  CreationStamp(const CreationStamp&) : value_(Next()) {}
  CreationStamp& operator=(const CreationStamp&) { return *this; }
  uint64_t value() const { return value_; }

 private:
  static uint64_t Next();
  uint64_t value_;
};

struct RenderRegistry {
  std::vector<SpriteRenderer*> sprites;
  std::vector<SpriteMask*> masks;
  std::vector<PolylineRenderer*> polylines;
  std::vector<ParticleEffect*> particles;
  std::vector<Camera*> cameras;
  std::vector<UICanvas*> canvases;

  static RenderRegistry& Get();

  template <class T>
  static void Add(std::vector<T*>& list, T* item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
  }
  template <class T>
  static void Remove(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);  // keeps the order of the others
  }
};

}  // namespace hm
