/*
 * Wraps platform calls for the rest of the game: clocks, sounds, point conversions, stored
 * booleans and readable label colours. It keeps no state of its own; the two clocks that take the
 * game speed out read it from the live GameManager on each call. The label colour rests on a chain
 * of helpers, from luminance to contrast ratio to choice.
 */
#include "core/Core.h"

#include <algorithm>
#include <cmath>

#include "flow/GameManager.h"
#include "platform/Prefs.h"
#include "platform/Random.h"
#include "platform/Time.h"

namespace hm {
namespace {
float GameSpeed() { return GameManager::instance->gameSpeed; }
}  // namespace

float Core::deltaTime() { return Time::deltaTime(); }
float Core::unscaledDeltaTime() { return Time::deltaTime() / GameSpeed(); }
float Core::globalDeltaTime() { return Time::unscaledDeltaTime(); }
float Core::time() { return Time::time(); }
float Core::unscaledTime() { return Time::time() / GameSpeed(); }
float Core::globalTime() { return Time::unscaledTime(); }

void Core::PlaySound(AudioSource& source, const SFX& sfx, float pitch) {
  source.clip = sfx.clip;
  source.volume = sfx.volume;
  source.pitch = pitch == 0 ? sfx.pitch : pitch;
  source.Play();
}

void Core::PlaySound(AudioSource& source, std::span<const SFX> sfx) {
  // The upper bound is excluded, so three records draw index 0, 1 or 2.
  const SFX& pick = sfx[static_cast<size_t>(Random::Range(0, static_cast<int>(sfx.size())))];
  // Passing 0 selects the record's own pitch.
  PlaySound(source, pick, 0);
}

void Core::PlaySound(AudioSource& source, const AudioClip* clip) {
  source.clip = clip;
  source.Play();
}

std::vector<Vec2>& Core::toVector2Array(std::span<const Vec3> points, std::vector<Vec2>& out) {
  out.resize(points.size());
  for (size_t i = 0; i < points.size(); ++i) out[i] = getV3fromV2(points[i]);
  return out;
}

std::span<Vec2> Core::ToLocalSpace(std::span<Vec2> points, const Transform& t) {
  // Points are placed at world z = 0, and the local z is dropped.
  for (Vec2& p : points) p = t.InverseTransformPoint(Vec3(p.x, p.y, 0)).xy();
  return points;
}

void Core::SetBool(std::string_view key, bool value) { Prefs::Current().SetInt(key, value ? 1 : 0); }
bool Core::GetBool(std::string_view key) { return Prefs::Current().GetInt(key) == 1; }

namespace {
/// Relative luminance of an sRGB colour.
float Luminance(Rgba c) {
  auto lin = [](float v) {
    v = Mathf::Clamp01(v);
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
  };
  return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}
/// Below this the complementary label blurs into its box. Lower than the 3 that rules ask of large
/// text: the hue apart still helps, and most colours keep their complementary label.
constexpr float kLeastLabelContrast = 1.5f;
}  // namespace

float Core::ContrastRatio(Rgba a, Rgba b) {
  const float la = Luminance(a), lb = Luminance(b);
  // The 0.05 keeps the divisor above zero, and larger over smaller makes the argument order
  // irrelevant.
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

Rgba Core::LabelColor(Rgba background) {
  const Rgba inverted = Invert(background);
  if (ContrastRatio(background, inverted) >= kLeastLabelContrast) return inverted;
  constexpr Rgba kBlack{0, 0, 0, 1}, kWhite{1, 1, 1, 1};
  // For grey 0.5 the inverse gives ratio 1, so this decides: luminance is about 0.21, black scores
  // about 5.3 and white 4.0, hence black. A tie also goes to black.
  return ContrastRatio(background, kBlack) >= ContrastRatio(background, kWhite) ? kBlack : kWhite;
}

}  // namespace hm
