/*
 * Picks a pose from bool parameters and moves a target transform towards it. Parameters are stored
 * as parallel name and value lists indexed by id, and states refer to them by that id. Update
 * evaluates the states afresh each time and eases, while Snap makes the same choice and sets the
 * pose outright. When no state holds, the target stays where it is.
 */
#include "platform/render/Animator.h"

#include <cmath>

#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace hm {

int Animator::AddParameter(std::string_view name) {
  int id = ParameterId(name);
  if (id >= 0) return id;
  names_.emplace_back(name);
  values_.push_back(0);
  return static_cast<int>(names_.size()) - 1;
}

int Animator::ParameterId(std::string_view name) const {
  for (size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == name) return static_cast<int>(i);
  return -1;
}

// Ids out of range are ignored, which is what lets the overload by name pass on the -1 of an
// unknown name.
void Animator::SetBool(int id, bool value) {
  if (id >= 0 && id < static_cast<int>(values_.size())) values_[static_cast<size_t>(id)] = value ? 1 : 0;
}

bool Animator::GetBool(int id) const {
  return id >= 0 && id < static_cast<int>(values_.size()) && values_[static_cast<size_t>(id)] != 0;
}

void Animator::SetBool(std::string_view name, bool value) { SetBool(ParameterId(name), value); }

int Animator::AddState(std::string name, const Pose& pose, std::initializer_list<Condition> conditions) {
  states_.push_back(State{std::move(name), std::vector<Condition>(conditions), pose});
  return static_cast<int>(states_.size()) - 1;
}

// The view points into states_, so adding a state may invalidate it.
std::string_view Animator::currentStateName() const {
  return current_ < 0 ? std::string_view{} : std::string_view{states_[static_cast<size_t>(current_)].name};
}

// The first match wins, so order is priority. An unknown parameter id reads as false and therefore
// satisfies a condition that asks for false.
int Animator::Evaluate() const {
  for (size_t i = 0; i < states_.size(); ++i) {
    bool holds = true;
    for (const Condition& c : states_[i].conditions)
      if (GetBool(c.parameter) != c.value) holds = false;
    if (holds) return static_cast<int>(i);
  }
  return -1;
}

Transform& Animator::Target() const { return target ? *target : transform(); }

void Animator::Snap() {
  current_ = Evaluate();
  if (current_ < 0) return;
  const Pose& p = states_[static_cast<size_t>(current_)].pose;
  Transform& t = Target();
  t.SetLocalPosition(p.localPosition);
  t.SetLocalRotation(p.localRotation);
  t.SetLocalScale(p.localScale);
}

void Animator::RemapReferences(const CloneMap& map) { target.Remap(map); }

void Animator::Update() {
  current_ = Evaluate();
  if (current_ < 0) return;
  const Clock& c = scene().clock();
  float dt = unscaledTime ? c.unscaledDeltaTime : c.deltaTime;
  // Frame-rate independent ease: the same share of the remaining way per second at any frame rate.
  float k = transitionSpeed <= 0 ? 1.0f : 1.0f - std::exp(-transitionSpeed * dt);
  // At speed 12 and a frame of 1/60 s, k is 1 - exp(-0.2), about 0.18 of the remaining way; a zero
  // frame time leaves the target still unless the speed is 0 or less, where k is 1.
  const Pose& p = states_[static_cast<size_t>(current_)].pose;
  Transform& t = Target();
  t.SetLocalPosition(Mathf::Lerp(t.localPosition(), p.localPosition, k));
  t.SetLocalRotation(t.localRotation() + Mathf::DeltaAngle(t.localRotation(), p.localRotation) * k);
  t.SetLocalScale(Mathf::Lerp(t.localScale(), p.localScale, k));
}

}  // namespace hm
