/*
 * Builds small scenes by hand, drives them with Load and Tick, and checks which handlers ran, in
 * what order and how often. Most tests share one pattern: recorders append "name.Handler" to a log
 * owned by the test, the log is cleared before the step of interest, and the whole list is
 * compared, so an extra, missing or reordered call fails. The physics step length is set per
 * scene, either to one tick so that each tick has one step, or to 10 s so that none falls within
 * the test. The later tests count frames and steps instead, to check copies of templates and the
 * clock's arithmetic.
 */
#include <gtest/gtest.h>

#include <functional>

#include "TestSupport.h"
#include "platform/Scene.h"

namespace hm {
namespace {

using test::Recorder;
using Log = std::vector<std::string>;

// The component is added first and given its log and name afterwards. Before Load that makes no
// difference, but on an object that is already running it wakes without a log, which is why no
// "new.Awake" appears when the spawner calls this mid-frame.
Recorder& AddRecorder(GameObject& o, Log& log, std::string name) {
  Recorder& r = o.AddComponent<Recorder>();
  r.log = &log;
  r.name = std::move(name);
  return r;
}

TEST(SceneLifecycle, LoadWakesInCreationOrderThenStartsBeforeFirstStepAndUpdate) {
  Log log;
  Scene scene;
  scene.clock().fixedDeltaTime = Clock::kTickSeconds;  // one physics step a tick
  GameObject& a = scene.CreateObject("a");
  AddRecorder(a, log, "a1");
  AddRecorder(a, log, "a2");
  GameObject& b = scene.CreateObject("b", &a);
  AddRecorder(b, log, "b");
  scene.Load();
  // Each component gets Awake and OnEnable as a pair before the next one wakes; it is not all the
  // Awakes followed by all the OnEnables.
  EXPECT_EQ(log, (Log{"a1.Awake", "a1.OnEnable", "a2.Awake", "a2.OnEnable", "b.Awake", "b.OnEnable"}));
  log.clear();
  scene.Tick(Clock::kTickSeconds);  // exactly one physics step
  // Each phase runs through all components before the next phase begins, so b has started before
  // a1 takes its first physics step.
  EXPECT_EQ(log, (Log{"a1.Start", "a2.Start", "b.Start", "a1.FixedUpdate", "a2.FixedUpdate", "b.FixedUpdate",
                      "a1.Update", "a2.Update", "b.Update"}));
}

// A physics-step handler only; one that adds a recorder to its object in its first frame; one with neither.
class StepOnly : public Behaviour<StepOnly> {
 public:
  // Must be set before the first physics step, because FixedUpdate uses it without a check.
  Log* log = nullptr;
  std::string name = "step";
  void FixedUpdate() override { log->push_back(name + ".FixedUpdate"); }
};
class Spawner : public Behaviour<Spawner> {
 public:
  Log* log = nullptr;
  // Limits the spawner to one recorder. Instantiate copies it with the rest of the state, so a
  // copy made after the first frame adds no recorder of its own.
  bool spawned = false;
  void Update() override {
    if (spawned) return;
    spawned = true;
    // Grows the component list while the scene is going through the Update handlers; the new
    // component must neither run in this frame nor upset the calls still to come.
    AddRecorder(gameObject(), *log, "new");
  }
};
class Plain : public Behaviour<Plain> {};

TEST(SceneLifecycle, ComponentsWithoutAHandlerAreSkippedWithoutDisturbingTheOrderOfTheRest) {
  // Components without Update or FixedUpdate leave the scene's handler lists after their first call;
  // whoever stays must keep running in creation order, copies and components added mid-frame included.
  Log log;
  Scene scene;
  scene.clock().fixedDeltaTime = Clock::kTickSeconds;  // one physics step a tick
  AddRecorder(scene.CreateObject("a"), log, "a");
  scene.CreateObject("plain").AddComponent<Plain>();
  GameObject& s = scene.CreateObject("s");
  s.AddComponent<StepOnly>().log = &log;
  s.AddComponent<Spawner>().log = &log;
  AddRecorder(scene.CreateObject("b"), log, "b");
  scene.Load();
  log.clear();
  scene.Tick(Clock::kTickSeconds);  // the spawner adds "new" here: it starts next frame
  EXPECT_EQ(log, (Log{"a.Start", "b.Start", "a.FixedUpdate", "step.FixedUpdate", "b.FixedUpdate", "a.Update",
                      "b.Update"}));
  log.clear();
  scene.Tick(Clock::kTickSeconds);
  // "new" comes after "b" although its object was created before b's: the order is that of the
  // components' creation, not of the objects.
  EXPECT_EQ(log, (Log{"new.Start", "a.FixedUpdate", "step.FixedUpdate", "b.FixedUpdate", "new.FixedUpdate",
                      "a.Update", "b.Update", "new.Update"}));
  // By now s carries the step handler, the spent spawner and the recorder "new", and the copy gets
  // all three. The two that log are renamed below, since they would otherwise write the same names
  // as their originals.
  GameObject& copy = scene.Instantiate(s, {});
  copy.GetComponent<StepOnly>()->name = "copyStep";
  copy.GetComponent<test::Recorder>()->name = "copy";
  log.clear();
  for (int frame = 0; frame < 2; ++frame) scene.Tick(Clock::kTickSeconds);
  // Two frames in one list: only the first has "copy.Start", and the second shows that the
  // handlers which stayed keep their order.
  EXPECT_EQ(log, (Log{"copy.Start", "a.FixedUpdate", "step.FixedUpdate", "b.FixedUpdate", "new.FixedUpdate",
                      "copyStep.FixedUpdate", "copy.FixedUpdate", "a.Update", "b.Update", "new.Update", "copy.Update",
                      "a.FixedUpdate", "step.FixedUpdate", "b.FixedUpdate", "new.FixedUpdate", "copyStep.FixedUpdate",
                      "copy.FixedUpdate", "a.Update", "b.Update", "new.Update", "copy.Update"}));
}

TEST(SceneLifecycle, DisabledComponentWakesButStartsOnlyOnceEnabled) {
  Log log;
  Scene scene;
  scene.clock().fixedDeltaTime = 10;  // frame handlers only
  GameObject& o = scene.CreateObject("o");
  Recorder& r = AddRecorder(o, log, "r");
  // Switched off before Load: waking needs only an active object, while OnEnable, Start and Update
  // also need the component enabled.
  r.SetEnabled(false);
  scene.Load();
  scene.Tick(Clock::kTickSeconds);
  EXPECT_EQ(log, (Log{"r.Awake"}));
  log.clear();
  r.SetEnabled(true);
  EXPECT_EQ(log, (Log{"r.OnEnable"}));
  // Enabling calls OnEnable at once but leaves Start to the next tick, just ahead of the first
  // Update.
  scene.Tick(Clock::kTickSeconds);
  EXPECT_EQ(log, (Log{"r.OnEnable", "r.Start", "r.Update"}));
  log.clear();
  r.SetEnabled(false);
  r.SetEnabled(true);
  scene.Tick(Clock::kTickSeconds);
  EXPECT_EQ(log, (Log{"r.OnDisable", "r.OnEnable", "r.Update"})) << "Start runs once only";
}

TEST(SceneLifecycle, InactiveObjectWakesWhenFirstActivatedAndParentsGateChildren) {
  Log log;
  Scene scene;
  scene.clock().fixedDeltaTime = 10;  // frame handlers only
  GameObject& parent = scene.CreateObject("parent");
  GameObject& child = scene.CreateObject("child", &parent);
  AddRecorder(child, log, "c");
  parent.SetActive(false);
  scene.Load();
  scene.Tick(Clock::kTickSeconds);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(child.activeSelf());
  EXPECT_FALSE(child.activeInHierarchy());

  parent.SetActive(true);
  EXPECT_EQ(log, (Log{"c.Awake", "c.OnEnable"}));
  log.clear();
  // No tick has passed since the child woke, so its Start is still owed; it comes after the last
  // activation below, without a second Awake.
  parent.SetActive(false);
  EXPECT_EQ(log, (Log{"c.OnDisable"}));
  log.clear();
  child.SetActive(false);  // already inactive in the hierarchy: no handler
  parent.SetActive(true);
  EXPECT_TRUE(log.empty());
  child.SetActive(true);
  scene.Tick(Clock::kTickSeconds);
  EXPECT_EQ(log, (Log{"c.OnEnable", "c.Start", "c.Update"}));
}

// Whether an object is active follows every switch above it and every move to another parent, at once:
// the frame loop asks it of every component, so it is kept rather than walked.
TEST(SceneLifecycle, ActiveInHierarchyFollowsSwitchesAboveAndNewParents) {
  Scene scene;
  GameObject& top = scene.CreateObject("top");
  GameObject& mid = scene.CreateObject("mid", &top);
  GameObject& leaf = scene.CreateObject("leaf", &mid);
  GameObject& off = scene.CreateObject("off");
  off.SetActive(false);
  scene.Load();
  // The rows build on each other: each act changes the state the previous row left, so they can't
  // be reordered or run alone. The two flags are the expected activeInHierarchy after the act.
  struct Row {
    const char* what;
    std::function<void()> act;
    bool mid, leaf;
  };
  const Row rows[] = {
      {"all on", [] {}, true, true},
      {"the top switched off", [&] { top.SetActive(false); }, false, false},
      {"the leaf switched off below an inactive top", [&] { leaf.SetActive(false); }, false, false},
      {"the top on again: the leaf stays off", [&] { top.SetActive(true); }, true, false},
      {"the leaf on again", [&] { leaf.SetActive(true); }, true, true},
      {"the leaf moved under an inactive object", [&] { leaf.transform().SetParent(&off.transform()); }, true, false},
      {"that object switched on", [&] { off.SetActive(true); }, true, true},
      {"and off again", [&] { off.SetActive(false); }, true, false},
      {"the leaf moved back to the top", [&] { leaf.transform().SetParent(&mid.transform()); }, true, true},
      {"the mid moved under the inactive object, the leaf with it",
       [&] { mid.transform().SetParent(&off.transform()); }, false, false},
      {"the mid moved to no parent", [&] { mid.transform().SetParent(nullptr); }, true, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    r.act();
    EXPECT_EQ(mid.activeInHierarchy(), r.mid);
    EXPECT_EQ(leaf.activeInHierarchy(), r.leaf);
  }
  // A copy of an inactive part is inactive below its copied parent, and the copy's root is switched on.
  off.SetActive(true);
  // The last row left mid without a parent and with leaf as its only child, so the copy below has
  // exactly one child to look at.
  leaf.SetActive(false);
  GameObject& copy = scene.Instantiate(mid, {0, 0, 0});
  EXPECT_TRUE(copy.activeInHierarchy());
  ASSERT_EQ(copy.transform().childCount(), 1);
  EXPECT_FALSE(copy.transform().GetChild(0)->gameObject().activeInHierarchy());
}

// A component that counts its own frames, with a reference into its own template.
class Counter : public Behaviour<Counter> {
 public:
  int frames = 0;
  int awakes = 0;
  int starts = 0;
  Ref<Transform> marker;  // a child of the template
  Ref<Transform> outside; // something outside it
  void Awake() override { ++awakes; }
  void Start() override { ++starts; }
  void Update() override { ++frames; }
  // Points references at the copy's own parts: a target found in the map is replaced by its copy,
  // any other is kept. Without it a copy's marker would still be the template's child.
  void RemapReferences(const CloneMap& map) override {
    marker.Remap(map);
    outside.Remap(map);
  }
};

TEST(SceneTemplates, CopiesHaveTheirOwnStateAndHandlersAndPointAtTheirOwnChildren) {
  Scene scene;
  GameObject& world = scene.CreateObject("world");
  // Being under the template root is what keeps the object from waking at Load, though it is not
  // switched off itself.
  GameObject& tmpl = scene.CreateObject("saw", &scene.TemplateRoot());
  tmpl.transform().SetLocalRotation(30);
  tmpl.transform().SetLocalScale({2, 2, 1});
  GameObject& marker = scene.CreateObject("marker", &tmpl);
  marker.transform().SetLocalPosition({1, 0, 0});
  Counter& proto = tmpl.AddComponent<Counter>();
  proto.frames = 100;  // editor-set state travels with the copy
  proto.marker = &marker.transform();
  proto.outside = &world.transform();
  scene.Load();
  EXPECT_EQ(proto.awakes, 0) << "templates never run";

  GameObject& a = scene.Instantiate(tmpl, {5, 1, 0});
  scene.Tick(Clock::kTickSeconds);
  GameObject& b = scene.Instantiate(tmpl, {-3, 0, 0});
  scene.Tick(Clock::kTickSeconds);
  Counter* ca = a.GetComponent<Counter>();
  Counter* cb = b.GetComponent<Counter>();
  ASSERT_TRUE(ca && cb);
  EXPECT_NE(ca, cb);
  // Both copies start from the template's 100: a lives through two ticks, b only through the
  // second.
  EXPECT_EQ(ca->frames, 102);
  EXPECT_EQ(cb->frames, 101);
  EXPECT_EQ(ca->awakes, 1);
  EXPECT_EQ(ca->starts, 1);
  EXPECT_EQ(proto.frames, 100);

  EXPECT_EQ(a.transform().position(), (Vec3{5, 1, 0}));
  EXPECT_EQ(a.transform().rotation(), 0) << "copies are placed with no rotation";
  EXPECT_EQ(a.transform().localScale(), (Vec3{2, 2, 1}));
  ASSERT_TRUE(ca->marker);
  EXPECT_EQ(&ca->marker->gameObject().transform(), a.transform().GetChild(0));
  // The marker's local x of 1 is doubled by the scale and added to the copy's 5, giving 7. Had the
  // template's 30 degrees been kept, it would be about 6.73.
  EXPECT_NEAR(ca->marker->position().x, 7, 1e-5);
  EXPECT_EQ(ca->outside.get(), &world.transform()) << "references outside the template stay";
}

TEST(SceneDestroy, IsDeferredToTheEndOfTheFrameAndClearsReferences) {
  Log log;
  Scene scene;
  scene.clock().fixedDeltaTime = 10;  // frame handlers only
  GameObject& o = scene.CreateObject("o");
  GameObject& child = scene.CreateObject("child", &o);
  Recorder& r = AddRecorder(child, log, "r");
  // A Ref empties itself when its target is destroyed, so after the second tick the test asks
  // these two and no longer touches o, child or r.
  Ref<Recorder> ref = &r;
  Ref<GameObject> objRef = &o;
  scene.Load();
  scene.Tick(Clock::kTickSeconds);
  log.clear();
  // Destroying the parent takes the child with it, yet the child's recorder still gets one full
  // Update in the coming tick before it is disabled and destroyed.
  scene.Destroy(o);
  EXPECT_TRUE(ref) << "still there until the frame ends";
  scene.Tick(Clock::kTickSeconds);
  EXPECT_EQ(log, (Log{"r.Update", "r.OnDisable", "r.OnDestroy"}));
  EXPECT_FALSE(ref);
  EXPECT_FALSE(objRef);
  EXPECT_EQ(scene.Find("child"), nullptr);
}

TEST(SceneFocus, ReachesActiveEnabledComponentsOnly) {
  Log log;
  Scene scene;
  GameObject& on = scene.CreateObject("on");
  GameObject& off = scene.CreateObject("off");
  AddRecorder(on, log, "on");
  AddRecorder(off, log, "off");
  off.SetActive(false);
  scene.Load();
  // Drops the wake-up entries, leaving only what the focus changes cause.
  log.clear();
  scene.SetFocus(false);
  scene.SetFocus(true);
  EXPECT_EQ(log, (Log{"on.Blur", "on.Focus"}));
}

TEST(SceneClock, FixedStepsFollowScaledTimeAndMayBeNoneOrSeveral) {
  Scene scene;
  scene.clock().fixedDeltaTime = 0.02f;
  GameObject& o = scene.CreateObject("o");
  Recorder& r = o.AddComponent<Recorder>();
  scene.Load();
  struct Case {
    float timeScale;
    int ticks;  // in one displayed frame
    int steps;
  } cases[] = {{1, 1, 0}, {1, 1, 1}, {1, 3, 3}, {2, 2, 3}, {0, 6, 0}};
  // Time left over from one case counts towards the next. At 0.02 s a step, one tick (0.0167 s)
  // gives none, the second (0.0333 s) gives one, three more (0.0833 s) bring the total to four,
  // and two at double scale (0.15 s) to seven.
  for (const Case& c : cases) {
    scene.clock().timeScale = c.timeScale;
    int before = r.fixedUpdates;
    // Frames are counted in ticks whatever the scale, so the case with scale 0 still advances by
    // six.
    const uint64_t ticksBefore = scene.clock().frameCount;
    scene.Tick(static_cast<float>(c.ticks) * Clock::kTickSeconds);
    EXPECT_EQ(scene.clock().frameCount - ticksBefore, static_cast<uint64_t>(c.ticks)) << "scale " << c.timeScale;
    EXPECT_EQ(r.fixedUpdates - before, c.steps) << "scale " << c.timeScale << " ticks " << c.ticks;
  }
  // 9/60 s scaled: seven steps so far, none lost to rounding.
  EXPECT_EQ(r.fixedUpdates, 7);
  EXPECT_NEAR(scene.clock().time, 9.0 / 60, 1e-6);
  // Real time ignores the scale: 1 + 1 + 3 + 2 + 6 ticks.
  EXPECT_NEAR(scene.clock().unscaledTime, 13.0 / 60, 1e-6);
}

TEST(SceneClock, LongFramesAreCappedSoTheTicksCatchUpInBoundedNumbers) {
  Scene scene;
  GameObject& o = scene.CreateObject("o");
  Recorder& r = o.AddComponent<Recorder>();
  scene.Load();
  // Of these five seconds only the clock's maximum is played; the rest is dropped, not carried
  // over.
  scene.Tick(5.0f);
  EXPECT_EQ(scene.clock().frameCount, 20u) << "1/3 s of ticks";
  EXPECT_LE(r.fixedUpdates, 17);
  EXPECT_NEAR(scene.clock().displayDeltaTime, scene.clock().maximumDeltaTime, 1e-6);
  // The handlers still see the length of one tick; only the display delta holds the capped frame.
  EXPECT_FLOAT_EQ(scene.clock().unscaledDeltaTime, Clock::kTickSeconds);
}

}  // namespace
}  // namespace hm
