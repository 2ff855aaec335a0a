// Shared helpers of the game: its own clocks (the engine's with the game speed taken out), sound
// playing from SFX records, conversions between value types, and booleans in the preference store.
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "core/Records.h"
#include "platform/AudioSource.h"
#include "platform/Math.h"
#include "platform/Transform.h"

namespace hm {

class Core {
 public:
  Core() = delete;

  // ---- Time. The unscaled pair divides by GameManager::instance->gameSpeed, so gameplay motion does
  // not speed up with the global time scale; they need the game manager to exist. ----
  /// The engine's frame time, scaled by the global time scale.
  static float deltaTime();
  /// The engine's frame time divided by the game speed.
  static float unscaledDeltaTime();
  /// The engine's unscaled frame time.
  static float globalDeltaTime();
  /// Scaled time since start.
  static float time();
  /// Scaled time since start divided by the game speed.
  static float unscaledTime();
  /// Unscaled time since start.
  static float globalTime();

  // ---- Sound: each replaces whatever `source` was playing. ----
  /// Plays `sfx` at `pitch`, or at sfx.pitch when `pitch` is exactly 0.
  static void PlaySound(AudioSource& source, const SFX& sfx, float pitch);
  /// Plays one record chosen uniformly at random (the list must not be empty).
  static void PlaySound(AudioSource& source, std::span<const SFX> sfx);
  /// Plays `clip`, keeping the source's volume and pitch.
  static void PlaySound(AudioSource& source, const AudioClip* clip);

  // ---- Conversions ----
  /// (x, y) of each point into `out` (resized, its storage reused); returns `out`.
  static std::vector<Vec2>& toVector2Array(std::span<const Vec3> points, std::vector<Vec2>& out);
  static Vec2 getV3fromV2(Vec3 p) { return {p.x, p.y}; }
  /// Converts world points in place into the local space of `t`; returns the same span.
  static std::span<Vec2> ToLocalSpace(std::span<Vec2> points, const Transform& t);
  /// The complementary colour, fully opaque.
  static Rgba Invert(Rgba c) { return {1 - c.r, 1 - c.g, 1 - c.b, 1}; }
  /// A label's colour on `background`: the complementary one, unless it is about as bright (a mid grey
  /// inverts to itself) and the label could not be read; then black or white, whichever stands out more.
  static Rgba LabelColor(Rgba background);
  /// The contrast of two colours' brightness, 1 (none) to 21 (black on white), as readability rules
  /// measure it.
  static float ContrastRatio(Rgba a, Rgba b);
  /// The first four floats as r, g, b, a (the span must hold at least four).
  static Rgba FromArray(std::span<const float> a) { return {a[0], a[1], a[2], a[3]}; }
  static std::array<float, 4> ToArray(Rgba c) { return {c.r, c.g, c.b, c.a}; }

  // ---- Booleans in the preference store ----
  static void SetBool(std::string_view key, bool value);
  /// True only when the stored int is exactly 1.
  static bool GetBool(std::string_view key);
};

}  // namespace hm
