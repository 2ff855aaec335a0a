// Dogs on the game's own box: a box that runs into a dog or lands on it is knocked away (power 3, the dog
// sound, a spin), a dog that falls onto the box pushes it; a dog kept touching the box gets off it; the
// ground time wanders within its bounds; the pup ignores what it meets above while rising and may turn
// bossy; the bark grows, holds and fades on real time; a bubble says one phrase and goes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../player/PlayerWorld.h"
#include "fx/DogArt.h"
#include "obstacles/BarkEffect.h"
#include "obstacles/Dog.h"
#include "obstacles/Dogie.h"
#include "obstacles/MobDialogue.h"
#include "platform/Random.h"
#include "platform/Tags.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/SpriteRenderer.h"
#include "player/LayerSwitch.h"
#include "flow/ModHud.h"
#include "level/LevelGenerator.h"
#include "platform/Prefs.h"
#include "scene/GameScene.h"
#include "scene/ObstacleTemplates.h"

namespace hm {
namespace {

using test::PlayerWorld;
using test::Staircase;

constexpr Vec2 kOnFloor{0.6f, 0.26f};
constexpr float kDogY = 0.15f;  // where the generator puts a dog: 0.15 above the tread

// The box on a long flat floor at y = 0, and the scene's own dog templates (obj[0] the pup, obj[1] the
// brown dog). Frames here are one physics step long, so what a contact handler did is what the frame
// shows.
struct DogWorld {
  PlayerWorld w{Staircase({-1, 0}, 12, {}), kOnFloor};
  Obstacle dogs = BuildDogTemplate(w.scene, GameTuning::Default());
  AudioClip dogClip{"dog", 0.3f, 44100, std::vector<int16_t>(4410, 1000)};  // something to hear

  DogWorld() {
    w.player->obstacleSFX[1].clip = &dogClip;
    w.SettleHeadOut();
  }
  float step() const { return w.tuning.step; }
  /// Ticks until `n` more physics steps have run (one or two ticks each).
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i)
      for (const double from = w.fixedTime(); w.fixedTime() == from;) w.Frame(false);
  }
  GameObject& Make(int variant, Vec2 at) {
    return w.scene.Instantiate(dogs.obj[static_cast<size_t>(variant)]->gameObject(), {at.x, at.y, 0});
  }
  /// A stand-in for the box that never moves: a block tagged "Player" on the box's layer. The dog reports
  /// its touches to the real box, which stands elsewhere; only the dog is watched.
  GameObject& Block(Vec2 center, Vec2 size) {
    GameObject& o = w.scene.CreateObject("StandIn");
    o.SetTag(Tags::Id("Player"));
    o.SetLayer(SceneLayers::Player);
    o.transform().SetPosition({center.x, center.y, 0});
    o.AddComponent<BoxCollider>().SetSize(size);
    return o;
  }
  static Rigidbody& Body(GameObject& dog) { return *dog.GetComponent<Rigidbody>(); }
};

TEST(Dog, CopiesUseTheirOwnPartsNotTheTemplates) {
  DogWorld d;
  GameObject& pup = d.Make(0, {3, kDogY});
  GameObject& brown = d.Make(1, {5, kDogY});
  Dogie* dogie = pup.GetComponent<Dogie>();
  Dog* dog = brown.GetComponent<Dog>();
  ASSERT_TRUE(dogie && dog) << "the pup first, the brown dog second";
  EXPECT_EQ(dogie->barkEffect->transform().parent(), &pup.transform());
  EXPECT_EQ(dogie->dialogue->transform().parent(), &pup.transform());
  EXPECT_EQ(dogie->spring->spring->parent(), &pup.transform());
  EXPECT_EQ(dogie->spring->gameObject().transform().parent(), nullptr) << "on the copy's root";
  EXPECT_EQ(&dogie->spring->gameObject(), &pup);
  EXPECT_EQ(dog->barkEffect->transform().parent(), &brown.transform());
  EXPECT_EQ(&dog->render->gameObject().transform(), brown.transform().GetChild(0));
  for (GameObject* o : {&pup, &brown}) {
    EXPECT_TRUE(o->CompareTag(Tags::Id("obstacle"))) << "never ground for the box";
    EXPECT_EQ(o->layer(), SceneLayers::Obstacle);
    EXPECT_TRUE(o->GetComponent<LayerSwitch>()) << "on the Player layer in the rift, where the box is immune";
    EXPECT_TRUE(DogWorld::Body(*o).freezeRotation);
    EXPECT_EQ(DogWorld::Body(*o).bodyType(), BodyType::Dynamic);
  }
}

TEST(Dog, FallingOntoTheBoxIsAPushAnythingElseAHit) {
  // The rule's edges: strictly below the dog's centre and strictly falling.
  struct Rule {
    float contactY, vy;
    bool push;
  } rules[] = {{-0.1f, -1, true}, {-0.1f, 0, false}, {-0.1f, 2, false}, {0, -1, false}, {0.1f, -1, false}};
  for (const Rule& r : rules)
    EXPECT_EQ(Dog::FallsOntoBox({0, r.contactY}, {0, 0}, r.vy), r.push) << r.contactY << " " << r.vy;

  // And on the game's own box, both variants.
  enum class How { BoxRunsIntoDog, BoxLandsOnDog, DogFallsOntoBox };
  struct Case {
    How how;
    bool push;
  } cases[] = {{How::BoxRunsIntoDog, false}, {How::BoxLandsOnDog, false}, {How::DogFallsOntoBox, true}};
  for (int variant : {0, 1})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "variant " << variant << " case " << static_cast<int>(c.how));
      DogWorld d;
      GameObject* dog = nullptr;
      if (c.how == How::DogFallsOntoBox) {
        dog = &d.Make(variant, {kOnFloor.x, 1.2f});
      } else {
        dog = &d.Make(variant, {2.2f, kDogY});
        d.Step(20);  // standing
        if (c.how == How::BoxRunsIntoDog) {
          ASSERT_TRUE(d.w.Drop({1.55f, 0.26f}, false));
          d.w.Tap(3);  // a low hop to the right, into the dog's side
        } else {
          d.w.player->Respawn({2.2f, 1.0f, 0}, false);
        }
      }
      ASSERT_TRUE(d.w.Until([&] { return d.w.player->hitTimes() > 0 || !d.w.player->canControl; }, 120));
      if (c.push) {
        EXPECT_EQ(d.w.player->hitTimes(), 0) << "a push is not a hit";
        EXPECT_TRUE(d.w.player->pushed) << "pushed while standing";
        EXPECT_GT(DogWorld::Body(*dog).velocity().y, 1.0f) << "the dog bounces off (impulse 2)";
      } else {
        EXPECT_EQ(d.w.player->hitTimes(), 1);
        EXPECT_FALSE(d.w.player->pushed);
      }
    }
}

TEST(Dog, AHitKnocksTheBoxAtPowerThreeWithTheDogSoundAndASpinOfAQuarterToThreeAndAHalf) {
  for (int variant : {0, 1}) {
    std::vector<float> torques;
    for (uint64_t seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(testing::Message() << "variant " << variant << " seed " << seed);
      DogWorld d;
      Random::Seed(seed);
      GameObject& dog = d.Make(variant, {2.2f, kDogY});
      Dog* brown = dog.GetComponent<Dog>();
      d.Step(20);
      ASSERT_TRUE(d.w.Drop({1.55f, 0.26f}, false));
      d.w.Frames(3, true);
      ASSERT_TRUE(d.w.Until(
          [&] {
            d.w.Frame(false, d.step());
            return d.w.player->hitTimes() > 0;
          },
          60));
      // Right after the step whose contact hit it: the speed is the power, and the dog sound plays.
      EXPECT_NEAR(d.w.body->speed(), 3, 1e-3);
      EXPECT_EQ(d.w.channels[5]->clip, &d.dogClip);
      EXPECT_GE(d.w.channels[5]->playCount(), 1) << "and started";
      if (brown) {
        EXPECT_EQ(brown->render->sprite, &DogArt::DogBark()) << "the barking pose";
      }
      // The spin is added over the next step: the angular speed it gives is the torque over the inertia.
      d.Step();
      const float m = d.w.body->mass(), s = d.w.tuning.boxSize.x;
      const float inertia = m * (s * s + s * s) / 12;
      const float omega = std::fabs(d.w.body->angularVelocity()) * Mathf::Deg2Rad;
      const float torque = omega * inertia / (1.65f * d.step());
      EXPECT_GE(torque, 0.25f * 0.97f);
      EXPECT_LE(torque, 3.5f * 1.03f);
      torques.push_back(torque);
      d.Step(5);  // 0.1 s of game time
      if (brown) {
        EXPECT_EQ(brown->render->sprite, &DogArt::DogIdle()) << "back to the idle pose";
      }
    }
    float lo = torques[0], hi = torques[0];
    for (float t : torques) lo = std::min(lo, t), hi = std::max(hi, t);
    EXPECT_GT(hi - lo, 0.5f) << "drawn at random for each hit";
  }
}

TEST(Dog, KeptTouchingTheBoxForHalfASecondItGetsOff) {
  enum class Where { OnTopOfTheBox, UnderTheBox };
  for (int variant : {0, 1})
    for (Where where : {Where::OnTopOfTheBox, Where::UnderTheBox}) {
      SCOPED_TRACE(testing::Message() << "variant " << variant << " where " << static_cast<int>(where));
      DogWorld d;
      const Vec2 size = DogArt::kBodySize;
      GameObject* dog = nullptr;
      if (where == Where::OnTopOfTheBox) {
        // A block to lie on, away from the floor: the dog is never grounded, so only the touch moves it.
        d.Block({4, 1}, {0.5f, 0.5f});
        dog = &d.Make(variant, {4, 1.25f + size.y / 2});
      } else {
        dog = &d.Make(variant, {4, size.y / 2});
        d.Block({4, size.y + 0.25f}, {0.5f, 0.5f});  // resting right on the dog's back
      }
      Rigidbody& body = DogWorld::Body(*dog);
      Collider* col = dog->GetComponent<Collider>();
      // The first step the dog shoots up is the one after half a second of touching.
      int steps = 0;
      while (body.velocity().y < 1 && steps < 100) d.Step(), ++steps;
      const float touched = steps * d.step();
      EXPECT_GT(touched, 0.5f);
      EXPECT_LE(touched, 0.5f + 2.5f * d.step());
      if (where == Where::OnTopOfTheBox) {
        EXPECT_NEAR(body.velocity().y, 2, 0.5f) << "a small hop off";
        EXPECT_FALSE(col->isTrigger());
      } else {
        const float force = variant == 0 ? dog->GetComponent<Dogie>()->force() : dog->GetComponent<Dog>()->force();
        EXPECT_NEAR(body.velocity().y, force, 0.5f) << "its own jump, through the box";
        EXPECT_TRUE(col->isTrigger()) << "not solid";
        // Solid again 0.35 s after the step it jumped in (steps run on their own clock, up to a step
        // behind the frame's).
        const double jumpedAt = d.w.fixedTime();
        int frames = 0;
        while (col->isTrigger() && frames < 100) d.Step(), ++frames;
        const double off = d.w.scene.clock().time - jumpedAt;
        EXPECT_GE(off, 0.35 - 1e-6);
        EXPECT_LT(off, 0.35 + d.step());
        d.Step(60);
        EXPECT_NEAR(dog->transform().position().y, size.y / 2, 0.05f) << "back on its floor, not through it";
      }
    }
}

TEST(Dog, TheGroundTimeWandersWithinItsBounds) {
  for (int variant : {0, 1}) {
    SCOPED_TRACE(variant);
    DogWorld d;
    GameObject& dog = d.Make(variant, {4, kDogY});
    // A walk step bigger than the range: every landing lands the time on a bound, never past it.
    auto tune = [](auto& c) {
      c.delayMin = 0.2f;
      c.delayMax = 0.3f;
      c.delayOffset = 0.5f;
      c.forceMin = c.forceMax = 3.6f;
    };
    auto delayOf = [&] {
      return variant == 0 ? dog.GetComponent<Dogie>()->delay() : dog.GetComponent<Dog>()->delay();
    };
    auto groundedOf = [&] {
      return variant == 0 ? dog.GetComponent<Dogie>()->grounded() : dog.GetComponent<Dog>()->grounded();
    };
    if (variant == 0) tune(*dog.GetComponent<Dogie>());
    else tune(*dog.GetComponent<Dog>());
    int landings = 0, atMin = 0, atMax = 0;
    bool was = false;
    for (int i = 0; i < 1000; ++i) {
      d.Step();
      const bool now = groundedOf();
      if (now && !was) {
        ++landings;
        const float delay = delayOf();
        ASSERT_GE(delay, 0.2f);
        ASSERT_LE(delay, 0.3f);
        atMin += delay == 0.2f;
        atMax += delay == 0.3f;
      }
      was = now;
    }
    EXPECT_GT(landings, 20);
    EXPECT_GT(atMin, 0) << "it walks down";
    EXPECT_GT(atMax, 0) << "and up";
  }
}

TEST(Dog, ThePupDoesNotLandOnWhatItMeetsAboveWhileRising) {
  DogWorld d;
  GameObject& pup = d.Make(0, {4, kDogY});
  // A low ceiling: a plain edge (not the box) just over the pup's head.
  d.w.AddEdge({{3.5f, DogArt::kBodySize.y + 0.12f}, {4.5f, DogArt::kBodySize.y + 0.12f}});
  Dogie& dogie = *pup.GetComponent<Dogie>();
  dogie.delayMin = dogie.delayMax = 0.2f;
  Rigidbody& body = DogWorld::Body(pup);
  bool rose = false, groundedInTheAir = false;
  for (int i = 0; i < 200; ++i) {
    const float vyBefore = body.velocity().y;
    d.Step();
    if (vyBefore > 1) rose = true;
    const float y = pup.transform().position().y;
    if (dogie.grounded() && y > DogArt::kBodySize.y / 2 + 0.04f) groundedInTheAir = true;
  }
  ASSERT_TRUE(rose) << "it hopped into the ceiling";
  EXPECT_FALSE(groundedInTheAir) << "the ceiling is no ground";
}

TEST(Dog, APupThatFallsOntoTheBoxMayTurnBossyAndThenBouncesOnTheSpotTalking) {
  struct Case {
    float chance;
    bool bossy;
  } cases[] = {{100, true}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chance);
    DogWorld d;
    GameObject& pup = d.Make(0, {kOnFloor.x, 1.2f});
    Dogie& dogie = *pup.GetComponent<Dogie>();
    dogie.dialogueChance = c.chance;
    GameObject& bubble = *dogie.dialogue;
    ASSERT_TRUE(d.w.Until([&] { return d.w.player->pushed; }, 120));
    EXPECT_EQ(dogie.dominate, c.bossy);
    // The box drops through its step; the pup lands on the floor and hops on from there.
    Rigidbody& body = DogWorld::Body(pup);
    float topSpeed = 0;
    bool talked = false;
    for (int i = 0; i < 150; ++i) {
      d.Step();
      if (dogie.grounded()) topSpeed = 0;  // only hops from the floor count
      topSpeed = std::max(topSpeed, body.velocity().y);
      talked |= bubble.activeSelf();
      if (i == 149) break;
    }
    EXPECT_EQ(talked, c.bossy) << "the bubble at every landing, only when bossy";
    if (c.bossy) {
      EXPECT_LT(dogie.delay(), 0.11f) << "the short wait";
      EXPECT_LT(topSpeed, 1.2f) << "small hops (impulse 1)";
    } else {
      EXPECT_GE(dogie.delay(), dogie.delayMin);
    }
  }
}

TEST(Dog, ABarkHoldsThenFadesOnRealTimeAndHides) {
  // Half game speed: the fade still goes by real seconds, so the bark lasts as long.
  float lasted = 0;
  for (float gameSpeed : {1.0f, 0.5f}) {
    SCOPED_TRACE(gameSpeed);
    DogWorld d;
    d.w.gm->gameSpeed = gameSpeed;
    GameObject& dog = d.Make(1, {4, kDogY});
    BarkEffect& bark = *dog.GetComponent<Dog>()->barkEffect;
    d.Step(2);
    ASSERT_FALSE(bark.gameObject().activeSelf()) << "hidden until the first bark";
    const Vec3 initScale = bark.transform().localScale();
    bark.Bark({-1, 0, 0});
    EXPECT_TRUE(bark.gameObject().activeSelf());
    EXPECT_NEAR(bark.transform().up().x, -1, 1e-4) << "aimed at the box";
    const float real = 1.0f / 60;
    float shown = 0;
    float lastAlpha = 1;
    bool faded = false;
    while (bark.gameObject().activeSelf() && shown < 3) {
      d.w.Frame(false, real);
      shown += real;
      const float a = bark.lines[0]->color.a;
      for (auto& l : bark.lines) EXPECT_EQ(l->color.a, a) << "all lines alike";
      if (shown <= bark.fadeDelay - real) {
        EXPECT_EQ(a, 1) << "full for the fade delay, at " << shown;
      }
      EXPECT_LE(a, lastAlpha);
      faded |= a < 1;
      lastAlpha = a;
      EXPECT_LE(bark.transform().localScale().x, initScale.x + bark.extraScale.x + 1e-5f);
    }
    EXPECT_TRUE(faded);
    EXPECT_FALSE(bark.gameObject().activeSelf()) << "hidden once faded";
    EXPECT_LE(bark.alpha(), 0.1f);
    EXPECT_GT(shown, bark.fadeDelay);
    EXPECT_LT(shown, 1.0f) << "gone within a second of real time";
    if (lasted == 0) lasted = shown;
    EXPECT_NEAR(shown, lasted, 1e-4) << "the same real time at any game speed";
    EXPECT_NEAR(bark.transform().localScale().x, initScale.x + bark.extraScale.x, 1e-4) << "grown";
    // A new bark starts over from the first scale, at full alpha.
    bark.Bark({1, 0, 0});
    EXPECT_EQ(bark.transform().localScale().x, initScale.x);
    EXPECT_EQ(bark.lines[0]->color.a, 1);
  }
}

TEST(Dog, ABubbleSaysOnePhraseAndGoesAfterASecondAndAHalf) {
  DogWorld d;
  GameObject& pup = d.Make(0, {4, kDogY});
  GameObject& bubble = *pup.GetComponent<Dogie>()->dialogue;
  const auto& phrases = bubble.GetComponent<MobDialogue>()->phrases;
  ASSERT_GT(phrases.size(), 1u);
  auto shownCount = [&] {
    int n = 0;
    for (auto& p : phrases) n += p->activeSelf();
    return n;
  };
  d.Step();
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    bubble.SetActive(true);
    EXPECT_EQ(shownCount(), 1) << "one phrase per appearance";
    d.w.Wait(1.4f);
    EXPECT_TRUE(bubble.activeSelf());
    d.w.Wait(0.2f);
    EXPECT_FALSE(bubble.activeSelf()) << "gone after 1.5 s";
    EXPECT_EQ(shownCount(), 0) << "its phrase goes with it";
  }
}


// The generator places a dog on a stair it has just added; the dog falls from its first step on. At a
// low frame rate a batch of stairs spans many physics steps, so the stair must be solid before then.
TEST(Dog, DogsTheGeneratorPlacesStandOnTheirStepsEvenAtALowFrameRate) {
  int dogs = 0;
  for (uint64_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    Prefs::Install(nullptr);
    ModHud::forcedMode = 1;  // hardcore: obstacles (the mode selector loads it as the scene loads)
    {
      Scene scene(seed);
      BuildGameScene(scene);
      scene.Load();
      for (int f = 0; f < 40; ++f) scene.Tick(1.0f / 15);
      const std::vector<Vec3>& stairs = LevelGenerator::instance->levelPoints();
      for (auto& o : scene.objects()) {
        if (!o->activeInHierarchy() || !o->GetComponent<Dogie>()) continue;
        ++dogs;
        const Vec3 p = o->transform().position();
        float tread = -1e9f;
        for (size_t i = 0; i + 1 < stairs.size(); ++i)
          if (stairs[i].y == stairs[i + 1].y && stairs[i].x <= p.x && p.x <= stairs[i + 1].x) tread = stairs[i].y;
        EXPECT_GT(p.y - tread, DogArt::kBodySize.y / 2 - 0.03f) << "on its tread or hopping, at x " << p.x;
      }
    }
    ModHud::forcedMode.reset();
    GameManager::gameMode = 0;
  }
  EXPECT_GT(dogs, 10) << "the fixture's point: dogs were placed";
}

}  // namespace
}  // namespace hm
