/*
 * Fed events gather in pending_. Latch moves them into frame_, which the static reads use, so
 * their answers hold until the next Latch. buttonHeld_ carries the button from frame to frame,
 * while the down, up and key flags start afresh.
 */
#include "platform/Input.h"

#include "platform/Scene.h"

namespace hm {

bool Input::PointerDown() { return Scene::Current().input().frame_.down; }
bool Input::PointerHeld() { return Scene::Current().input().frame_.held; }
bool Input::PointerUp() { return Scene::Current().input().frame_.up; }
bool Input::KeyDown(Key key) {
  return (Scene::Current().input().frame_.keys >> static_cast<unsigned>(key)) & 1u;
}
Vec2 Input::PointerPosition() { return Scene::Current().input().frame_.pointer; }

void Input::FeedPointerDown(Vec2 screen) {
  pending_.pointer = screen;
  // A repeated press without a release between is no new down.
  if (!buttonHeld_) pending_.down = true;
  buttonHeld_ = true;
}

void Input::FeedPointerUp(Vec2 screen) {
  pending_.pointer = screen;
  if (buttonHeld_) pending_.up = true;
  buttonHeld_ = false;
}

void Input::FeedPointerMove(Vec2 screen) { pending_.pointer = screen; }

void Input::FeedKey(Key key) { pending_.keys |= static_cast<uint8_t>(1u << static_cast<unsigned>(key)); }

void Input::Override(const InputFrame& frame) {
  override_ = frame;
  overridden_ = true;
}

void Input::Latch() {
  if (overridden_) {
    frame_ = override_;
    // Later fed events carry on from the override's button state; those already pending are
    // dropped below.
    buttonHeld_ = frame_.held;
    overridden_ = false;
  } else {
    frame_ = pending_;
    // A press and release within one frame still counts as a tap: down and up are both set, held is not.
    frame_.held = buttonHeld_;
  }
  Vec2 pointer = frame_.pointer;
  pending_ = InputFrame{};
  // Without a move event the pointer stays where this frame had it.
  pending_.pointer = pointer;
}

}  // namespace hm
