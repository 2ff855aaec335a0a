// One headless run of the game: a fresh scene for a seed and a mode, played by the bot, by a recording,
// or by nobody, until the run ends or a frame limit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/InputScript.h"
#include "platform/Math.h"
#include "platform/services/AdService.h"

namespace hm {

struct RunResult {
  uint64_t seed = 0;
  float mode = 0;
  int score = 0;
  int coins = 0;
  int frames = 0;
  /// "fall", "stuck", "dead" (came to rest tilted, too many hits), "drowned" (five drops in a row),
  /// "pushed", "caught" or "timeout".
  std::string ended = "timeout";
  /// The kind of obstacle that last hit the box ("saw", "dog", "spike", "fist", "tap", "spider"), or ""
  /// when none did; with "pushed" a dog, with "caught" a spider, with "drowned" a tap.
  std::string by;
  /// A file the run should have written and could not (why), for the app to report; not in the JSON.
  std::string error;
  /// A fall whose last ground lay above the box: it went through the staircase.
  bool tunnelled = false;
  /// Checks (every tenth frame) that found a dog, a drop or a thrown coin well below the tread under it:
  /// through the staircase.
  int obstacleTunnels = 0;
  /// The worst landing: how far the box's bottom sank below the tread it stood on, world units (0 when
  /// it never went below the surface; a box standing normally keeps its skin above it).
  float deepest = 0;
  /// Times the box entered the rift.
  int rifts = 0;
  /// Times the run was continued after the continue offer's video.
  int continues = 0;
  /// The frame of the run's last point (0 before the first): a run at the frame limit whose last point
  /// is long past has stopped climbing.
  int lastPointFrame = 0;
  Vec3 finalPosition{};
  /// A hash of the final poses of every world object, to compare runs exactly (StateHash).
  uint64_t stateHash = 0;
};

/// When set, every frame of a run is described on stderr.
extern bool g_trace;
/// Where the next run writes what it sounded like (a WAV file); emptied once written.
extern std::string g_wavPath;

class Scene;
/// Called at the end of every game tick of a replay, with the ticks played so far.
using TickWatch = std::function<void(const Scene&, int)>;
/// The frame time of each drawn frame in turn (a display's, steady or not).
using DisplayFrames = std::function<float()>;

// Every run plays at the game's one tick (Clock::kTickSeconds); `displaySeconds` is the frame time of a
// display it is drawn on, which decides only how many ticks come between two drawn frames. Frame counts
// (`maxFrames`, `frames`, RunResult::frames) are ticks.

/// `ads` names the run's ad service as a recording does (InputScript::ads; empty: none, nothing ready).
RunResult BotRun(uint64_t seed, float mode, float displaySeconds, int maxFrames, InputScript* record,
                 const std::string& ads = {});
/// Drawn at 60 Hz unless `display` says otherwise.
RunResult ReplayRun(const InputScript& script, const DisplayFrames& display = {}, const TickWatch& watch = {});
/// The ad service that `ads` names (InputScript::ads), or null for none or a bad name.
std::unique_ptr<AdService> MakeAdService(const std::string& ads);
RunResult IdleRun(uint64_t seed, float mode, float displaySeconds, int frames, const std::string& ads = {});

/// One run of a session: how it ended in the session's scene, and its recording.
struct SessionRun {
  RunResult result;
  InputScript script;
};

/// The bot plays `runs` runs in one scene, each after the last through the menu's play button (at most
/// `maxFrames` frames in all); each run comes back with its recording and how it ended there, as a lone
/// run's result says it (a run the frame limit cut off comes back last, as "timeout"). `ads` names
/// the session's one ad service as for BotRun, but only the game's own ("on", "off", "fail") or none.
/// `loaded`, when given, runs once the scene has loaded, before the first frame (a test's way to start
/// from a player's history); `afterFrame` after every frame, with the session's recorder (an app's way to
/// report each run as it ends).
class RunRecorder;
std::vector<SessionRun> BotSession(uint64_t seed, float mode, float displaySeconds, int runs, int maxFrames,
                                   const std::string& ads = {}, const std::function<void()>& loaded = {},
                                   const std::function<void(const RunRecorder&)>& afterFrame = {});
/// Whether the scene's run is over as a replay sees it: the menu is up, or the run ended and no video,
/// offer or continue is still to come.
bool RunOver();
/// Begins a fresh, loaded scene as a recorded run that followed another began: its first staircase
/// built by nobody, the clocks as the recording says, and the restart with the run seed at the next tick.
void StartAsRecorded(Scene& scene, const RunStart& start);
/// A hash of every world object's pose (UI rectangles left out) and the score: two runs that end alike
/// hash alike.
uint64_t StateHash(const Scene& scene, int score);
std::string ToJson(const RunResult& r);

}  // namespace hm
