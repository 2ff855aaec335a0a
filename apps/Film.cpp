#include "apps/Film.h"

#include <algorithm>

#include "apps/headless/HeadlessRun.h"
#include "flow/GameManager.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/TickHooks.h"
#include "scene/GameScene.h"

namespace hm {

Film::Film(InputScript script, SceneSystem* drawer, SceneReady ready, TickWatch watch)
    : script_(std::move(script)), drawer_(drawer), ready_(std::move(ready)), watch_(std::move(watch)) {
  length_ = static_cast<int>(std::min<uint64_t>(script_.FrameCount(), kMaxTicks));
  Begin();
}

Film::~Film() { End(); }

void Film::End() {
  hooks_.reset();
  if (scene_ && drawer_) scene_->RemoveSystem(drawer_);
  scene_.reset();
  sandbox_.reset();
}

void Film::Begin() {
  End();
  // Each pass is the run from its start on a fresh scene, with nothing of the player's to read: what the
  // last pass stored (a best, coins) would change how the run goes.
  sandbox_.emplace(script_);
  scene_ = std::make_unique<Scene>(script_.seed);
  BuildGameScene(*scene_);
  scene_->Load();
  if (script_.start) StartAsRecorded(*scene_, *script_.start);
  cursor_.emplace(script_);
  tick_ = 0;
  stopped_ = false;
  problem_.clear();
  problemKind_ = Problem::None;
  hooks_ = std::make_unique<TickHooks>(*scene_);
  hooks_->begin = [this] {
    InputFrame in;
    if (stopped_ || tick_ >= length_ || !cursor_->Next(in)) {
      stopped_ = true;
      scene_->StopTicking();
      return;
    }
    scene_->input().Override(in);
  };
  hooks_->end = [this] {
    ++tick_;
    if (watch_) watch_(*scene_, tick_);
    if (tick_ >= length_) {
      stopped_ = true;
      if (static_cast<uint64_t>(length_) < script_.FrameCount()) {
        problemKind_ = Problem::TooLong;
        problem_ = "The recording is longer than a film plays: it stops after " + std::to_string(length_) + " ticks";
      } else if (!GameManager::instance->gameOver && !GameManager::instance->menu) {
        // Cut off by a frame limit, or made on another staircase.
        problemKind_ = Problem::RunGoesOn;
        problem_ = "The recording ends at tick " + std::to_string(length_) + " before its run does";
      }
    } else if (RunOver() || scene_->clock().quitRequested) {
      // The run is over while the recording has input left: it was made on another staircase or
      // changed on the way, and what follows would play a run that never was.
      stopped_ = true;
      problemKind_ = Problem::EndedEarly;
      problem_ = "The recording does not play to its end: its run ended at tick " + std::to_string(tick_) +
                 " of " + std::to_string(length_);
    }
    if (stopped_) {
      if (!problem_.empty()) Log::Write("Film: " + problem_);
      scene_->StopTicking();
    }
  };
  if (drawer_) scene_->AddSystem(drawer_);
  if (ready_) ready_(*scene_);
}

void Film::PlayUndrawn(int upTo) {
  if (drawer_) scene_->RemoveSystem(drawer_);
  while (!stopped_ && tick_ < upTo) {
    const int before = tick_;
    scene_->Tick(Clock::kTickSeconds);
    if (tick_ == before) break;  // nothing more will come
  }
  if (drawer_) scene_->AddSystem(drawer_);
}

void Film::Seek(int tick) {
  tick = std::clamp(tick, 0, length_);
  if (tick < tick_) Begin();
  PlayUndrawn(tick);
}

void Film::Frame(float displaySeconds) {
  const bool playing = !paused_ && !stopped_;
  scene_->Tick(playing ? displaySeconds * static_cast<float>(speed_) : 0.0f);
}

}  // namespace hm
