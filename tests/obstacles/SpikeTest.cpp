// The spike on the game's own template: its four phases in order and how long each lasts, a collider
// that is dead while the blade is hidden, the random start out or hidden, and the hit, whose spin turns
// with the side of the blade the box is on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Core.h"
#include "obstacles/Spike.h"
#include "platform/physics/Collider.h"
#include "player/PlayerWorld.h"
#include "scene/ObstacleTemplates.h"

namespace hm {
namespace {

using test::PlayerWorld;
using test::Staircase;

constexpr Vec2 kOnFloor{0.6f, 0.26f};

struct SpikeWorld {
  PlayerWorld w{Staircase({-1, 0}, 12, {}), kOnFloor};
  Obstacle record = BuildSpikeTemplate(w.scene, GameTuning::Default());
  Spike& tmpl = *record.obj[0]->gameObject().GetComponent<Spike>();

  SpikeWorld() { w.SettleHeadOut(); }
  /// A copy of the template at `at`, as the generator places one.
  Spike& Place(Vec3 at) { return *w.scene.Instantiate(record.obj[0]->gameObject(), at).GetComponent<Spike>(); }
};

Transform& Blade(Spike& s) { return *s.spike; }
bool Live(Spike& s) { return s.spikeZone->enabled(); }

// One frame's phase, told by where the blade is, where it went this frame and the collider.
std::string Phase(Spike& s, float yBefore) {
  const Transform& blade = Blade(s);
  const float y = blade.localPosition().y;
  if (y < yBefore) return "sinking";
  if (y > yBefore) return "rising";
  if (blade.localPosition() == s.hidePosition()) return "hidden";
  if (blade.localPosition() == s.drawPosition()) return "out";
  return "stuck";
}

struct PhaseRun {
  std::string phase;
  float seconds;
  bool live;  // the collider, all through the run
};

// The phases frame by frame, merged into runs, for `seconds`.
std::vector<PhaseRun> Phases(SpikeWorld& sw, Spike& s, float seconds) {
  std::vector<PhaseRun> runs;
  for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
    const float y = Blade(s).localPosition().y;
    sw.w.Frame(false);
    const std::string p = Phase(s, y);
    if (runs.empty() || runs.back().phase != p)
      runs.push_back({p, 0, Live(s)});
    runs.back().seconds += PlayerWorld::kFrame;
    runs.back().live = runs.back().live && Live(s);
  }
  return runs;
}

// Without a random start the blade stands out with no wait and sinks at once; then for ever: hidden for
// the hidden time with its collider off, rise, out for the out time, sink, the collider live throughout.
TEST(Spike, CyclesThroughItsFourPhasesInOrder) {
  SpikeWorld sw;
  sw.tmpl.randomStart = false;
  Spike& s = sw.Place({4, 0, 0});
  const std::vector<PhaseRun> runs = Phases(sw, s, 8);
  ASSERT_GE(runs.size(), 9u);
  const char* order[] = {"sinking", "hidden", "rising", "out"};
  const float move = -s.hideOffset.y / s.spikeSpeed;
  for (size_t i = 0; i + 1 < runs.size(); ++i) {  // the last run is cut short
    SCOPED_TRACE(i);
    EXPECT_EQ(runs[i].phase, order[i % 4]);
    const std::string& p = runs[i].phase;
    // Arrival is noticed the frame after, and the wait counts from there: a frame or two more.
    const float expected = p == "hidden" ? s.hiddenTime() : p == "out" ? s.outTime() : move;
    EXPECT_NEAR(runs[i].seconds, expected, 2.5f * PlayerWorld::kFrame) << p;
    EXPECT_EQ(runs[i].live, p != "hidden") << p;
  }
}

// A fixture where the hidden blade's collider would reach into the box: the spike set 0.2 above the
// floor, under the box. Hidden, it does not hit; once it rises it does.
TEST(Spike, AHiddenSpikeCannotHit) {
  SpikeWorld sw;
  sw.tmpl.randomStart = false;
  Spike& s = sw.Place({4, 0.2f, 0});
  ASSERT_TRUE(sw.w.Until([&] { return s.hidden(); }, 120));
  ASSERT_FALSE(Live(s));
  sw.w.player->Respawn({4, 0.26f, 0}, false);
  sw.w.Frames(static_cast<int>(s.hiddenTime() * 60) - 3, false);
  EXPECT_TRUE(s.hidden());
  EXPECT_EQ(sw.w.player->hitTimes(), 0) << "touching the hidden blade's place is harmless";
  EXPECT_TRUE(sw.w.kinematic());
  ASSERT_TRUE(sw.w.Until([&] { return sw.w.player->hitTimes() > 0; }, 30)) << "rising, it hits";
}

// With a random start about half begin out (waiting the out time) and half hidden (waiting the hidden
// time, their collider off).
TEST(Spike, ARandomStartIsOutOrHiddenAboutHalfEach) {
  SpikeWorld sw;
  sw.tmpl.randomStart = true;
  std::vector<Spike*> spikes;
  for (int i = 0; i < 200; ++i) spikes.push_back(&sw.Place({20.0f + i, 0, 0}));
  sw.w.Frame(false);
  int out = 0;
  for (Spike* s : spikes) {
    if (s->hidden()) {
      EXPECT_EQ(Blade(*s).localPosition(), s->hidePosition());
      EXPECT_EQ(s->currentDelay(), s->hiddenTime());
      EXPECT_FALSE(Live(*s)) << "a blade that starts hidden cannot hit";
    } else {
      ++out;
      EXPECT_EQ(Blade(*s).localPosition(), s->drawPosition());
      EXPECT_EQ(s->currentDelay(), s->outTime());
      EXPECT_TRUE(Live(*s));
    }
  }
  EXPECT_GT(out, 80);
  EXPECT_LT(out, 120);
}

// The hit: power 2.5 away from the contact, the first obstacle sound, and a spin whose sense follows the
// side of the blade the box stands on (standing on the floor, the box's last cast contact is below it).
TEST(Spike, HitsWithASpinThatFollowsTheSideOfTheBox) {
  struct Case {
    float spikeX;  // relative to the box's centre
    float sense;   // of the box's turn, +1 counter-clockwise
  } cases[] = {{-0.2f, -1}, {0.2f, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spikeX);
    SpikeWorld sw;
    AudioClip clips[4];
    for (AudioClip& c : clips) c.samples.assign(4410, 1000), c.length = 0.1f;  // something to hear
    for (int i = 0; i < 4; ++i) sw.w.player->obstacleSFX[static_cast<size_t>(i)].clip = &clips[i];
    sw.tmpl.randomStart = false;  // out at once, under the box
    const Vec2 box = sw.w.pos();
    sw.Place({box.x + c.spikeX, 0, 0});
    ASSERT_TRUE(sw.w.Until([&] { return sw.w.player->hitTimes() > 0; }, 10));
    EXPECT_EQ(sw.w.player->hitTimes(), 1);
    const Vec2 v = sw.w.body->velocity();
    EXPECT_NEAR(v.Length(), 2.5f, 1e-4f);
    EXPECT_GT(v.x * -c.spikeX, 0) << "away from the blade";
    EXPECT_EQ(sw.w.channels[5]->clip, &clips[0]);
    EXPECT_GE(sw.w.channels[5]->playCount(), 1) << "and started";
    const double fixed = sw.w.fixedTime();
    ASSERT_TRUE(sw.w.Until([&] { return sw.w.StepsOf(fixed) > 0; }, 5));
    // A torque of 0.65 to 3.5 (times 1.65) over one step turns the 0.5 box by about 120 to 640 degrees/s.
    const float spin = sw.w.body->angularVelocity() * c.sense;
    EXPECT_GT(spin, 80);
    EXPECT_LT(spin, 800);
  }
}

// Only the box is hit: anything else the blade meets is ignored.
TEST(Spike, IgnoresWhatIsNotTheBox) {
  SpikeWorld sw;
  sw.tmpl.randomStart = false;
  Spike& s = sw.Place({4, 0, 0});
  GameObject& crate = sw.w.scene.CreateObject("Crate");
  crate.SetLayer(SceneLayers::Obstacle);
  crate.transform().SetPosition({4, 0.15f, 0});
  crate.AddComponent<Rigidbody>(BodyType::Dynamic).gravityScale = 0;
  crate.AddComponent<BoxCollider>().size = {0.2f, 0.2f};
  sw.w.Frames(30, false);
  EXPECT_EQ(sw.w.player->hitTimes(), 0);
  (void)s;
}

}  // namespace
}  // namespace hm
