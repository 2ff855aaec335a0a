#include "platform/Input.h"

#include "platform/Scene.h"

#include <algorithm>

namespace hm {

bool Input::PointerDown() { return Scene::Current().input().frame_.down; }
bool Input::PointerHeld() { return Scene::Current().input().frame_.held; }
bool Input::PointerUp() { return Scene::Current().input().frame_.up; }
bool Input::KeyDown(Key key) {
  return (Scene::Current().input().frame_.keys >> static_cast<unsigned>(key)) & 1u;
}
Vec2 Input::PointerPosition() { return Scene::Current().input().frame_.pointer; }

void Input::Queue(bool down, Vec2 screen, float late) {
  pointer_ = screen;
  if (fedHeld_ == down) return;  // no change: a second press of a held button, a release of a free one
  if (waitingCount_ == kMaxWaiting) return;  // full: dropped, and so is its counterpart, which changes nothing then
  fedHeld_ = down;
  waiting_[waitingCount_++] = Edge{frameTime_ + static_cast<double>(std::max(late, 0.0f)), screen, down};
}

void Input::FeedPointerDown(Vec2 screen, float late) { Queue(true, screen, late); }

void Input::FeedPointerUp(Vec2 screen, float late) { Queue(false, screen, late); }

void Input::FeedPointerMove(Vec2 screen) { pointer_ = screen; }

void Input::FeedKey(Key key) { keys_ |= static_cast<uint8_t>(1u << static_cast<unsigned>(key)); }

void Input::Override(const InputFrame& frame) {
  override_ = frame;
  overridden_ = true;
}

void Input::Latch() {
  if (overridden_) {
    frame_ = override_;
    overridden_ = false;
    // What was fed meanwhile is ignored: the button is where the override leaves it.
    waitingCount_ = 0;
    keys_ = 0;
    fedHeld_ = frame_.held;
    pointer_ = frame_.pointer;
    return;
  }
  const bool wasHeld = frame_.held;
  const Vec2 lastPointer = frame_.pointer;
  frame_ = InputFrame{};
  frame_.keys = keys_;
  keys_ = 0;
  // A hair of slack: an event fed at a frame that fell on this tick's start belongs to it.
  const double due = tickStart_ + 1e-7;
  size_t used = 0;
  // At most a release then a press: a button let go and pressed again between two ticks shows both, held.
  if (used < waitingCount_ && !waiting_[used].down && waiting_[used].at <= due) {
    frame_.up = true;
    frame_.pointer = waiting_[used++].pointer;
  }
  if (used < waitingCount_ && waiting_[used].down && waiting_[used].at <= due) {
    frame_.down = true;
    frame_.pointer = waiting_[used++].pointer;
  }
  frame_.held = frame_.down || (wasHeld && !frame_.up);
  if (used == 0) frame_.pointer = waitingCount_ == 0 ? pointer_ : lastPointer;
  std::copy(waiting_ + used, waiting_ + waitingCount_, waiting_);
  waitingCount_ -= used;
}

}  // namespace hm
