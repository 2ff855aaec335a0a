// The scene runtime: owns the objects, runs the frame (Tick), schedules delayed calls and routines, and
// copies templates. One scene is current at a time; game code reaches it through Scene::Current().
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Routine.h"
#include "platform/Tags.h"

namespace hm {

/// A subsystem the frame drives besides the components: physics steps, drawing.
class SceneSystem {
 public:
  virtual ~SceneSystem() = default;
  /// At the start of every game tick, before its input is latched: where a driver (a replay, the bot)
  /// feeds the tick's input (Input::Override), or ends the ticks of this frame (Scene::StopTicking).
  virtual void BeginTick() {}
  /// At the end of every game tick (paused ones too), after its end-of-frame routines: what keeps time
  /// with the game (the sound's mix, a recorder).
  virtual void EndTick() {}
  /// Before the FixedUpdate handlers of one physics step (where bodies start the step).
  virtual void BeginFixedStep() {}
  /// After the FixedUpdate handlers of one physics step: advance the world by `dt` scaled seconds and
  /// deliver the step's contacts.
  virtual void FixedStep(float /*dt*/) {}
  /// Once per tick, after the physics steps and before the frame handlers: where moving things are
  /// drawn at this tick, `stepFraction` of a step past the last one (Clock::stepFraction).
  virtual void PlaceDrawnPoses(float /*stepFraction*/) {}
  /// Once per displayed frame, after its ticks, with every object drawn between the last two ticks.
  virtual void Render() {}
};

/// Old-to-new pointers of one template copy, for Ref::Remap. Sorted pairs in storage the scene keeps from
/// copy to copy, so a copy's map allocates nothing once the largest template has been copied.
class CloneMap {
 public:
  GameObject* Find(const GameObject* o) const { return Lookup(objects_, o); }
  Transform* Find(const Transform* t) const;
  Component* Find(const Component* c) const { return Lookup(components_, c); }

 private:
  friend class Scene;
  template <class T>
  using Pairs = std::vector<std::pair<const T*, T*>>;
  template <class T>
  static T* Lookup(const Pairs<T>& m, const T* key) {
    auto it = std::lower_bound(m.begin(), m.end(), key,
                               [](const std::pair<const T*, T*>& p, const T* k) { return std::less<>{}(p.first, k); });
    return it != m.end() && it->first == key ? it->second : nullptr;
  }
  void Clear() {
    objects_.clear();
    components_.clear();
  }
  /// After the last pair is in: lookups search by the original's address.
  void Sort() {
    auto byKey = [](const auto& a, const auto& b) { return std::less<>{}(a.first, b.first); };
    std::sort(objects_.begin(), objects_.end(), byKey);
    std::sort(components_.begin(), components_.end(), byKey);
  }
  Pairs<GameObject> objects_;
  Pairs<Component> components_;
};

class Scene {
 public:
  /// Becomes the current scene and seeds the random source.
  explicit Scene(uint64_t seed = 1);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  static Scene& Current();
  static bool HasCurrent();

  // ---- Building ----
  GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
  /// A parent for templates: inactive, so templates below it never run; copies of them do.
  GameObject& TemplateRoot();
  /// Copies `original` and its subtree at `position` with no rotation, as a root object. The copy has its
  /// own component state, and runs its own Awake/OnEnable now and Start before its first frame.
  GameObject& Instantiate(const GameObject& original, Vec3 position);
  /// Marks an object and its subtree for destruction at the end of the frame.
  void Destroy(GameObject& object);
  /// The first object with that name (set-up only).
  GameObject* Find(std::string_view name) const;

  /// Wakes and enables every active object, in creation order. Objects created afterwards wake at once.
  void Load();
  bool loaded() const { return loaded_; }

  /// What fills the scene again when it is reloaded (the app's scene builder).
  void SetBuilder(std::function<void(Scene&)> builder) { builder_ = std::move(builder); }
  /// Reloads the scene from scratch at the end of this frame (at once outside a frame): every object is
  /// switched off and destroyed as at an unload, the systems the scene owns go with them, then the builder
  /// fills the scene again and it loads. The clocks, the input, the random source and the systems the
  /// app added carry on. Without a builder there is nothing to build again, and the request is ignored.
  void RequestReload();
  /// Reloads done so far.
  int reloads() const { return reloads_; }

  // ---- Running ----
  /// One displayed frame of `displaySeconds`: as many game ticks of Clock::kTickSeconds as that time
  /// covers (maybe none), then one drawing. The frame order is written once, here.
  void Tick(float displaySeconds);
  /// No more ticks in the frame under way (a driver that has what it came for): the time they would
  /// have covered is dropped, and the frame is drawn at the last tick.
  void StopTicking() { stopTicks_ = true; }
  /// The display's time: the frames handed to Tick so far, as the ticks count them (Input's `late`
  /// counts from it).
  double displayTime() const { return displayTime_; }
  /// Tells every active component that the app gained or lost focus.
  void SetFocus(bool focused);
  /// Paused, the game stands still as an app does under a full-screen video on a phone: scaled time,
  /// physics, delayed calls and routines wait, and only the components marked runsWhilePaused get their
  /// frame handler; the input, the service results and the drawing go on.
  void SetPaused(bool paused) { paused_ = paused; }
  bool paused() const { return paused_; }

  void AddSystem(SceneSystem* system) { systems_.push_back(system); }
  /// Keeps `system` alive until the scene's objects are gone (a physics world their colliders use).
  void OwnSystem(std::unique_ptr<SceneSystem> system) { owned_.push_back(std::move(system)); }
  void RemoveSystem(SceneSystem* system);

  Clock& clock() { return clock_; }
  const Clock& clock() const { return clock_; }
  Input& input() { return input_; }
  Layers& layers() { return layers_; }
  const Layers& layers() const { return layers_; }
  /// Objects in creation order (destroyed ones leave at the end of their frame).
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

  // ---- For the runtime's own classes ----
  void OnAttached(Component& c);
  void OnActiveChanged(GameObject& object, bool nowActive);
  void OnEnabledChanged(Component& c);
  unsigned StartRoutine(Component& owner, Routine routine);
  void StopRoutine(const Component& owner, unsigned id);
  void StopRoutines(const Component& owner);
  struct Invocation {
    Component* owner;
    void (*thunk)(Component*, const unsigned char*);
    unsigned char method[2 * sizeof(void*)];
    size_t methodSize;
    double due;  // scaled time
  };
  void ScheduleInvoke(const Invocation& inv) { invokes_.push_back(inv); }
  void CancelInvokes(const Component& owner, const void* method, size_t size);
  bool HasInvoke(const Component& owner, const void* method, size_t size) const;

 private:
  struct RoutineEntry {
    Component* owner;
    Routine::Handle handle;
    unsigned id;
    uint64_t resumeFrame;  // for WaitFrame: the first frame it may resume in
    uint64_t suspendSeq;
  };

  /// Every object switched off and destroyed, routines and delayed calls dropped, owned systems gone.
  void Unload();
  void Reload();
  void Activate(GameObject& root);
  void Deactivate(GameObject& root);
  void Wake(Component& c);
  void Register(Component& c);
  void RunPendingStarts();
  template <class Ready>
  void RunHandler(std::vector<Component*>& list, void (Component::*handler)(), unsigned char unused, Ready ready);
  /// One game tick: everything that decides a run.
  void RunTick();
  /// One tick of a paused scene.
  void TickPaused(float unscaled);
  /// Notes where every active object is drawn as a tick begins, to draw between it and the next.
  void NoteTickStartPoses();
  /// Draws every object noted at the last tick's start between there and where it is drawn now, for the
  /// Render; RestoreDrawnPoses puts the tick's own drawn poses back.
  void PlaceBetweenTicks(float fraction);
  void RestoreDrawnPoses();
  void RunInvokes();
  void RunRoutines(bool endOfFrame);
  bool Resume(size_t index);
  void FlushDestroyed();
  void DestroyNow(GameObject& object);
  GameObject& CopyTree(const GameObject& original, GameObject* parent, CloneMap& map,
                       std::vector<Component*>& copies);

  Clock clock_;
  Input input_;
  Layers layers_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Component*> components_;  // creation order: the order every handler runs in
  // The same, less those whose Update (FixedUpdate) turned out to be the base's no-op.
  std::vector<Component*> updaters_;
  std::vector<Component*> fixedUpdaters_;
  std::vector<Component*> pendingStart_;
  std::vector<Component*> startScratch_;
  std::vector<RoutineEntry> routines_;
  std::vector<Invocation> invokes_;
  std::vector<SceneSystem*> systems_;
  std::vector<std::unique_ptr<SceneSystem>> owned_;  // destroyed after the objects
  GameObject* templateRoot_ = nullptr;
  CloneMap cloneMap_;                  // reused by every Instantiate
  std::vector<Component*> cloneCopies_;
  Routine::Handle running_{};
  bool stopRunning_ = false;
  bool loaded_ = false;
  bool inTick_ = false;
  bool destroyPending_ = false;
  bool reloadPending_ = false;
  bool paused_ = false;
  bool stopTicks_ = false;
  int reloads_ = 0;
  // The display's clock (the sum of the frames handed to Tick, clamped) and how far the ticks have run
  // on it: the ticks run ahead of the display by less than one, and a frame is drawn that far back.
  double displayTime_ = 0;
  double tickTime_ = 0;
  double keptAside_ = 0;  // what frames close to whole ticks were rounded by, still to be paid out
  uint64_t tickSerial_ = 0;
  struct Drawn {
    Transform* transform;
    Transform::DrawnState state;
    Transform::DrawnPose now;
  };
  std::vector<Drawn> drawnSaved_;  // the poses a frame drawn between ticks overrode
  std::function<void(Scene&)> builder_;
  unsigned nextRoutineId_ = 1;
  uint64_t seq_ = 0;  // grows at every routine suspension and phase start, to order them
};

template <class T>
void Ref<T>::Remap(const CloneMap& map) {
  T* target = get();
  if (!target) return;
  T* copy = nullptr;
  if constexpr (std::is_base_of_v<Component, T>)
    copy = static_cast<T*>(map.Find(static_cast<const Component*>(target)));
  else
    copy = map.Find(target);
  if (copy) *this = Ref<T>(copy);
}

}  // namespace hm
