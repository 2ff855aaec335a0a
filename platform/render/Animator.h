// A small animation state machine driven by named bool parameters (the head's "hide", "hide_hit",
// "pushed"). Each state has conditions on the parameters and a pose (local position, rotation, scale)
// for a target transform. Every frame the first state, in the order added, whose conditions all hold
// becomes current, and the target eases towards its pose. A state without conditions always holds, so
// the default state is added last. Parameter names are resolved to ids once, at set-up.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/Transform.h"

namespace hm {

class Animator : public Behaviour<Animator> {
 public:
  struct Pose {
    Vec3 localPosition{};
    float localRotation = 0;
    Vec3 localScale{1, 1, 1};
  };
  struct Condition {
    int parameter;  ///< id from AddParameter / ParameterId
    bool value;     ///< the value the parameter must have
  };
  struct State {
    std::string name;
    std::vector<Condition> conditions;
    Pose pose;
  };

  /// The transform the poses move; the animator's own when unset.
  Ref<Transform> target;
  /// How fast the target approaches the current pose: the fraction of the way covered per second is
  /// about this value (exponential ease). 0 snaps at once.
  float transitionSpeed = 12;
  /// Eases with the frame time unaffected by the global time scale.
  bool unscaledTime = false;

  /// Declares a bool parameter (false) and returns its id; an existing name returns its id.
  int AddParameter(std::string_view name);
  /// The id of a declared parameter, -1 when unknown (set-up only: a string search).
  int ParameterId(std::string_view name) const;
  void SetBool(int id, bool value);
  bool GetBool(int id) const;
  /// By name, for set-up and tools; unknown names are ignored.
  void SetBool(std::string_view name, bool value);

  /// Appends a state; returns its index.
  int AddState(std::string name, const Pose& pose, std::initializer_list<Condition> conditions = {});
  const std::vector<State>& states() const { return states_; }
  /// The current state's index (-1 when no state holds), as of the last update.
  int currentState() const { return current_; }
  std::string_view currentStateName() const;
  /// Picks the current state and puts the target exactly in its pose (no easing).
  void Snap();

  void RemapReferences(const CloneMap& map) override;
  void Start() override { Snap(); }
  void Update() override;

 private:
  int Evaluate() const;
  Transform& Target() const;

  std::vector<std::string> names_;
  std::vector<char> values_;
  std::vector<State> states_;
  int current_ = -1;
};

}  // namespace hm
