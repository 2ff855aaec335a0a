// A bot that plays as a person would: it looks at the stairs ahead, the box's position and velocity and the
// obstacles on screen, and presses, holds and releases the one button. It never moves the box itself. For
// each hop it tries every hold time on a simple ballistic model of the box and picks the one that lands
// best clear of the obstacles, as it sees them move; when every hop would meet one and the box is safe
// where it stands, it waits (up to a patience limit).
#pragma once

#include <span>
#include <vector>

#include "platform/Input.h"
#include "platform/Math.h"

namespace hm {

class GameObject;

struct BotModel {
  float gravity = 9.81f;      ///< downward acceleration of the box while it is controlled
  float jumpForce = 7;        ///< vertical speed at take-off
  float moveSpeed = 5;        ///< horizontal speed in the air
  Vec2 boxSize{0.5f, 0.5f};   ///< the box's width and height
  float physicsStep = 0.02f;  ///< the fixed physics step
  float frameSeconds = 1.0f / 60;
  int maxHoldFrames = 40;
  /// The model of the game as the scene is tuned, at a frame time of `frameSeconds`.
  static BotModel FromTuning(float frameSeconds);
};

class Bot {
 public:
  explicit Bot(BotModel model) : model_(model) {}
  /// When set, each decision and the obstacles it saw are described on stderr.
  bool trace = false;
  /// This frame's input, from what is on screen.
  InputFrame Decide();
  /// Frames pressed so far in this run (for the summary).
  int hops() const { return hops_; }
  /// Where the last hop was planned to land: the box's centre, and the frames from the press to the
  /// landing (-1: it was not planned to land).
  struct Expected {
    Vec2 landing{};
    int frames = -1;
  };
  Expected expected() const { return expected_; }
  /// Where a hop pressed now and held `holdFrames` frames would land, as the bot plans its hops: the
  /// finger comes up once the hold is over and the box has left the ground.
  Expected Predict(int holdFrames);
  /// In the end-of-run menu, tap its play button as a player would, closing the pop-up of a newly
  /// unlocked mode first, and take an offer after a run by watching its video (off: leave the menu
  /// and the offers up).
  bool pressPlay = true;
  /// Taps on the play button so far.
  int playPresses() const { return playPresses_; }

 private:
  enum class Outcome { Bump, Fall, Land };
  struct Plan {
    Outcome outcome = Outcome::Fall;
    float landY = 0;
    float support = 0;  // tread under the box at landing
    float room = 0;     // free tread ahead of the box at landing
    Vec2 landing{};     // the box's centre where it lands
    int frames = 0;     // frames from the press to the landing
    bool otherTread = false;  // lands on another tread than the one it left
  };
  /// Something of an obstacle that the box must not touch: its box on screen and how it moves.
  struct Danger {
    const void* id = nullptr;  // the collider, to follow it from frame to frame
    Vec2 lo{}, hi{};
    Vec2 velocity{};
    float startAfter = 0;       // seconds from now before it moves at `velocity`...
    float moveFor = 1e9f;       // ...and for how long
    bool falls = false;  // a loose body: gravity bends its path...
    float floor = -1e9f;  // ...down to where it stands again (a dog's step)
    float harmlessUntil = 0;  // seconds from now during which it cannot strike
    bool lingers = false;     // a spider's or a tap's column: a box caught in it stays there a while
    Vec2 reachLo{}, reachHi{};  // everywhere it can be over the time looked ahead
  };
  /// Something followed from frame to frame: a spider's height, a glove's progress.
  struct Watch {
    const void* id;
    float value;
    float change;  // since the last frame
    int still;     // frames it has not changed
    float ground;  // a dog: the bottom of its body when it last stood
    int lasted = 0;      // frames the value before the last change had held
    float rest = -1;     // a dog: seconds it stood before its last hop (-1: not seen yet)
    float rise = -1;     // a dog: how high its last hop took it (-1: not seen yet)
    float hopTop = -1e9f;  // a dog in the air: the highest its bottom has been in this hop
  };
  /// The continue or coin offer when one is open.
  static const GameObject* OpenOffer();
  /// A tap on the menu's play button (or an open offer's watch button), through the pointer, once the
  /// button takes presses.
  InputFrame PressPlay();
  /// The hop pressed `framesAhead` frames from now, from `start`; its path is left in `path_`.
  Plan Simulate(Vec2 start, int holdFrames, const std::vector<Vec3>& stairs, int framesAhead = 0);
  /// A clear hop that does not score but from where it lands a clear scoring hop follows soon: the hold,
  /// or -1 when there is none.
  int HopToGetPast(Vec2 start, const std::vector<Vec3>& stairs);
  /// Whether the box landed by `plan` can get away again: the spot stays clear a while, or a clear hop
  /// leaves it before it is reached (looked for only while `tries` is under its limit; counts up).
  /// `reached`: when something gets to the spot (1e9: not within the time looked at).
  bool Escapes(const Plan& plan, const std::vector<Vec3>& stairs, int& tries, float& reached);
  /// The first time in [from, until] seconds from now at which the box standing at `centre` would touch
  /// a danger, or 1e9 if none does.
  float Reached(Vec2 centre, float from, float until) const;
  /// Refreshes `dangers_` from the obstacles near the box.
  void LookAtObstacles(Vec2 box);
  /// Whether the box at `centre` at `seconds` from now would touch a danger, as the dangers move now
  /// (`lingeringOnly`: only the columns under spiders and taps).
  bool Meets(Vec2 centre, float seconds, bool lingeringOnly = false) const;
  /// The same, among the dangers in `near_` only.
  bool MeetsNear(Vec2 centre, float seconds, bool lingeringOnly = false) const;
  bool Touches(const Danger& d, Vec2 centre, float seconds, bool lingeringOnly) const;
  /// Sets every danger's reach.
  void MarkReach();
  /// Room for all the bot's buffers, once.
  void Reserve();
  /// Seconds the hop of `plan` along `path` spends touching a danger, in the air and standing where it
  /// lands; 0 when it is clear.
  float HopExposure(const Plan& plan, std::span<const Vec2> path, float after = 0) const;
  /// Every hold time's hop from `start` into a slot (`plan_`), unless one holds them already.
  void PlanHops(Vec2 start, const std::vector<Vec3>& stairs);
  /// Seconds the box standing at `centre` from `from` seconds on spends touching a danger.
  float StandExposure(Vec2 centre, float from) const;

  BotModel model_;
  std::vector<Danger> dangers_, lastDangers_;  // storage reused frame to frame
  std::vector<Watch> watches_, lastWatches_;
  double lastFixedTime_ = -1;  // the physics clock at the last look: frames without a step show no motion
  struct Choice {
    float score;
    int hold;
  };
  std::vector<Choice> safe_;  // the clear hops that score, this frame
  mutable std::vector<const Danger*> near_;  // the dangers a hop being judged may meet
  bool reserved_ = false;
  std::vector<Vec2> path_;                      // the simulated hop's centre per frame
  struct Hop {
    Plan plan;
    size_t pathBegin = 0, pathEnd = 0;  // its path in the slot's paths
  };
  /// The hops from where the box stands, for one place of the frame between physics steps (the frame
  /// and the step rarely divide evenly, so a few such places take turns).
  struct PlanSlot {
    bool valid = false;
    Vec2 start{};
    double phase = 0;
    size_t stairs = 0;
    Vec3 front{}, back{};
    std::vector<Hop> hops;  // one per hold time
    std::vector<Vec2> paths;
  };
  static constexpr int kPlanSlots = 8;
  PlanSlot slots_[kPlanSlots];
  const PlanSlot* plan_ = nullptr;  // the slot of this frame's decision
  int nextSlot_ = 0;
  int waited_ = 0;                              // frames waited for an obstacle to clear
  int lastScore_ = -1;                          // the run's score at the last frame
  int sinceScored_ = 0;                         // frames of play since the score last rose
  int sweep_ = -1;                              // the next of kSweepHolds to try; -1: not trying them
  int headHidden_ = 0;                          // frames the cat has been hidden under drops
  bool trapHeld_ = false;                       // the finger is down, waiting for the cat to look out
  int trapGrace_ = 0;                           // frames the finger stays down once it has looked out
  bool holding_ = false;
  int holdFor_ = 0;
  int heldFrames_ = 0;
  int cooldown_ = 0;
  int hops_ = 0;
  Expected expected_;
  bool playDown_ = false;  // the finger is on the play button
  bool pressedPlay_ = false;  // the finger on it is on play (not on a pop-up's button)
  bool played_ = false;       // play was clicked and the menu is still up: no second tap
  Vec2 playAt_{};
  int playPresses_ = 0;
};

}  // namespace hm
