// A spider that lives in a hole above the staircase and hangs from it on a thread (a distance joint
// between its body and the anchor). It roams up and down the thread, pausing at random lengths; when the
// box passes below while it is out of its hole it flies at the box, catches it and hauls it up, stop by
// stop, and eats it at the top. A video spider (marked by an icon) offers an ad instead of ending the run.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Records.h"
#include "platform/Component.h"
#include "platform/Ref.h"

namespace hm {

class DistanceJoint;
class GameObject;
class Rigidbody;
class SpriteRenderer;
class Transform;

class Spider : public Behaviour<Spider> {
 public:
  // ---- Tuning ----
  /// Editor aid only: the crack's width.
  float width = 0;
  /// Layers the ground probe ignores, one bit each.
  uint32_t ignoreMask = 0;
  /// The thread's anchor, at the top; the ground probe starts here.
  Ref<Transform> thisT;
  /// The spider's body.
  Ref<Transform> spiderT;
  /// Dynamic while it hangs on the thread, kinematic while it flies at the box.
  Ref<Rigidbody> spiderBody;
  /// Lower edge of the hole: a spider above it is inside.
  Ref<Transform> crackStart;
  /// Joins the body to the anchor; its distance is the thread's length.
  Ref<DistanceJoint> joint;
  /// How many random stops besides the top and the bottom (max excluded).
  MinMax pointsCount;
  /// Speed of the flight at the box, units per second.
  float attackSpeed = 10;
  /// Pause at each stop while roaming, seconds.
  Length stopTime;
  /// Thread speed while roaming.
  Length speed;
  /// Thread speed after a catch, and once a speech bubble has been shown.
  Length liftSpeed;
  /// The lowest stop keeps the spider this far above the ground.
  float groundOffset = 0.35f;
  /// Radius of the ground probe.
  float checkRadius = 0.1f;
  /// Size of the box it catches: a thread that holds the box is never longer than lets it hang clear of
  /// the stairs under the anchor, and of those a little to either side, where its swing carries it.
  Vec2 holdSize{0.5f, 0.5f};
  /// Cap, in percent, of the chance of a video spider.
  float adChance = 15;
  /// Marks a video spider; enabled only on one.
  Ref<SpriteRenderer> adIcon;
  /// Percent chance that a speech bubble is shown, each time one may be.
  float dialogueChance = 50;
  /// How far below the crack the spider must be to talk.
  float minDialogueOffset = 0.15f;
  Ref<GameObject> catchDialogues;
  Ref<GameObject> eatDialogue;
  Ref<GameObject> adDialogue;

  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void RemapReferences(const CloneMap& map) override;

  /// Builds the stops and the first target; called 1.5 s after the first frame.
  void InitSpider();
  /// Distance from the anchor down to whatever the probe meets first; 0 when it meets nothing.
  float GroundDistance() const;
  /// Starts the flight at the box, if the spider is out of its hole and the box below it.
  void Attack();
  /// Ends the run once the box has been eaten (a video spider offers its ad instead).
  void GameOver();
  /// The box is held by this spider.
  bool Attacked() const;
  /// Far enough below the crack for a speech bubble to read.
  bool CanTalk() const;
  /// The thread, the flight and the catch, once per physics step.
  void SpiderBehaviuor();

  // ---- Read access for tests and the presentation ----
  const std::vector<float>& points() const { return points_; }
  int count() const { return count_; }
  bool initialized() const { return initialized_; }
  bool attacking() const { return attack_; }
  bool canAttack() const { return canAttack_; }
  bool playerDead() const { return playerDead_; }
  bool videoSpider() const { return videoSpider_; }
  bool drawDialogue() const { return drawDialogue_; }
  float targetDistance() const { return targetDistance_; }
  float groundDistance() const { return groundDistance_; }
  float videoSpiderChance() const { return videoSpiderChance_; }

 private:
  /// The longest thread that holds the box clear of the stairs under the anchor.
  float HoldLength() const;
  /// A stop drawn from the list.
  float RandomPoint() const;
  void ShowDialogue(GameObject* bubble);

  std::vector<float> points_;
  float groundDistance_ = 0;
  float delay_ = 0;
  float curDistance_ = 0;
  float targetDistance_ = 0;
  float curSpeed_ = 0;
  int count_ = 0;
  bool canAttack_ = false;
  bool attack_ = false;
  bool initialized_ = false;
  Ref<Transform> player_;
  bool playerDead_ = false;
  float randomDistance_ = 0;
  bool videoSpider_ = false;
  bool drawDialogue_ = false;
  float videoSpiderChance_ = 0;
};

}  // namespace hm
