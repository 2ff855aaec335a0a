// The endless staircase: an ordered list of corner points, extended ahead of the box in batches (one stair
// per frame) and trimmed behind it, drawn by a polyline and made solid by an edge collider. While adding a
// stair it decides where a coin and (in hardcore mode) an obstacle go, takes coins from a fixed pool, and
// creates obstacles as copies of templates; passed ones are switched off.
#pragma once

#include <vector>

#include "core/Records.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/Routine.h"
#include "platform/Transform.h"

namespace hm {

class EdgeCollider;
class PolylineRenderer;

class LevelGenerator : public Behaviour<LevelGenerator> {
 public:
  static LevelGenerator* instance;

  // ---- Tuning ----
  /// The box; its x drives building and trimming.
  Ref<Transform> player;
  /// Draws the staircase (world-space points).
  Ref<PolylineRenderer> line;
  /// The staircase's collider, on the generator's own object (points in its local space).
  Ref<EdgeCollider> lineCol;
  /// Length of the flat start segment, world units.
  float startLength = 2;
  /// Tread lengths: max bounds every tread; a tread shorter than min is short (the next riser is low).
  Length horizontalLength;
  /// Riser heights.
  Length verticalLength;
  /// Percent chance that a hardcore stair goes down; redrawn (0..99) at the start of every batch.
  float stairDownChance = 10;
  /// A batch starts when the last point is at most this far (x) ahead of the box.
  float buildDistance = 10;
  /// The coin pool, in the order free coins are taken.
  std::vector<Ref<Transform>> coins;
  /// Percent chance of a coin per stair: min in classic mode, max in hardcore mode.
  Length coinChance;
  /// Master switch for obstacles.
  bool enableObstacles = true;
  Obstacle saw, dog, spike, fist, tap, spider;
  /// Percent chance of an obstacle per stair: min after the first finished batch, max the cap.
  Length obstacleChance;
  /// Added to the obstacle chance after every further finished batch.
  float chanceMultiplier = 1;
  /// The box's width. A rising stair whose riser would close a slot (back to the nearest higher wall on
  /// its left) at least this wide but narrower than `boxWidth + pitClearance` walls in a pit the box drops
  /// into and cannot hop out of, so that stair falls instead. Narrower slots are cracks (the rift) and
  /// stay as they are. 0 turns the rule off.
  float boxWidth = 0;
  /// The room beside the box a pit needs before the riser out of it can be climbed, world units.
  float pitClearance = 0;
  /// The score check below. A developer's picture of a record, which raises the score by hand, turns it
  /// off: else the share it shows would close the game on the way back from the share sheet.
  bool checkScore = true;

  // ---- Handlers ----
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  /// On regaining focus, checks the run's score against the box's record of landings and closes the
  /// game when the score is higher: every point is appended to that record as it is scored, a restart
  /// clears both and a continue keeps both, so a higher score was written from outside.
  void OnApplicationFocus(bool focused) override;

  /// A fresh level in place, for the current game mode (the restart).
  void RebuildLevel();

  // ---- Coins and obstacles ----
  /// Puts the first free pooled coin at `position` and switches it on; nothing when none is free.
  void PlaceCoint(Vec3 position);
  /// The first free pooled coin, left where it is and inactive; null when every coin is in use.
  Transform* GetCoin();
  void PlaceSpike(Vec3 position);
  void PlaceDog(Vec3 position);
  /// The saw starts at points[0]; the next spacing rule looks at its last waypoint.
  void PlaceSaw(std::vector<Vec3> points);
  void PlaceTap(Vec3 position);
  /// Mirrored left-right on a falling stair.
  void PlaceFist(Vec3 position, float punch_distance);
  /// From the next spider template, in turn.
  void PlaceSpider(Vec3 position);
  /// Switches off coins more than 5 behind the box.
  void PoolPassedCoins();
  /// Switches off (and releases) obstacles more than 10 behind the box.
  void PoolPassedObstacles();
  void DisableCoins();
  void DisableObstacles();

  // ---- Read access ----
  const std::vector<Vec3>& levelPoints() const { return levelPoints_; }
  /// Obstacles created and not yet passed or cleared, oldest first.
  const std::vector<Ref<Transform>>& obstacles() const { return obstacles_; }
  bool building() const { return building_; }
  bool classic() const { return classic_; }
  float obs_chance() const { return obs_chance_; }
  float coins_chance() const { return coins_chance_; }
  const Obstacle* lastObstacle() const { return lastObstacle_; }
  Vec3 lastObsPos() const { return lastObsPos_; }
  int spiderIndex() const { return spiderIndex_; }
  /// Stairs added since the level was last (re)built.
  int stairsBuilt() const { return stairsBuilt_; }
  /// Obstacles created since the generator was created.
  int obstaclesCreated() const { return obstaclesCreated_; }
  /// The reach handed to the last fist placed.
  float lastPunchDistance() const { return lastPunchDistance_; }

  /// What a rebuild keeps from the staircase before (the spider rotation, the last obstacle placed and
  /// the last tread's length), for a recorded run to start from it again.
  struct Carried {
    int lastKind = -1;  ///< saw, dog, spike, fist, tap, spider as 0 to 5; -1 for none yet
    Vec3 lastObsPos{};
    float prevH = 0;
    int spiderIndex = 0;
  };
  Carried carried() const;
  void SetCarried(const Carried& c);

 private:
  void BuildStart();
  void BuildLevel(int stairCount);
  Routine Build(int length);
  void AddStair();
  void AddPoint(Vec2 position);
  void UpdateLevel();
  /// The staircase's collider takes the points as they are now.
  void UpdateCollider();
  void RemovePassedPoints();
  void PlaceSpikeOnTread();
  /// Whether a riser up from the last point would wall in a pit (see `boxWidth`).
  bool WallsInAPit() const;
  /// A copy of `kind`'s template number `index` at `position`; null (and one log line per kind) when
  /// the scene gave the kind no such template.
  Transform* CreateObstacle(const Obstacle& kind, size_t index, Vec3 position);
  void Release(Transform& obstacle);

  std::vector<Vec3> levelPoints_;
  std::vector<Vec3> pointsArray_;      // the snapshot handed to the renderer; storage reused
  std::vector<Vec2> colliderPoints_;   // the same in local space; storage reused
  std::vector<Ref<Transform>> obstacles_;
  Transform* thisT_ = nullptr;
  const Obstacle* lastObstacle_ = nullptr;
  Vec3 lastObsPos_{};
  Vec3 stairUp_{}, stairForward_{}, coinPos_{};
  float playerOffset_ = 0;
  float v_ = 0, h_ = 0, prevH_ = 0;
  float spikeOffset_ = 0;
  float obs_chance_ = 0, coins_chance_ = 0;
  float lastPunchDistance_ = 0;
  float minOffset_ = 0, currentOffset_ = 0;
  int stairDir_ = 0;
  int obsRandom_ = 0, sawRandom_ = 0;
  int spiderIndex_ = 0;
  int stairsBuilt_ = 0;
  int obstaclesCreated_ = 0;
  bool classic_ = true;
  bool building_ = false;
  bool missingReported_[6] = {};  // per kind, in the order saw, dog, spike, fist, tap, spider
};

}  // namespace hm
