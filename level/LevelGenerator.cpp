#include "level/LevelGenerator.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "core/Chance.h"
#include "core/Core.h"
#include "flow/GameManager.h"
#include "obstacles/Fist.h"
#include "obstacles/Saw.h"
#include "player/Player.h"
#include "platform/GameObject.h"
#include "platform/Random.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/physics/EdgeCollider.h"
#include "platform/render/PolylineRenderer.h"

namespace hm {

LevelGenerator* LevelGenerator::instance = nullptr;

void LevelGenerator::OnEnable() { instance = this; }

void LevelGenerator::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void LevelGenerator::OnApplicationFocus(bool focused) {
  if (!focused || !checkScore || !GameManager::instance || !Player::instance) return;
  if (GameManager::instance->GetScore() > static_cast<int>(Player::instance->positions().size())) {
    Log::Write("Score check failed");
    Application::Quit();
  }
}

void LevelGenerator::Start() {
  thisT_ = &transform();
  levelPoints_.reserve(256);
  pointsArray_.reserve(256);
  colliderPoints_.reserve(256);
  // The line and the collider copy these buffers at every batch's end: room for as many points once.
  if (line) line->Reserve(256);
  if (lineCol) lineCol->Reserve(256);
  BuildStart();
}

void LevelGenerator::Update() {
  if (levelPoints_.empty() || !player) return;
  playerOffset_ = levelPoints_.back().x - player->position().x;
  if (playerOffset_ <= buildDistance && !building_) BuildLevel(5);
  RemovePassedPoints();
}

// ---------------------------------------------------------------------------------------------------
// Building

void LevelGenerator::BuildStart() {
  classic_ = GameManager::gameMode == 0;
  coins_chance_ = classic_ ? coinChance.min : coinChance.max;
  stairsBuilt_ = 0;
  Vec2 origin = thisT_->position().xy();
  AddPoint(origin);
  AddPoint(origin + Vec2{startLength, 0});
  // Two batches side by side, so the first stairs appear quickly.
  BuildLevel(3);
  BuildLevel(5);
  UpdateLevel();
}

void LevelGenerator::BuildLevel(int stairCount) {
  // Shared by every running batch: the latest draw applies to all of them.
  stairDownChance = static_cast<float>(Random::Range(0, 100));
  StartCoroutine(Build(stairCount));
}

Routine LevelGenerator::Build(int length) {
  building_ = true;
  for (int i = 0; i < length; ++i) {
    AddStair();
    co_await WaitFrame();
  }
  co_await WaitFrame();
  UpdateLevel();
  obs_chance_ = obs_chance_ == 0 ? obstacleChance.min : obs_chance_ + chanceMultiplier;
  obs_chance_ = Mathf::Clamp(obs_chance_, 0.0f, obstacleChance.max);
  building_ = false;  // one flag for all batches: the first to finish clears it
}

bool LevelGenerator::WallsInAPit() const {
  // A riser up from the last point closes a slot at every height between its foot and its top: back to
  // the nearest wall on its left that stands above that height (a lip within 0.01 is no wall to the box).
  // A slot wide enough to drop into but without room for a run-up is a pit: every hop out would bump the
  // riser and the run could never end. Slots narrower than the box are cracks (the rift); the box stands
  // across one, so the slot above it counts, up to the riser's top.
  if (boxWidth <= 0 || levelPoints_.empty()) return false;
  constexpr float kLip = 0.01f;
  const Vec3 foot = levelPoints_.back();
  const float top = foot.y + v_;
  float floor = foot.y;
  for (size_t i = levelPoints_.size(); i-- > 0;) {
    const Vec3 p = levelPoints_[i];
    const float room = foot.x - p.x;
    if (room >= boxWidth + pitClearance) return false;
    if (p.y <= floor + kLip) continue;
    if (room >= boxWidth) return true;
    floor = p.y;  // a crack under the box: it stands on this wall's top
    if (floor >= top - kLip) return false;  // the riser no longer walls it in
  }
  return false;
}

void LevelGenerator::AddPoint(Vec2 position) { levelPoints_.push_back({position.x, position.y, 0}); }

void LevelGenerator::AddStair() {
  // 1. Direction.
  stairDir_ = classic_ ? 1 : (Chance(stairDownChance) ? -1 : 1);

  // 2. Riser: low after a short tread, so the box can still climb it; higher after a dog.
  if (prevH_ != 0 && prevH_ < horizontalLength.min) {
    v_ = Random::Range(0.1f, 2 * prevH_);
  } else {
    float lo = lastObstacle_ == &dog ? 0.3f : verticalLength.min;
    v_ = Random::Range(lo, verticalLength.max);
  }
  // A rising stair that would wall in a pit the box could never hop out of falls instead. (The draws are
  // kept, so the rest of the staircase comes from the same random sequence.)
  if (stairDir_ > 0 && WallsInAPit()) stairDir_ = -1;

  // 3-4. Riser, then tread.
  const Vec3 foot = levelPoints_.back();
  stairUp_ = foot + Vec3{0, v_ * static_cast<float>(stairDir_), 0};
  AddPoint(stairUp_.xy());
  h_ = Random::Range(0.1f, horizontalLength.max);
  stairForward_ = stairUp_ + Vec3{h_, 0, 0};
  AddPoint(stairForward_.xy());
  ++stairsBuilt_;
  // The stair is solid at once, not when its batch ends: what is placed over it, or comes to it from
  // beyond the staircase's end while the batch builds (a tap's drop, a dog, a thrown coin), would pass
  // through where its tread already is.
  UpdateCollider();

  // 5. Coin.
  if (Chance(coins_chance_)) {
    const float vmin = verticalLength.min;
    float u = stairDir_ > 0 ? std::max(v_, vmin) : 2 * (v_ > vmin ? v_ : 1.5f * vmin);
    float r = Random::Range(-0.25f * horizontalLength.min, 0.65f * h_);
    coinPos_ = stairUp_ + Vec3{r, u, 0};
    PlaceCoint(coinPos_);
  }

  // 6. Obstacle: one kind is drawn; a kind that refuses places nothing and no other is tried.
  if (enableObstacles && !classic_ && obs_chance_ != 0 && Chance(obs_chance_)) {
    obsRandom_ = Random::Range(0, 6);
    switch (obsRandom_) {
      case 0:
        PlaceSpikeOnTread();
        break;
      case 1:
        if (lastObstacle_ == &fist) break;
        if (h_ > 0.65f) {
          float along = Random::Value() > 0.5f ? h_ / 2 : Random::Range(0.21f, h_ - 0.21f);
          PlaceDog(stairUp_ + Vec3{along, 0.15f, 0});
        } else if (h_ > 0.42f) {
          PlaceDog(stairUp_ + Vec3{h_ / 2, 0.15f, 0});
        } else {
          PlaceSpikeOnTread();  // too short for a dog
        }
        break;
      case 2: {
        sawRandom_ = Random::Range(0, 3);
        std::vector<Vec3> points;
        if (sawRandom_ == 0)
          points = {stairUp_, stairForward_};  // along the tread
        else if (sawRandom_ == 1)
          points = {foot, stairUp_};  // along the riser
        else
          points = {foot, stairUp_, stairForward_};
        PlaceSaw(std::move(points));
        break;
      }
      case 3: {
        float d = Random::Range(1.75f, 2.25f);
        if (lastObstacle_ == &tap) break;
        if (stairDir_ < 0) d += v_;
        Vec3 pos = stairUp_ + Vec3{h_ * Random::Value(), d, 0};
        if (lastObstacle_ == &dog || lastObstacle_ == &spider) {
          minOffset_ = 2 * (lastObstacle_->offset + tap.offset);
          currentOffset_ = lastObsPos_.x - pos.x;
          if (std::fabs(currentOffset_) < minOffset_) pos.x = lastObsPos_.x + minOffset_;
        }
        PlaceTap(pos);
        break;
      }
      case 4: {
        if (lastObstacle_ == &dog || !(v_ > 2 * fist.offset)) break;
        float r = Random::Range(0.1f, v_ - 0.1f);
        // The reach stays within the tread it punches across, and never below 0 after a short one.
        if (stairDir_ > 0)  // on the riser, punching back across the previous tread
          PlaceFist(stairUp_ - Vec3{0, r, 0}, Random::Range(std::max(prevH_ - 0.15f, 0.0f), prevH_));
        else  // on the falling riser, punching across this tread
          PlaceFist(stairUp_ + Vec3{0, r, 0}, Random::Range(std::max(h_ - 0.15f, 0.0f), h_));
        break;
      }
      case 5: {
        if (lastObstacle_ == &spider) break;
        float d = Random::Range(2.0f, 2.5f) + (stairDir_ > 0 ? v_ : 1.5f * v_);
        Vec3 pos = stairUp_ + Vec3{h_ * Random::Value(), d, 0};
        if (lastObstacle_ == &dog || lastObstacle_ == &tap) {
          minOffset_ = lastObstacle_->offset + spider.offset;
          currentOffset_ = lastObsPos_.x - pos.x;
          if (std::fabs(currentOffset_) < minOffset_) pos.x = lastObsPos_.x + minOffset_;
        }
        PlaceSpider(pos);
        break;
      }
    }
  }

  // 7.
  prevH_ = h_;
}

void LevelGenerator::PlaceSpikeOnTread() {
  if (h_ > 0.2f)
    spikeOffset_ = stairDir_ > 0 ? Random::Range(0.05f, h_ / 2) : Random::Range(h_ / 2, h_ - 0.1f);
  else if (h_ > 0.15f)
    spikeOffset_ = h_ / 2;
  else
    return;
  PlaceSpike(stairUp_ + Vec3{spikeOffset_, 0, 0});
}

void LevelGenerator::UpdateLevel() {
  pointsArray_.assign(levelPoints_.begin(), levelPoints_.end());
  if (line) line->SetPositions(pointsArray_);
  UpdateCollider();
  PoolPassedCoins();
  PoolPassedObstacles();
}

void LevelGenerator::UpdateCollider() {
  if (!lineCol) return;
  Core::toVector2Array(levelPoints_, colliderPoints_);
  Core::ToLocalSpace(colliderPoints_, transform());  // also before the first frame (a dog placed early)
  lineCol->SetPoints(colliderPoints_);
}

void LevelGenerator::RemovePassedPoints() {
  if (player->position().x - levelPoints_.front().x > 10) levelPoints_.erase(levelPoints_.begin());
}

LevelGenerator::Carried LevelGenerator::carried() const {
  Carried c;
  const Obstacle* kinds[] = {&saw, &dog, &spike, &fist, &tap, &spider};
  for (int i = 0; i < 6; ++i)
    if (lastObstacle_ == kinds[i]) c.lastKind = i;
  c.lastObsPos = lastObsPos_;
  c.prevH = prevH_;
  c.spiderIndex = spiderIndex_;
  return c;
}

void LevelGenerator::SetCarried(const Carried& c) {
  const Obstacle* kinds[] = {&saw, &dog, &spike, &fist, &tap, &spider};
  lastObstacle_ = c.lastKind >= 0 && c.lastKind < 6 ? kinds[c.lastKind] : nullptr;
  lastObsPos_ = c.lastObsPos;
  prevH_ = c.prevH;
  // Wrapped to the templates there are, as the placing itself does.
  spiderIndex_ = spider.obj.empty() ? 0 : std::clamp(c.spiderIndex, 0, static_cast<int>(spider.obj.size()) - 1);
}

void LevelGenerator::RebuildLevel() {
  levelPoints_.clear();
  obs_chance_ = 0;
  DisableCoins();
  DisableObstacles();
  BuildStart();
}

// ---------------------------------------------------------------------------------------------------
// Coins

Transform* LevelGenerator::GetCoin() {
  for (auto& c : coins)
    if (c && !c->gameObject().activeSelf()) return c.get();
  return nullptr;
}

void LevelGenerator::PlaceCoint(Vec3 position) {
  Transform* coin = GetCoin();
  if (!coin) return;  // the pool bounds how many coins lie on the stairs
  coin->SetPosition(position);
  coin->gameObject().SetActive(true);
}

void LevelGenerator::PoolPassedCoins() {
  if (!player) return;  // nothing has been passed without a box to pass it
  const float px = player->position().x;
  for (auto& c : coins)
    if (c && px - c->position().x > 5 && c->gameObject().activeSelf()) c->gameObject().SetActive(false);
}

void LevelGenerator::DisableCoins() {
  for (auto& c : coins)
    if (c) c->gameObject().SetActive(false);
}

// ---------------------------------------------------------------------------------------------------
// Obstacles. A switched-off obstacle is never used again, so it is released as well: a long session
// does not pile up dead copies.

Transform* LevelGenerator::CreateObstacle(const Obstacle& kind, size_t index, Vec3 position) {
  const Obstacle* kinds[] = {&saw, &dog, &spike, &fist, &tap, &spider};
  static constexpr const char* kNames[] = {"saw", "dog", "spike", "fist", "tap", "spider"};
  const size_t k = static_cast<size_t>(std::find(std::begin(kinds), std::end(kinds), &kind) - std::begin(kinds));
  Transform* tmpl = index < kind.obj.size() ? kind.obj[index].get() : nullptr;
  if (!tmpl) {
    // A scene without this kind's template: the stair goes without, as when a kind refuses. Said once,
    // not once per stair.
    if (k < std::size(kNames) && !missingReported_[k]) {
      missingReported_[k] = true;
      Log::Write(std::string("LevelGenerator: no template for ") + kNames[k] + ", none placed");
    }
    return nullptr;
  }
  GameObject& copy = scene().Instantiate(tmpl->gameObject(), position);
  obstacles_.push_back(&copy.transform());
  ++obstaclesCreated_;
  lastObstacle_ = &kind;
  lastObsPos_ = position;
  return &copy.transform();
}

void LevelGenerator::PlaceSpike(Vec3 position) { CreateObstacle(spike, 0, position); }
// A dog falls under gravity from the moment it exists: its stair is already in the collider (AddStair).
void LevelGenerator::PlaceDog(Vec3 position) { CreateObstacle(dog, 0, position); }
void LevelGenerator::PlaceTap(Vec3 position) { CreateObstacle(tap, 0, position); }

void LevelGenerator::PlaceSaw(std::vector<Vec3> points) {
  if (points.empty()) return;
  Transform* t = CreateObstacle(saw, 0, points.front());
  if (!t) return;
  lastObsPos_ = points.back();
  // The path is the saw's from now on: a fresh one per saw, so no two share it.
  if (Saw* s = t->gameObject().GetComponent<Saw>()) s->SetWayPoints(std::move(points));
}

void LevelGenerator::PlaceFist(Vec3 position, float punch_distance) {
  Transform* t = CreateObstacle(fist, 0, position);
  if (!t) return;
  t->SetLocalScale({static_cast<float>(stairDir_), 1, 1});
  lastPunchDistance_ = punch_distance;
  if (Fist* f = t->gameObject().GetComponent<Fist>()) f->SetDistance(punch_distance);
}

void LevelGenerator::PlaceSpider(Vec3 position) {
  if (spider.obj.empty()) {
    CreateObstacle(spider, 0, position);  // says there is none
    return;
  }
  // The templates are taken in turn; a list that shrank since the last spider starts again at the first.
  if (static_cast<size_t>(spiderIndex_) >= spider.obj.size()) spiderIndex_ = 0;
  CreateObstacle(spider, static_cast<size_t>(spiderIndex_), position);
  spiderIndex_ = (spiderIndex_ + 1) % static_cast<int>(spider.obj.size());
}

void LevelGenerator::PoolPassedObstacles() {
  if (obstacles_.empty() || !player) return;
  const float px = player->position().x;
  size_t kept = 0;
  for (auto& o : obstacles_) {
    if (!o) continue;
    if (px - o->position().x > 10)
      Release(*o);
    else
      obstacles_[kept++] = o;
  }
  obstacles_.resize(kept);
}

void LevelGenerator::DisableObstacles() {
  for (auto& o : obstacles_)
    if (o) Release(*o);
  obstacles_.clear();
}

void LevelGenerator::Release(Transform& obstacle) {
  obstacle.gameObject().SetActive(false);
  scene().Destroy(obstacle.gameObject());
}

}  // namespace hm
