/*
 * Each frame, the drawables that can show are gathered into items_, sorted and turned into
 * triangles through one DrawWriter, with the screen canvases appended last. Positions are mapped
 * to pixels here on the CPU: ViewOf gives world to pixels, WorldOf gives local to world, and their
 * product is applied to each sprite corner or mesh vertex. Masks go into the stencil on demand,
 * just before a masked sprite that needs a different set of them, so sorting has to come before
 * any drawing.
 */
#include "platform/render/FrameBuilder.h"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/PolylineRenderer.h"
#include "platform/render/RenderRegistry.h"
#include "platform/render/Shapes.h"
#include "platform/render/SpriteAtlas.h"
#include "platform/render/SpriteMask.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UICanvas.h"

namespace hm {
namespace {

/// The world-to-pixel map of a camera for a target of the given size.
Affine2 ViewOf(const Camera* cam, int width, int height) {
  // Without a camera the view is centred on the origin with a half height of 5. On a 540 x 960
  // target that gives 960 / 10 = 96 pixels per unit, so world (1, 0) lands at pixel (366, 480).
  Vec2 center = cam ? cam->transform().drawnPosition().xy() : Vec2{};
  float half = cam ? cam->HalfHeight(width, height) : 5.0f;
  float ppu = static_cast<float>(height) / (2.0f * half);
  // The rightmost map applies first: move the camera's centre to the origin, scale to pixels, then
  // shift to the middle of the target.
  return Affine2::Translate({width * 0.5f, height * 0.5f}) * Affine2::Scale({ppu, ppu}) *
         Affine2::Translate(-center);
}

/// The local-to-world map of a transform as drawn: each level's translate * rotate * scale, as
/// TransformPoint applies them, composed up the chain of parents, up to one with a drawn pose of its own
/// (a moving body), which stands for the rest of the chain.
Affine2 WorldOf(const Transform& t, bool flipX) {
  // The flip is the innermost map, so it mirrors the sprite about its own origin before any
  // rotation or parent applies.
  Affine2 m = flipX ? Affine2::Scale({-1, 1}) : Affine2{};
  for (const Transform* p = &t; p; p = p->parent()) {
    // A drawn pose is already in world space and is paired with the world scale. Returning here
    // keeps the parents from being applied a second time.
    if (const Transform::DrawnPose* d = p->drawnPose()) {
      const Vec3 s = p->lossyScale();
      return Affine2::TRS(d->position.xy(), d->rotation, {s.x, s.y}) * m;
    }
    const Vec3 s = p->localScale();
    // Multiplying the parent on the left makes the child's map run first.
    m = Affine2::TRS(p->localPosition().xy(), p->localRotation(), {s.x, s.y}) * m;
  }
  return m;
}

// Maps the mesh on the CPU and appends it. Reserve must come before the appends, because it may
// start a new command and its result is what the indices are relative to.
void EmitMesh(DrawWriter& w, const Sprite& s, const Affine2& m, Rgba tint) {
  const size_t nv = s.vertices.size(), ni = s.indices.size();
  // A mesh too large for 16-bit indices is skipped whole rather than drawn in part.
  if (nv > 65535) return;
  const uint16_t base = w.Reserve(static_cast<int>(nv));
  DrawVertex* out = w.AppendVertices(nv);
  const Vec2 uv = w.solidUV;
  const uint32_t t = PackColor(tint);
  for (size_t i = 0; i < nv; ++i) {
    const SpriteVertex& v = s.vertices[i];
    Vec2 p = m.Apply(v.position);
    // A white tint skips the multiplication. The result is the same, since MultiplyPacked by 255
    // returns the channel unchanged: (128 * 255 + 255) >> 8 is 128.
    out[i] = {p.x, p.y, uv.x, uv.y, t == 0xFFFFFFFFu ? v.packed : MultiplyPacked(v.packed, t)};
  }
  // An incomplete last triangle is dropped so that the room made matches what the loop writes: 8
  // indices give 6.
  uint16_t* idx = w.AppendIndices(ni - ni % 3);
  for (size_t i = 0; i + 2 < ni; i += 3) {
    idx[i] = static_cast<uint16_t>(base + s.indices[i]);
    idx[i + 1] = static_cast<uint16_t>(base + s.indices[i + 1]);
    idx[i + 2] = static_cast<uint16_t>(base + s.indices[i + 2]);
  }
}

/// A sprite as a quad of its atlas image where the atlas holds it, else as its mesh.
void EmitSprite(DrawWriter& w, SpriteAtlas* atlas, const Sprite& s, const Affine2& m, Rgba tint) {
  const AtlasRegion* r = atlas ? atlas->Find(s) : nullptr;
  if (!r) {
    EmitMesh(w, s, m, tint);
    return;
  }
  // Corners and atlas coordinates must run in the same order around the quad: min, right, max,
  // left.
  const Vec2 corners[4] = {m.Apply(r->localMin), m.Apply({r->localMax.x, r->localMin.y}), m.Apply(r->localMax),
                           m.Apply({r->localMin.x, r->localMax.y})};
  // The offset marks the vertex as sampling the sprite atlas: a u of 0.25 is stored as 2.25.
  const float u0 = r->uvMin.x + kSpriteAtlasU, u1 = r->uvMax.x + kSpriteAtlasU;
  const Vec2 uv[4] = {{u0, r->uvMin.y}, {u1, r->uvMin.y}, {u1, r->uvMax.y}, {u0, r->uvMax.y}};
  w.Quad(corners, uv, PackColor(tint));
}

/// Whether the sprite's bounds, mapped by `m`, may touch the target (a circle test: cheap and never
/// culls what shows).
bool OnScreen(const Sprite& s, const Affine2& m, int width, int height) {
  Vec2 c = m.Apply((s.boundsMin + s.boundsMax) * 0.5f);
  Vec2 half = (s.boundsMax - s.boundsMin) * 0.5f;
  // The larger row sum bounds how far the map can stretch a half extent on either axis. The radius
  // errs on the large side: a 2 x 1 sprite at 96 pixels per unit gets (1 + 0.5) * 96 = 144, though
  // it reaches only 96 sideways.
  float scale = std::max(std::abs(m.a) + std::abs(m.c), std::abs(m.b) + std::abs(m.d));
  float r = (std::abs(half.x) + std::abs(half.y)) * scale;
  return c.x + r >= 0 && c.y + r >= 0 && c.x - r <= static_cast<float>(width) && c.y - r <= static_cast<float>(height);
}

}  // namespace

void FrameBuilder::Build(const RenderRegistry& registry, int width, int height, DrawList& out) {
  out.Clear();
  out.width = width;
  out.height = height;
  DrawWriter w(out);
  w.solidUV = solidUV;

  // Add appends, so the front camera is the one that has been registered longest.
  const Camera* cam = registry.cameras.empty() ? nullptr : registry.cameras.front();
  out.clearColor = cam ? cam->backgroundColor : Rgba{0, 0, 0, 1};
  const Affine2 view = ViewOf(cam, width, height);
  // The view has no rotation and scales both axes alike, so `a` alone is the number of pixels per
  // world unit.
  const float ppu = view.a;

  // ---- Collect and order the world drawables ----
  items_.clear();
  // The third field tags the untyped pointer. The switch below casts back by it, so the numbers
  // here and there must agree.
  for (SpriteRenderer* s : registry.sprites)
    if (s->sprite && !s->sprite->empty() && s->color.a > 0)
      items_.push_back({s->sortingOrder, s->creationOrder(), 0, s});
  for (PolylineRenderer* p : registry.polylines)
    if (p->positionCount() >= 2 && p->color.a > 0) items_.push_back({p->sortingOrder, p->creationOrder(), 1, p});
  for (ParticleEffect* e : registry.particles)
    if (e->liveCount() > 0) items_.push_back({e->sortingOrder, e->creationOrder(), 2, e});
  for (UICanvas* c : registry.canvases)
    if (c->worldSpace) items_.push_back({c->sortingOrder, c->creationOrder(), 3, c});
  // std::sort is not stable, so creation order is needed to keep overlapping items of equal order
  // from swapping between frames.
  std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
    return a.order != b.order ? a.order < b.order : a.creation < b.creation;
  });

  masks_.clear();
  for (const SpriteMask* m : registry.masks)
    if (m->sprite && !m->sprite->empty()) masks_.push_back(m);
  // Masks are tracked as bits of a 32-bit set below, so indices must stay under 32.
  if (masks_.size() > 32) {
    Log::Write("Too many sprite masks: only the first 32 clip");
    masks_.resize(32);
  }
  // Which masks the stencil holds now; ~0 = nothing written yet this frame.
  uint32_t stencilSet = ~0u;

  for (const Item& item : items_) {
    StencilTest test = StencilTest::None;
    if (item.kind == 0) {
      auto* s = static_cast<SpriteRenderer*>(item.object);
      if (s->maskInteraction == MaskInteraction::VisibleInsideMask) test = StencilTest::Inside;
      if (s->maskInteraction == MaskInteraction::VisibleOutsideMask) test = StencilTest::Outside;
    }
    if (test != StencilTest::None) {
      uint32_t set = 0;
      // Bit i stands for masks_[i]: masks 0 and 2 give a set of 5. Whether a mask affects a sprite
      // depends on the sprite's sorting order, so the set can change along the list.
      for (size_t i = 0; i < masks_.size(); ++i)
        if (masks_[i]->Affects(item.order)) set |= 1u << i;
      if (set != stencilSet) {
        w.ClearStencil();
        w.SetState(DrawPass::MaskWrite, StencilTest::None);
        for (size_t i = 0; i < masks_.size(); ++i)
          if (set & (1u << i)) EmitMesh(w, *masks_[i]->sprite, view * WorldOf(masks_[i]->transform(), false), {1, 1, 1, 1});
        stencilSet = set;
      }
    }
    // This also ends the mask pass; without it the item's own triangles would go into the stencil.
    w.SetState(DrawPass::Color, test);

    switch (item.kind) {
      case 0: {
        auto* s = static_cast<SpriteRenderer*>(item.object);
        const Affine2 m = view * WorldOf(s->transform(), s->flipX);
        if (!OnScreen(*s->sprite, m, width, height)) break;  // coins and obstacles far along the stairs
        EmitSprite(w, atlas, *s->sprite, m, s->color);
        break;
      }
      case 1: {
        auto* p = static_cast<PolylineRenderer*>(item.object);
        // Points are converted to pixels before tessellation, so the line's width and its soft
        // edge are both measured in pixels.
        linePoints_.clear();
        for (const Vec3& q : p->positions()) linePoints_.push_back(view.Apply(q.xy()));
        const uint32_t rgba = PackColor(p->color);
        uint16_t base = w.Reserve(2 * p->positionCount());
        // Half a pixel wider on each side, where the edge's coverage falls off (no multisampling needed).
        const float half = 0.5f * p->width * ppu, outer = half + 0.5f;
        const int n = p->positionCount(), segments = p->loop ? n : n - 1;
        // Two vertices per point and two triangles per segment: 4 points take 8 vertices and 18
        // indices, or 24 indices when looped. Both pointers lead into the list's vectors, so
        // nothing else may append until the line is finished.
        DrawVertex* v = w.AppendVertices(2 * static_cast<size_t>(n));
        uint16_t* idx = w.AppendIndices(6 * static_cast<size_t>(segments));
        // Vertices alternate between the two sides, so v interpolates across the line as the
        // distance from its centre. With a width of 0.1 at 96 pixels per unit, half is 4.8, u is
        // -5.8 and v runs from 5.3 to -5.3.
        TessellateLine(
            std::span<const Vec2>(linePoints_), 2 * outer, p->loop,
            [&, side = 0](Vec2 q) mutable {
              *v++ = {q.x, q.y, kLineU - half, (side++ & 1) ? -outer : outer, rgba};
            },
            [&](int a, int b, int c) {
              *idx++ = static_cast<uint16_t>(base + a);
              *idx++ = static_cast<uint16_t>(base + b);
              *idx++ = static_cast<uint16_t>(base + c);
            });
        break;
      }
      case 2: {
        auto* e = static_cast<ParticleEffect*>(item.object);
        for (int i = 0; i < e->liveCount(); ++i) {
          const ParticleEffect::Particle& q = e->particles()[i];
          // A particle without a lifetime takes its end size and colour instead of dividing by
          // zero.
          float t = q.life > 0 ? q.age / q.life : 1;
          float size = e->startSize + (e->endSize - e->startSize) * t;
          Rgba c = Mathf::Lerp(e->startColor, e->endColor, t);
          Affine2 m = view * Affine2::Translate(q.position) * Affine2::Rotate(q.rotation) *
                      Affine2::Scale({size, size});
          if (e->sprite) {
            // Sprites for particles are drawn at unit size: scale by the sprite's larger side.
            EmitSprite(w, atlas, *e->sprite, m, c);
          } else {
            const Vec2 corners[4] = {m.Apply({-0.5f, -0.5f}), m.Apply({0.5f, -0.5f}), m.Apply({0.5f, 0.5f}),
                                     m.Apply({-0.5f, 0.5f})};
            const Vec2 uv[4] = {w.solidUV, w.solidUV, w.solidUV, w.solidUV};
            w.Quad(corners, uv, PackColor(c));
          }
        }
        break;
      }
      case 3:
        static_cast<UICanvas*>(item.object)->Draw(w, width, height);
        break;
      default:
        break;
    }
  }

  // ---- The UI, over the world, canvases by their own order ----
  w.SetState(DrawPass::Color, StencilTest::None);
  for (UICanvas* canvas : registry.canvases)
    if (!canvas->worldSpace) canvas->Draw(w, width, height);
}

}  // namespace hm
