#include "platform/Scene.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/LooksRandom.h"
#include "platform/Random.h"
#include "platform/services/ServiceCalls.h"

namespace hm {
namespace {
Scene* g_current = nullptr;
}

namespace detail {
double WaitDeadline(WaitKind kind, float seconds) {
  const Clock& c = Scene::Current().clock();
  if (kind == WaitKind::ScaledTime) return c.time + static_cast<double>(seconds);
  if (kind == WaitKind::UnscaledTime) return c.unscaledTime + static_cast<double>(seconds);
  return 0;
}
}  // namespace detail

Transform* CloneMap::Find(const Transform* t) const {
  GameObject* o = Find(&t->gameObject());
  return o ? &o->transform() : nullptr;
}

Scene::Scene(uint64_t seed) {
  assert(!g_current && "only one scene at a time");
  g_current = this;
  Random::Seed(seed);
  LooksRandom::Seed(seed);
  components_.reserve(1024);
  updaters_.reserve(1024);
  fixedUpdaters_.reserve(1024);
  pendingStart_.reserve(256);
  startScratch_.reserve(256);
  routines_.reserve(64);
  invokes_.reserve(64);
  drawnSaved_.reserve(1024);
}

Scene::~Scene() {
  Unload();
  g_current = nullptr;
}

void Scene::Unload() {
  // Tear down as a scene unload does: routines end, every component is switched off, then destroyed.
  // Service results still on their way would reach components that are gone.
  ServiceCalls::Clear();
  for (auto& r : routines_)
    if (r.handle) r.handle.destroy();
  routines_.clear();
  for (auto& o : objects_)
    for (auto& c : o->components_) {
      if (c->onEnableCalled_) {
        c->onEnableCalled_ = false;
        c->OnDisable();
      }
    }
  for (auto& o : objects_)
    for (auto& c : o->components_)
      if (c->awoken_ && !c->destroyed_) {
        c->destroyed_ = true;
        c->OnDestroy();
      }
  invokes_.clear();
  components_.clear();
  updaters_.clear();
  fixedUpdaters_.clear();
  pendingStart_.clear();
  objects_.clear();
  owned_.clear();
  templateRoot_ = nullptr;
  destroyPending_ = false;
  loaded_ = false;
}

void Scene::RequestReload() {
  if (!builder_) return;
  if (inTick_) reloadPending_ = true;
  else Reload();
}

void Scene::Reload() {
  reloadPending_ = false;
  paused_ = false;  // whatever paused the old objects went with them
  Unload();
  // The builder may name itself the builder again: call a copy it cannot overwrite.
  std::function<void(Scene&)> build = builder_;
  build(*this);
  ++reloads_;
  Load();
}

Scene& Scene::Current() {
  assert(g_current && "no scene");
  return *g_current;
}

bool Scene::HasCurrent() { return g_current != nullptr; }

// ---------------------------------------------------------------------------------------------------
// Building

GameObject& Scene::CreateObject(std::string name, GameObject* parent) {
  objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
  GameObject& o = *objects_.back();
  if (parent) o.transform().SetParent(&parent->transform(), false);
  return o;
}

GameObject& Scene::TemplateRoot() {
  if (!templateRoot_) {
    templateRoot_ = &CreateObject("Templates");
    templateRoot_->SetActive(false);
  }
  return *templateRoot_;
}

GameObject* Scene::Find(std::string_view name) const {
  for (auto& o : objects_)
    if (o->name() == name && !o->destroyPending_) return o.get();
  return nullptr;
}

GameObject& Scene::CopyTree(const GameObject& original, GameObject* parent, CloneMap& map,
                            std::vector<Component*>& copies) {
  objects_.push_back(std::make_unique<GameObject>(*this, original.name()));
  GameObject& copy = *objects_.back();
  map.objects_.emplace_back(&original, &copy);
  copy.activeSelf_ = original.activeSelf_;
  copy.RefreshActive();
  copy.tag_ = original.tag_;
  copy.layer_ = original.layer_;
  if (parent) copy.transform().SetParent(&parent->transform(), false);
  const Transform& from = original.transform();
  copy.transform().SetLocalPosition(from.localPosition());
  copy.transform().SetLocalRotation(from.localRotation());
  copy.transform().SetLocalScale(from.localScale());
  copy.components_.reserve(original.components_.size());
  copy.transform().ReserveChildren(from.children().size());
  for (auto& c : original.components_) {
    if (c->destroyed_) continue;
    std::unique_ptr<Component> clone = c->CloneComponent();
    clone->owner_ = &copy;
    map.components_.emplace_back(c.get(), clone.get());
    copies.push_back(clone.get());
    Register(*clone);
    copy.components_.push_back(std::move(clone));
  }
  for (const Transform* child : from.children()) CopyTree(child->gameObject(), &copy, map, copies);
  return copy;
}

GameObject& Scene::Instantiate(const GameObject& original, Vec3 position) {
  // The map and the list are done with before the copy wakes, so an Awake that copies again may reuse them.
  CloneMap& map = cloneMap_;
  std::vector<Component*>& copies = cloneCopies_;
  map.Clear();
  copies.clear();
  GameObject& root = CopyTree(original, nullptr, map, copies);
  map.Sort();
  root.activeSelf_ = true;
  root.RefreshActive();
  root.transform().SetLocalRotation(0);
  root.transform().SetPosition(position);
  for (Component* c : copies) c->RemapReferences(map);
  if (loaded_) Activate(root);
  return root;
}

void Scene::Destroy(GameObject& object) {
  if (object.destroyPending_) return;
  object.destroyPending_ = true;
  destroyPending_ = true;
}

void Scene::Load() {
  if (loaded_) return;
  loaded_ = true;
  // Roots in creation order; Activate walks each subtree.
  for (size_t i = 0; i < objects_.size(); ++i) {
    GameObject& o = *objects_[i];
    if (!o.transform().parent() && o.activeSelf_) Activate(o);
  }
}

void Scene::RemoveSystem(SceneSystem* system) {
  systems_.erase(std::remove(systems_.begin(), systems_.end(), system), systems_.end());
}

// ---------------------------------------------------------------------------------------------------
// Lifecycle

void Scene::Register(Component& c) {
  components_.push_back(&c);
  c.unusedHandlers_ |= c.KnownUnusedHandlers();
  if (!(c.unusedHandlers_ & Component::kNoUpdate)) updaters_.push_back(&c);
  if (!(c.unusedHandlers_ & Component::kNoFixedUpdate)) fixedUpdaters_.push_back(&c);
}

void Scene::OnAttached(Component& c) {
  Register(c);
  if (loaded_ && c.owner_->activeInHierarchy()) Wake(c);
}

void Scene::Wake(Component& c) {
  if (c.destroyed_) return;
  if (!c.awoken_) {
    c.awoken_ = true;
    c.Awake();
  }
  // Awake may have switched the object or the component off.
  if (c.enabled_ && !c.onEnableCalled_ && c.owner_->activeInHierarchy()) {
    c.onEnableCalled_ = true;
    c.OnEnable();
    if (!c.started_ && !c.queuedStart_) {
      c.queuedStart_ = true;
      pendingStart_.push_back(&c);
    }
  }
}

void Scene::Activate(GameObject& root) {
  for (size_t i = 0; i < root.components_.size(); ++i) {
    if (!root.activeInHierarchy()) return;  // a handler switched it off again
    Wake(*root.components_[i]);
  }
  const auto& children = root.transform().children();
  for (size_t i = 0; i < children.size(); ++i) {
    GameObject& child = children[i]->gameObject();
    if (child.activeSelf_) Activate(child);
  }
}

void Scene::Deactivate(GameObject& root) {
  for (size_t i = 0; i < root.components_.size(); ++i) {
    Component& c = *root.components_[i];
    StopRoutines(c);
    if (c.onEnableCalled_) {
      c.onEnableCalled_ = false;
      c.OnDisable();
    }
  }
  const auto& children = root.transform().children();
  for (size_t i = 0; i < children.size(); ++i) {
    GameObject& child = children[i]->gameObject();
    if (child.activeSelf_) Deactivate(child);
  }
}

void Scene::OnActiveChanged(GameObject& object, bool nowActive) {
  if (!loaded_) return;
  if (nowActive)
    Activate(object);
  else
    Deactivate(object);
}

void Scene::OnEnabledChanged(Component& c) {
  if (!loaded_ || c.destroyed_ || !c.owner_->activeInHierarchy()) return;
  if (c.enabled_) {
    Wake(c);
  } else if (c.onEnableCalled_) {
    c.onEnableCalled_ = false;
    c.OnDisable();
  }
}

void Scene::RunPendingStarts() {
  // Start may enable, create or switch off other components: work on a snapshot and keep the ones that
  // are not ready yet (disabled or inactive) for later.
  while (!pendingStart_.empty()) {
    startScratch_.swap(pendingStart_);
    bool ranAny = false;
    for (Component* c : startScratch_) {
      c->queuedStart_ = false;
      if (c->destroyed_ || c->started_) continue;
      if (!c->isActiveAndEnabled()) {
        c->queuedStart_ = true;
        pendingStart_.push_back(c);
        continue;
      }
      c->started_ = true;
      ranAny = true;
      c->Start();
    }
    startScratch_.clear();
    if (!ranAny) break;
  }
}

// ---------------------------------------------------------------------------------------------------
// The frame

// The handler of the ready components in `list` (those in it when this starts, in creation order); the
// ones whose handler turned out to be the base's no-op leave the list, so later frames skip them.
template <class Ready>
void Scene::RunHandler(std::vector<Component*>& list, void (Component::*handler)(), unsigned char unused,
                       Ready ready) {
  const size_t count = list.size();
  bool learnt = false;
  for (size_t i = 0; i < count; ++i) {
    Component* c = list[i];
    if (!ready(c)) continue;
    (c->*handler)();
    learnt |= (c->unusedHandlers_ & unused) != 0;
  }
  if (learnt) std::erase_if(list, [unused](const Component* c) { return (c->unusedHandlers_ & unused) != 0; });
}

void Scene::Tick(float displaySeconds) {
  if (!loaded_) Load();
  // A. The display's clock: a long frame counts as at most maximumDeltaTime, so the ticks catch up in a
  //    bounded number.
  const float shown = std::min(std::max(displaySeconds, 0.0f), clock_.maximumDeltaTime);
  clock_.displayDeltaTime = shown;
  //    A frame within a tenth of a tick of a whole number of ticks counts as that many, the difference
  //    kept aside: a display that keeps time with the ticks (60 Hz, 30 Hz) but whose frames come a
  //    little late or early (a timer's noise, a sleep's overshoot) runs the same ticks every frame and
  //    draws each at once, rather than now none and now two. What is kept aside is paid out once it
  //    reaches half a tick, so a display a little off the rate (59 Hz) still keeps real time.
  const double tick = Clock::kTickSeconds;
  const double inTicks = shown / tick, whole = std::round(inTicks);
  double frame = shown;
  if (whole >= 1 && std::fabs(inTicks - whole) < 0.1) {
    frame = whole * tick;
    keptAside_ += shown - frame;
    if (std::fabs(keptAside_) >= 0.5 * tick) {
      frame += keptAside_;
      keptAside_ = 0;
    }
  }
  displayTime_ += frame;

  // B. Game ticks of exactly kTickSeconds until they reach the display's time: zero, one or several per
  //    frame, the same ticks whatever the display's rate. Each is phases 1 to 10 below, everything that
  //    decides a run. The ticks run ahead of the display by less than one, so a display that keeps time
  //    with them draws each tick as soon as it is made, and a faster one draws between the last two.
  //    A hair of slack keeps float frame times (1/120, 1/144) from running a tick a hair early.
  const double slack = tick * 1e-4;
  int due = 0;
  for (double t = tickTime_; t + slack < displayTime_; t += tick) ++due;
  // The drawn frame falls before the last tick's end: where things stood as it began is noted.
  const bool between = due > 0 && tickTime_ + due * tick - displayTime_ > tick * 1e-4;
  for (int i = 0; i < due && !stopTicks_; ++i) {
    for (SceneSystem* s : systems_) s->BeginTick();
    if (stopTicks_) break;
    ++tickSerial_;
    if (between && i == due - 1) NoteTickStartPoses();
    input_.SetTickStart(tickTime_);
    RunTick();
    tickTime_ += tick;
    for (SceneSystem* s : systems_) s->EndTick();
  }
  if (stopTicks_) {
    stopTicks_ = false;
    displayTime_ = std::min(displayTime_, tickTime_);
  }
  // Events fed from now on count their lateness from this frame.
  input_.SetFrameTime(displayTime_);

  // C. Drawing, once per displayed frame: what only looks follows the display. Each object is drawn
  //    between where the last two ticks drew it, by how far the display's time lies between their ends
  //    (1: at the last tick, as at 60 Hz), then put back: no tick ever sees it.
  clock_.drawFraction =
      static_cast<float>(std::clamp(1.0 - (tickTime_ - displayTime_) / tick, 0.0, 1.0));
  const bool lerp = clock_.drawFraction < 1.0f - 1e-4f;
  if (lerp) PlaceBetweenTicks(clock_.drawFraction);
  inTick_ = true;
  for (SceneSystem* s : systems_) s->Render();
  inTick_ = false;
  if (lerp) RestoreDrawnPoses();
}

void Scene::RunTick() {
  inTick_ = true;
  // Whether a component's frame handlers run: isActiveAndEnabled, inlined for the loops over every one.
  auto ready = [](const Component* c) {
    return c->started_ && !c->destroyed_ && c->enabled_ && c->owner_ && c->owner_->activeInHierarchy();
  };
  // 1. Clocks: one tick of unscaled time.
  const float unscaled = Clock::kTickSeconds;
  if (paused_) {
    TickPaused(unscaled);
    return;
  }
  clock_.unscaledDeltaTime = unscaled;
  clock_.unscaledTime += unscaled;
  clock_.frameDelta = unscaled * clock_.timeScale;
  clock_.frameTime += clock_.frameDelta;
  clock_.deltaTime = clock_.frameDelta;
  clock_.time = clock_.frameTime;

  // 2. Input: the tick's pointer and key flags, the same for every component. Presses and releases fed
  //    since the last tick are latched here, each into the first tick that starts after it came; a press
  //    is never latched with its own release, so a tap of any length is held for a tick at least.
  input_.Latch();

  // 3. First-frame handlers of components that became ready since the last tick, then the results that
  //    outside services (videos, sign-in, reports) posted since the last tick.
  RunPendingStarts();
  ServiceCalls::RunPending();

  // 4. Physics steps: as many fixed steps as the scaled time since the last one covers (maybe none).
  //    Each: systems note where bodies start, FixedUpdate handlers, then the world step, which delivers
  //    the step's contacts.
  const float step = clock_.fixedDeltaTime;
  while (step > 0 && clock_.fixedTime + step <= clock_.frameTime + 1e-9) {
    clock_.inFixedStep = true;
    clock_.fixedTime += step;
    clock_.deltaTime = step;
    clock_.time = clock_.fixedTime;
    for (SceneSystem* s : systems_) s->BeginFixedStep();
    RunHandler(fixedUpdaters_, &Component::FixedUpdate, Component::kNoFixedUpdate, ready);
    for (SceneSystem* s : systems_) s->FixedStep(step);
    RunPendingStarts();  // objects created by contact handlers
    clock_.inFixedStep = false;
  }
  clock_.deltaTime = clock_.frameDelta;
  clock_.time = clock_.frameTime;

  // 5. Drawn poses: bodies the steps moved are drawn between their last two step poses, by the part of a
  //    step the time since the last one makes (one step behind, so never a guess). Before the frame
  //    handlers, so what follows a body can follow where it is drawn; anything moved after this is
  //    drawn where it is.
  const double sinceStep = clock_.frameTime - clock_.fixedTime;
  clock_.stepFraction = step > 0 ? static_cast<float>(std::clamp(sinceStep / step, 0.0, 1.0)) : 0.0f;
  for (SceneSystem* s : systems_) s->PlaceDrawnPoses(clock_.stepFraction);

  // 6. Frame handlers.
  RunPendingStarts();
  RunHandler(updaters_, &Component::Update, Component::kNoUpdate, ready);

  // 7. Delayed calls that are due, then routines waiting for the next frame or for time.
  RunInvokes();
  RunRoutines(false);

  // 8. (Drawing is not part of a tick: C above, once per displayed frame.)

  // 9. End of the tick: routines waiting for it, then objects destroyed during the tick leave.
  RunRoutines(true);
  FlushDestroyed();
  ++clock_.frameCount;
  inTick_ = false;

  // 10. A reload asked for during the tick: the next tick runs in the scene built afresh.
  if (reloadPending_) Reload();
}

void Scene::TickPaused(float unscaled) {
  // Real time passes (as it does for a phone's app under a video); the game's scaled time does not.
  clock_.unscaledDeltaTime = unscaled;
  clock_.unscaledTime += unscaled;
  clock_.frameDelta = 0;
  clock_.deltaTime = 0;
  input_.Latch();
  RunPendingStarts();
  ServiceCalls::RunPending();
  RunHandler(updaters_, &Component::Update, Component::kNoUpdate, [](const Component* c) {
    return c->runsWhilePaused && c->started_ && !c->destroyed_ && c->isActiveAndEnabled();
  });
  FlushDestroyed();
  ++clock_.frameCount;
  inTick_ = false;
  if (reloadPending_) Reload();
}

void Scene::NoteTickStartPoses() {
  for (auto& o : objects_) {
    if (!o->activeInHierarchy()) continue;
    Transform& t = o->transform();
    t.tickStartPose = {t.drawnPosition(), t.drawnRotation()};
    t.tickStartSerial = tickSerial_;
    t.tickStartLocalPosition = t.localPosition();
    t.tickStartLocalRotation = t.localRotation();
    t.tickStartOwnDrawn = t.drawnPose() != nullptr;
  }
}

void Scene::PlaceBetweenTicks(float f) {
  // Farther than this in one tick is a cut (a respawn, the camera's reset), drawn where it lands.
  constexpr float kCut = 2.0f;
  drawnSaved_.clear();
  // Every pose as the tick drew it first: a child's must not be read through its parent's new one.
  for (auto& o : objects_) {
    Transform& t = o->transform();
    if (t.tickStartSerial != tickSerial_ || !o->activeInHierarchy()) continue;
    // Held where it was on its parent: it goes with the parent as that is drawn.
    if (t.parent() && !t.tickStartOwnDrawn && !t.drawnPose() && t.localPosition() == t.tickStartLocalPosition &&
        t.localRotation() == t.tickStartLocalRotation)
      continue;
    const Transform::DrawnPose now{t.drawnPosition(), t.drawnRotation()};
    const Vec3 d = now.position - t.tickStartPose.position;
    if (d.x * d.x + d.y * d.y > kCut * kCut) continue;
    if (d.x == 0 && d.y == 0 && d.z == 0 && now.rotation == t.tickStartPose.rotation) continue;
    drawnSaved_.push_back({&t, t.drawnState(), now});
  }
  for (Drawn& d : drawnSaved_) {
    const Transform::DrawnPose& from = d.transform->tickStartPose;
    d.transform->SetDrawnPose(from.position + (d.now.position - from.position) * f,
                              from.rotation + Mathf::DeltaAngle(from.rotation, d.now.rotation) * f);
  }
}

void Scene::RestoreDrawnPoses() {
  for (Drawn& d : drawnSaved_) d.transform->RestoreDrawnState(d.state);
  drawnSaved_.clear();
}

void Scene::SetFocus(bool focused) {
  const size_t count = components_.size();
  for (size_t i = 0; i < count; ++i) {
    Component* c = components_[i];
    if (c->awoken_ && !c->destroyed_ && c->isActiveAndEnabled()) c->OnApplicationFocus(focused);
  }
}

// ---------------------------------------------------------------------------------------------------
// Delayed calls

void Scene::RunInvokes() {
  const double now = clock_.time;
  // Calls scheduled while this runs wait for a later frame, even with no delay, so a method that
  // re-invokes itself cannot loop within one frame.
  const size_t count = invokes_.size();
  for (size_t i = 0; i < count && i < invokes_.size(); ++i) {
    Invocation& inv = invokes_[i];
    if (!inv.owner || inv.due > now) continue;
    Component* owner = inv.owner;
    auto thunk = inv.thunk;
    unsigned char method[sizeof inv.method];
    std::memcpy(method, inv.method, sizeof method);
    inv.owner = nullptr;  // fired; removed below
    thunk(owner, method);
  }
  invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(), [](const Invocation& i) { return !i.owner; }),
                 invokes_.end());
}

void Scene::CancelInvokes(const Component& owner, const void* method, size_t size) {
  for (auto& inv : invokes_)
    if (inv.owner == &owner && (!method || (inv.methodSize == size && !std::memcmp(inv.method, method, size))))
      inv.owner = nullptr;
}

bool Scene::HasInvoke(const Component& owner, const void* method, size_t size) const {
  for (auto& inv : invokes_)
    if (inv.owner == &owner && inv.methodSize == size && !std::memcmp(inv.method, method, size)) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------------
// Routines

unsigned Scene::StartRoutine(Component& owner, Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return 0;
  // A switched-off object runs no routines.
  if (!owner.owner_->activeInHierarchy() || owner.destroyed_) {
    h.destroy();
    return 0;
  }
  unsigned id = nextRoutineId_++;
  routines_.push_back({&owner, h, id, 0, seq_});
  return Resume(routines_.size() - 1) ? id : 0;
}

bool Scene::Resume(size_t index) {
  Routine::Handle h = routines_[index].handle;
  Routine::Handle outer = running_;
  bool outerStop = stopRunning_;
  running_ = h;
  stopRunning_ = false;
  h.resume();
  bool stop = stopRunning_ || h.done();
  running_ = outer;
  stopRunning_ = outerStop;
  // The vector may have grown while the routine ran: find the entry again.
  for (auto& r : routines_)
    if (r.handle == h) {
      if (stop) {
        h.destroy();
        r.handle = {};
        r.owner = nullptr;
        return false;
      }
      // Outside a frame (set-up, tests), the next frame is the one about to run.
      r.resumeFrame = inTick_ ? clock_.frameCount + 1 : clock_.frameCount;
      r.suspendSeq = ++seq_;
      return true;
    }
  return false;
}

void Scene::StopRoutine(const Component& owner, unsigned id) {
  for (auto& r : routines_) {
    if (r.owner != &owner || r.id != id || !r.handle) continue;
    if (r.handle == running_) {
      stopRunning_ = true;  // destroyed once it suspends
    } else {
      r.handle.destroy();
      r.handle = {};
      r.owner = nullptr;
    }
  }
}

void Scene::StopRoutines(const Component& owner) {
  for (auto& r : routines_) {
    if (r.owner != &owner || !r.handle) continue;
    if (r.handle == running_) {
      stopRunning_ = true;
    } else {
      r.handle.destroy();
      r.handle = {};
      r.owner = nullptr;
    }
  }
}

void Scene::RunRoutines(bool endOfFrame) {
  const uint64_t phaseSeq = ++seq_;
  const uint64_t frame = clock_.frameCount;
  for (size_t i = 0; i < routines_.size(); ++i) {
    RoutineEntry& r = routines_[i];
    if (!r.handle || r.suspendSeq >= phaseSeq) continue;  // started or re-suspended during this phase
    const auto& p = r.handle.promise();
    bool due = false;
    switch (p.kind) {
      case WaitKind::EndOfFrame: due = endOfFrame; break;
      case WaitKind::NextFrame: due = !endOfFrame && frame >= r.resumeFrame; break;
      case WaitKind::ScaledTime: due = !endOfFrame && clock_.time >= p.until; break;
      case WaitKind::UnscaledTime: due = !endOfFrame && clock_.unscaledTime >= p.until; break;
    }
    if (due) Resume(i);
  }
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const RoutineEntry& r) { return !r.handle; }),
                  routines_.end());
}

// ---------------------------------------------------------------------------------------------------
// Destruction

void Scene::DestroyNow(GameObject& object) {
  for (auto& c : object.components_) {
    StopRoutines(*c);
    if (c->onEnableCalled_) {
      c->onEnableCalled_ = false;
      c->OnDisable();
    }
  }
  for (auto& c : object.components_) {
    CancelInvokes(*c, nullptr, 0);
    if (c->awoken_ && !c->destroyed_) c->OnDestroy();
    c->destroyed_ = true;
  }
  for (Transform* child : object.transform().children()) {
    child->gameObject().destroyPending_ = true;
    DestroyNow(child->gameObject());
  }
}

void Scene::FlushDestroyed() {
  if (!destroyPending_) return;
  destroyPending_ = false;
  // Handlers first (subtrees of marked objects included), then the memory, so no handler sees a freed
  // object.
  for (size_t i = 0; i < objects_.size(); ++i) {
    GameObject& o = *objects_[i];
    if (o.destroyPending_ && !(o.transform().parent() && o.transform().parent()->gameObject().destroyPending_))
      DestroyNow(o);
  }
  const auto gone = [](const Component* c) { return c->destroyed_; };
  std::erase_if(components_, gone);
  std::erase_if(updaters_, gone);
  std::erase_if(fixedUpdaters_, gone);
  pendingStart_.erase(
      std::remove_if(pendingStart_.begin(), pendingStart_.end(), [](Component* c) { return c->destroyed_; }),
      pendingStart_.end());
  for (auto& o : objects_)
    if (o->destroyPending_ && o->transform().parent() && !o->transform().parent()->gameObject().destroyPending_)
      o->transform().SetParent(nullptr, true);
  if (templateRoot_ && templateRoot_->destroyPending_) templateRoot_ = nullptr;
  objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                [](const std::unique_ptr<GameObject>& o) { return o->destroyPending_; }),
                 objects_.end());
}

}  // namespace hm
