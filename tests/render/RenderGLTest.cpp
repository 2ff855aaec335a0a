// Renders small scenes offscreen with the GL ES 2 backend and checks pixels: draw order, mask
// interaction, batching and the PNG capture. No display is needed (SDL's offscreen driver); when no GL
// context can be had the tests fail, they never pass silently.
#include <gtest/gtest.h>
#include <malloc.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "OffscreenGL.h"
#include "TestSupport.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/PolylineRenderer.h"
#include "platform/render/Screen.h"
#include "platform/render/Shapes.h"
#include "platform/render/SpriteMask.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UICanvas.h"
#include "platform/ui/UIGroup.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIRect.h"

namespace hm {
namespace {

constexpr int kSize = 64;
const Rgba kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kWhite{1, 1, 1, 1}, kBack{0, 0, 0, 1};

class RenderGL : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    window_ = new GLWindow;
    renderer_ = new GLRenderer;
    if (!test::OpenOffscreen(*window_, *renderer_, kSize, kSize, error_)) {
      delete renderer_;
      renderer_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete renderer_;
    renderer_ = nullptr;
    delete window_;
    window_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(renderer_, nullptr) << error_;
    int w = 0, h = 0;
    window_->DrawableSize(w, h);
    ASSERT_EQ(w, kSize);
    Screen::SetSize(w, h);
    scene_ = std::make_unique<Scene>();
    GameObject& cam = scene_->CreateObject("Camera");
    Camera& c = cam.AddComponent<Camera>();
    c.orthographicSize = 1;  // the view spans [-1, 1] in both axes
    c.backgroundColor = kBack;
    square_ = ShapeBuilder().RoundedRect({0, 0}, {1, 1}, 0, kWhite).Build();
  }
  void TearDown() override { scene_.reset(); }

  SpriteRenderer& AddSprite(Vec2 at, Vec2 scale, Rgba color, int order,
                            MaskInteraction mask = MaskInteraction::None) {
    GameObject& o = scene_->CreateObject("Sprite");
    o.transform().SetPosition({at.x, at.y, 0});
    o.transform().SetLocalScale({scale.x, scale.y, 1});
    SpriteRenderer& s = o.AddComponent<SpriteRenderer>();
    s.sprite = &square_;
    s.color = color;
    s.sortingOrder = order;
    s.maskInteraction = mask;
    return s;
  }
  SpriteMask& AddMask(Vec2 at, Vec2 scale) {
    GameObject& o = scene_->CreateObject("Mask");
    o.transform().SetPosition({at.x, at.y, 0});
    o.transform().SetLocalScale({scale.x, scale.y, 1});
    SpriteMask& m = o.AddComponent<SpriteMask>();
    m.sprite = &square_;
    return m;
  }
  /// Draws one frame and reads it back.
  void Draw() {
    scene_->AddSystem(renderer_);
    scene_->Tick(1.0f / 60);
    scene_->RemoveSystem(renderer_);
    int w = 0, h = 0;
    renderer_->ReadPixels(pixels_, w, h);
    ASSERT_EQ(w, kSize);
    ASSERT_EQ(h, kSize);
  }
  /// The colour at world point p.
  Rgba At(Vec2 p) const {
    int x = static_cast<int>((p.x + 1) * 0.5f * kSize), y = static_cast<int>((p.y + 1) * 0.5f * kSize);
    const uint8_t* px = &pixels_[static_cast<size_t>((y * kSize + x) * 4)];
    return {px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, 1};
  }
  /// The red channel of pixel (x, y), y counted from the bottom row.
  float RedAt(int x, int y) const { return pixels_[static_cast<size_t>((y * kSize + x) * 4)] / 255.0f; }
  static void ExpectColor(Rgba got, Rgba want, const char* where) {
    EXPECT_NEAR(got.r, want.r, 0.02) << where;
    EXPECT_NEAR(got.g, want.g, 0.02) << where;
    EXPECT_NEAR(got.b, want.b, 0.02) << where;
  }

  static inline GLWindow* window_ = nullptr;
  static inline GLRenderer* renderer_ = nullptr;
  static inline std::string error_;
  std::unique_ptr<Scene> scene_;
  Sprite square_;
  std::vector<uint8_t> pixels_;
};

TEST_F(RenderGL, SortingOrderWinsOverCreationOrderAndTiesGoByCreation) {
  AddSprite({-0.5f, 0}, {0.8f, 0.8f}, kRed, 5);    // created first, higher order: in front
  AddSprite({-0.5f, 0}, {0.8f, 0.8f}, kBlue, 1);
  AddSprite({0.5f, 0}, {0.8f, 0.8f}, kGreen, 2);   // equal orders: the later one is in front
  AddSprite({0.5f, 0}, {0.8f, 0.8f}, kBlue, 2);
  Draw();
  ExpectColor(At({-0.5f, 0}), kRed, "higher order in front");
  ExpectColor(At({0.5f, 0}), kBlue, "later creation in front");
  ExpectColor(At({0, 0.8f}), kBack, "background");
}

TEST_F(RenderGL, MaskInteractionClipsInsideAndOutside) {
  AddMask({-0.5f, 0}, {1, 2});  // covers the left half
  struct Case {
    MaskInteraction mode;
    Rgba left, right;
  } cases[] = {
      {MaskInteraction::None, kGreen, kGreen},
      {MaskInteraction::VisibleInsideMask, kGreen, kBack},
      {MaskInteraction::VisibleOutsideMask, kBack, kGreen},
  };
  for (const Case& c : cases) {
    SpriteRenderer& s = AddSprite({0, 0}, {2, 2}, kGreen, 0, c.mode);
    Draw();
    SCOPED_TRACE(static_cast<int>(c.mode));
    ExpectColor(At({-0.5f, 0}), c.left, "left, under the mask");
    ExpectColor(At({0.5f, 0}), c.right, "right, no mask");
    s.gameObject().SetActive(false);
  }
}

TEST_F(RenderGL, WithoutAMaskNothingIsInsideOneAndEverythingOutside) {
  // No mask clips these sprites (none at all, then one whose range leaves their order out), so the
  // stencil holds nothing for them: one visible only inside a mask shows nowhere, one visible outside
  // everywhere; a mask over them clips again.
  struct Case {
    MaskInteraction mode;
    Rgba left, right;
  } cases[] = {
      {MaskInteraction::VisibleInsideMask, kBack, kBack},
      {MaskInteraction::VisibleOutsideMask, kGreen, kGreen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    SpriteRenderer& s = AddSprite({0, 0}, {2, 2}, kGreen, 0, c.mode);
    Draw();
    ExpectColor(At({-0.5f, 0}), c.left, "no mask in the scene");
    ExpectColor(At({0.5f, 0}), c.right, "no mask in the scene");
    SpriteMask& other = AddMask({-0.5f, 0}, {1, 2});
    other.customRange = true;
    other.backSortingOrder = 4;
    other.frontSortingOrder = 5;
    Draw();
    ExpectColor(At({-0.5f, 0}), c.left, "a mask for other orders");
    other.gameObject().SetActive(false);
    s.gameObject().SetActive(false);
  }
  AddSprite({0, 0}, {2, 2}, kGreen, 0, MaskInteraction::VisibleOutsideMask);
  AddMask({-0.5f, 0}, {1, 2});
  Draw();
  ExpectColor(At({-0.5f, 0}), kBack, "under a mask");
  ExpectColor(At({0.5f, 0}), kGreen, "beside it");
}

TEST_F(RenderGL, CustomRangeMaskClipsOnlyItsOrders) {
  SpriteMask& m = AddMask({0, 0}, {1, 1});
  m.customRange = true;
  m.backSortingOrder = 4;
  m.frontSortingOrder = 5;
  AddSprite({-0.5f, 0.5f}, {0.9f, 0.9f}, kRed, 5, MaskInteraction::VisibleOutsideMask);   // in range
  AddSprite({0.5f, 0.5f}, {0.9f, 0.9f}, kBlue, 9, MaskInteraction::VisibleOutsideMask);   // out of range
  Draw();
  ExpectColor(At({-0.2f, 0.2f}), kBack, "in range: hidden under the mask");
  ExpectColor(At({-0.8f, 0.8f}), kRed, "in range: visible outside the mask");
  ExpectColor(At({0.2f, 0.2f}), kBlue, "out of range: not clipped");
}

TEST_F(RenderGL, BakedSpritesKeepTheirLayoutAndFlip) {
  // Sprites are drawn from the atlas image: a red lower-left quadrant must stay lower left (lower right
  // when flipped), and the quad's transparent border must not show.
  const Vec2 quadrant[] = {{-0.5f, -0.5f}, {0, -0.5f}, {0, 0}, {-0.5f, 0}};
  Sprite art = ShapeBuilder().RoundedRect({0, 0}, {1, 1}, 0, kWhite).Polygon(quadrant, kRed).Build();
  SpriteRenderer& plain = AddSprite({-0.5f, 0}, {0.8f, 0.8f}, kWhite, 0);
  SpriteRenderer& flipped = AddSprite({0.5f, 0}, {0.8f, 0.8f}, kWhite, 0);
  plain.sprite = flipped.sprite = &art;
  flipped.flipX = true;
  Draw();
  ExpectColor(At({-0.7f, -0.2f}), kRed, "lower left");
  ExpectColor(At({-0.3f, -0.2f}), kWhite, "lower right");
  ExpectColor(At({-0.7f, 0.2f}), kWhite, "upper left");
  ExpectColor(At({0.7f, -0.2f}), kRed, "flipped: lower right");
  ExpectColor(At({0.3f, -0.2f}), kWhite, "flipped: lower left");
  ExpectColor(At({-0.5f, 0.45f}), kBack, "just above the sprite");
}

// A renderer whose first frame is drawn from meshes shows the same picture then as from its atlas
// after: the atlas (prebaked here, as the window does) is taken in with the second frame, and a renderer
// that bakes in turns bakes nothing in the first, then one sprite a frame.
TEST_F(RenderGL, AFirstFrameFromMeshesLooksAsTheAtlasFramesAfterIt) {
  const Vec2 quadrant[] = {{-0.5f, -0.5f}, {0, -0.5f}, {0, 0}, {-0.5f, 0}};
  Sprite art = ShapeBuilder().RoundedRect({0, 0}, {1, 1}, 0, kWhite).Polygon(quadrant, kRed).Build();
  Sprite other = ShapeBuilder().Circle({0, 0}, 0.5f, kGreen).Build();
  AddSprite({-0.5f, 0}, {0.8f, 0.8f}, kWhite, 0).sprite = &art;
  AddSprite({0.5f, 0}, {0.8f, 0.8f}, kWhite, 0).sprite = &other;
  const size_t meshVertices = art.vertices.size() + other.vertices.size();
  ASSERT_GT(meshVertices, 8u) << "the meshes must be told from two quads";
  struct Case {
    const char* name;
    bool prebake, inTurns;
    size_t secondFrameVertices;  ///< one bake a frame: the second frame still draws one mesh
  };
  const Case cases[] = {{"prebaked, first from meshes", true, false, 8},
                        {"baked in turns", false, true, 4 + other.vertices.size()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GLRenderer fresh;
    if (c.inTurns) fresh.BakeInTurns(1);
    else fresh.FirstFrameFromMeshes();
    if (c.prebake) {
      const Sprite* both[] = {&art, &other};
      fresh.Prebake(both);
    }
    std::string error;
    ASSERT_TRUE(fresh.Init(nullptr, &error)) << error;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<size_t> vertices;
    for (int f = 0; f < 3; ++f) {
      scene_->AddSystem(&fresh);
      scene_->Tick(1.0f / 60);
      scene_->RemoveSystem(&fresh);
      int w = 0, h = 0;
      fresh.ReadPixels(pixels_, w, h);
      frames.push_back(pixels_);
      vertices.push_back(fresh.lastFrame().vertices.size());
      ExpectColor(At({-0.7f, -0.2f}), kRed, "lower left");
      ExpectColor(At({-0.3f, 0.2f}), kWhite, "upper right");
      ExpectColor(At({0.5f, 0}), kGreen, "the other sprite");
      ExpectColor(At({0, 0.45f}), kBack, "between and above");
    }
    EXPECT_EQ(vertices[0], meshVertices) << "the first frame draws the meshes";
    EXPECT_EQ(vertices[1], c.secondFrameVertices);
    EXPECT_EQ(vertices[2], 8u) << "then quads of the atlas";
    // Inside the sprites, away from their edges (where a mesh's and an atlas's antialiasing differ).
    int far = 0;
    for (size_t i = 0; i < frames[0].size(); ++i)
      if (std::abs(frames[0][i] - frames[2][i]) > 40) ++far;
    EXPECT_LT(far, kSize * 4 * 2) << "the two pictures differ at most along a few edges";
  }
}

TEST_F(RenderGL, ManySpritesAndALineOfOneMaterialAreOneDrawCall) {
  for (int i = 0; i < 300; ++i)
    AddSprite({-0.9f + 0.006f * i, 0}, {0.05f, 0.05f}, {i % 2 ? 1.0f : 0.0f, 1, 0, 1}, i % 7);
  GameObject& lineObject = scene_->CreateObject("Line");
  PolylineRenderer& line = lineObject.AddComponent<PolylineRenderer>();
  const Vec3 pts[] = {{-1, -0.5f}, {0, -0.5f}, {0, -0.2f}, {1, -0.2f}};
  line.SetPositions(pts);
  line.width = 0.1f;
  line.color = kWhite;
  line.sortingOrder = 3;
  AddSprite({40, 0}, {1, 1}, kRed, 1);  // far off screen: culled, costs nothing
  Draw();
  EXPECT_EQ(renderer_->drawCalls(), 1);
  EXPECT_EQ(renderer_->lastFrame().vertices.size(), 300u * square_.vertices.size() + 2 * 4)
      << "300 squares and a 4-point line; the off-screen square is left out";
  ExpectColor(At({-0.5f, -0.5f}), kWhite, "on the line's tread");
  ExpectColor(At({0, -0.35f}), kWhite, "on the line's riser");
  ExpectColor(At({-0.5f, -0.8f}), kBack, "below the line");
}

TEST_F(RenderGL, LineEdgesFadeOverOnePixelWithoutMultisampling) {
  // A 4-pixel line whose centre lies a quarter pixel above a pixel boundary (32 px per world unit):
  // each row's brightness is how much of the row the line covers, 4 pixels in all.
  GameObject& lineObject = scene_->CreateObject("Line");
  PolylineRenderer& line = lineObject.AddComponent<PolylineRenderer>();
  const float centre = 0.25f / 32;
  const Vec3 pts[] = {{-0.8f, centre}, {0.8f, centre}};
  line.SetPositions(pts);
  line.width = 4.0f / 32;
  line.color = kWhite;
  Draw();
  const struct {
    int row;
    float coverage;
  } rows[] = {{29, 0}, {30, 0.75f}, {31, 1}, {32, 1}, {33, 1}, {34, 0.25f}, {35, 0}};
  for (const auto& r : rows) EXPECT_NEAR(RedAt(kSize / 2, r.row), r.coverage, 0.03f) << "row " << r.row;
  EXPECT_NEAR(RedAt(kSize / 2 + 20, 32), 1, 0.03f) << "along the line";
}

TEST_F(RenderGL, ColoursReachThePixelsUnchanged) {
  // Colours travel to the fragment stage packed into numbers; every channel value must come out as it
  // went in, the extremes included. Half alpha over black halves the colour.
  const struct {
    Rgba color, want;
  } cases[] = {
      {{1 / 255.0f, 128 / 255.0f, 254 / 255.0f, 1}, {1 / 255.0f, 128 / 255.0f, 254 / 255.0f, 1}},
      {{0.2f, 0.4f, 0.6f, 1}, {0.2f, 0.4f, 0.6f, 1}},
      {{1, 1, 0, 1}, {1, 1, 0, 1}},
      {{1, 0.5f, 0, 0.5f}, {0.5f, 0.25f, 0, 1}},
  };
  for (const auto& c : cases) {
    SpriteRenderer& s = AddSprite({0, 0}, {1, 1}, c.color, 0);
    Draw();
    const Rgba got = At({0, 0});
    const float tolerance = 1.5f / 255;
    EXPECT_NEAR(got.r, c.want.r, tolerance);
    EXPECT_NEAR(got.g, c.want.g, tolerance);
    EXPECT_NEAR(got.b, c.want.b, tolerance);
    s.gameObject().SetActive(false);
  }
}

TEST_F(RenderGL, UIImagesFillAndFadeOverTheWorld) {
  AddSprite({0, 0}, {2, 2}, kBlue, 100);  // the world: any order stays under the UI
  GameObject& canvas = scene_->CreateObject("Canvas");
  UICanvas& c = canvas.AddComponent<UICanvas>();
  c.referenceResolution = {kSize, kSize};
  GameObject& bar = scene_->CreateObject("Bar", &canvas);
  UIRect& r = bar.AddComponent<UIRect>();
  r.SetAnchors({0, 0}, {1, 1}, {0.5f, 0.5f});  // stretched over the whole canvas
  r.sizeDelta = {0, 0};
  UIImage& img = bar.AddComponent<UIImage>();
  img.color = kRed;
  img.fillMethod = FillMethod::Horizontal;
  img.fillAmount = 0.5f;
  UIGroup& g = bar.AddComponent<UIGroup>();
  g.alpha = 0.5f;
  Draw();
  ExpectColor(At({-0.5f, 0}), {0.5f, 0, 0.5f, 1}, "half-transparent red over blue on the filled half");
  ExpectColor(At({0.5f, 0}), kBlue, "the unfilled half");
}

TEST_F(RenderGL, WorldCanvasStandsAtItsTransformAndSortsAmongSprites) {
  GameObject& canvas = scene_->CreateObject("Label");
  canvas.transform().SetPosition({0.5f, 0.5f, 0});
  UICanvas& c = canvas.AddComponent<UICanvas>();
  c.worldSpace = true;
  c.referenceResolution = {100, 100};
  c.worldScale = 0.005f;  // half a world unit across
  c.sortingOrder = 5;
  GameObject& img = scene_->CreateObject("Image", &canvas);
  UIRect& r = img.AddComponent<UIRect>();
  r.SetAnchors({0, 0}, {1, 1}, {0.5f, 0.5f});
  r.sizeDelta = {0, 0};
  img.AddComponent<UIImage>().color = kGreen;
  AddSprite({0.5f, 0.75f}, {0.2f, 0.2f}, kRed, 6);   // in front of the canvas
  AddSprite({0.5f, 0.25f}, {0.2f, 0.2f}, kBlue, 4);  // behind it
  Draw();
  ExpectColor(At({0.5f, 0.5f}), kGreen, "canvas centre at its transform");
  ExpectColor(At({0.5f, 0.75f}), kRed, "higher order drawn over the canvas");
  ExpectColor(At({0.5f, 0.25f}), kGreen, "lower order hidden by the canvas");
  ExpectColor(At({-0.5f, 0.5f}), kBack, "nothing elsewhere");
}

TEST_F(RenderGL, CaptureWritesAPngOfTheFrame) {
  AddSprite({0, 0}, {1, 1}, kRed, 0);
  test::TempDir dir;
  std::string path = dir.File("record");
  Screen::CaptureScreenshot(path);
  Draw();
  ASSERT_TRUE(std::filesystem::exists(path));
  auto bytes = std::filesystem::file_size(path);
  EXPECT_GT(bytes, 60u);
  std::ifstream f(path, std::ios::binary);
  char sig[8] = {};
  f.read(sig, 8);
  EXPECT_EQ(std::string(sig + 1, 3), "PNG");
  EXPECT_FALSE(Screen::HasCaptureRequests());
}

// The bytes the process holds in allocations, its own and the driver's, in every thread's arena: unlike
// resident memory, neither code pages nor arena pages a driver thread touches for the first time count.
size_t HeldBytes() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

TEST_F(RenderGL, OffscreenFramesEndAtTheSwapAndHoldNoMemory) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer allocates through its own allocator, so the C library's counts tell nothing here";
#endif
  // Frames that are swapped but never read back, as the benchmark and screenshot runs draw them.
  for (int i = 0; i < 300; ++i) AddSprite({-0.9f + 0.006f * i, 0}, {0.05f, 0.05f}, kGreen, 0);
  scene_->AddSystem(renderer_);
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      scene_->Tick(1.0f / 60);
      window_->Swap();
    }
  };
  // A frame that keeps what it should free grows every stretch of frames alike (an unflushed frame keeps
  // about 120 KiB); a pool or cache the driver fills once, however late a busy machine lets it fill, grows
  // one stretch at most. So the test fails only when two stretches of 400 frames both grow.
  frames(200);  // the driver's pools fill over the first frames
  const size_t start = HeldBytes();
  frames(400);
  const size_t middle = HeldBytes();
  frames(400);
  const size_t end = HeldBytes();
  scene_->RemoveSystem(renderer_);
  const long first = static_cast<long>(middle) - static_cast<long>(start);
  const long second = static_cast<long>(end) - static_cast<long>(middle);
  EXPECT_FALSE(first > (1L << 20) && second > (1L << 20))
      << "each 400 frames kept more: " << first / 1024 << " KiB, then " << second / 1024 << " KiB";
}

}  // namespace
}  // namespace hm
