/*
 * Builds a frame's vertex, index and command lists, along with the 2D affine transforms. A command
 * covers a run of indices in one pass and stencil state, and its indices count from its own base
 * vertex. SetState and ClearStencil end the current run; Reserve opens a command when needed and
 * must come before the vertices and indices of a primitive, which are added to the last command.
 */
#include "platform/render/DrawList.h"

#include <cmath>

namespace hm {

int DrawList::DrawCallCount() const {
  int n = 0;
  for (const DrawCommand& c : commands)
    if (c.pass != DrawPass::ClearStencil && c.indexCount > 0) ++n;
  return n;
}

// A transform with zero determinant has no inverse; the all-zero result sends every point to the
// origin.
Affine2 Affine2::Inverse() const {
  float det = a * d - b * c;
  if (det == 0) return {0, 0, 0, 0, 0, 0};
  float id = 1.0f / det;
  Affine2 r{d * id, -b * id, -c * id, a * id, 0, 0};
  r.tx = -(r.a * tx + r.c * ty);
  r.ty = -(r.b * tx + r.d * ty);
  return r;
}

// Scales first, then rotates counter-clockwise, then translates.
Affine2 Affine2::TRS(Vec2 t, float degrees, Vec2 s) {
  if (degrees == 0) return {s.x, 0, 0, s.y, t.x, t.y};
  float r = degrees * Mathf::Deg2Rad;
  float cs = std::cos(r), sn = std::sin(r);
  return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, t.x, t.y};
}

Affine2 Affine2::Rotate(float degrees) { return TRS({0, 0}, degrees, {1, 1}); }

DrawCommand& DrawWriter::Current() { return list_.commands.back(); }

void DrawWriter::Open() {
  DrawCommand cmd;
  cmd.pass = pass_;
  cmd.test = test_;
  cmd.baseVertex = static_cast<uint32_t>(list_.vertices.size());
  cmd.firstIndex = static_cast<uint32_t>(list_.indices.size());
  list_.commands.push_back(cmd);
  open_ = true;
}

void DrawWriter::SetState(DrawPass pass, StencilTest test) {
  if (open_ && pass == pass_ && test == test_) return;
  pass_ = pass;
  test_ = test;
  // An empty command left behind by a state change is reused rather than issued.
  if (open_ && Current().indexCount == 0 && Current().pass != DrawPass::ClearStencil) {
    Current().pass = pass;
    Current().test = test;
    // The base vertex moves up to the current end; firstIndex still fits because the command has
    // no indices yet.
    Current().baseVertex = static_cast<uint32_t>(list_.vertices.size());
    return;
  }
  Open();
}

void DrawWriter::ClearStencil() {
  DrawCommand cmd;
  cmd.pass = DrawPass::ClearStencil;
  cmd.firstIndex = static_cast<uint32_t>(list_.indices.size());
  cmd.baseVertex = static_cast<uint32_t>(list_.vertices.size());
  if (open_ && Current().indexCount == 0) list_.commands.back() = cmd;
  else list_.commands.push_back(cmd);
  open_ = false;  // the next geometry opens a fresh command in the current state
}

// Indices are 16 bits wide, so a command that would pass 65535 vertices is split: with 65533 used,
// a quad would make 65537, and it starts a new command at base 0. Call it before appending, since
// it returns the count so far.
uint16_t DrawWriter::Reserve(int vertexCount) {
  if (!open_) Open();
  size_t used = list_.vertices.size() - Current().baseVertex;
  if (used + static_cast<size_t>(vertexCount) > 65535) {
    Open();
    used = 0;
  }
  return static_cast<uint16_t>(used);
}

void DrawWriter::Triangle(uint16_t i0, uint16_t i1, uint16_t i2) {
  list_.indices.push_back(i0);
  list_.indices.push_back(i1);
  list_.indices.push_back(i2);
  Current().indexCount += 3;
}

// The pointer holds only until the index list grows again.
uint16_t* DrawWriter::AppendIndices(size_t count) {
  size_t at = list_.indices.size();
  list_.indices.resize(at + count);
  Current().indexCount += static_cast<uint32_t>(count);
  return list_.indices.data() + at;
}

void DrawWriter::Quad(const Vec2 (&p)[4], const Vec2 (&uv)[4], uint32_t rgba) {
  // Written in place: most of a frame is quads (sprites, glyphs), so this is its hottest loop.
  const uint16_t base = Reserve(4);
  DrawVertex* v = AppendVertices(4);
  for (int i = 0; i < 4; ++i) v[i] = {p[i].x, p[i].y, uv[i].x, uv[i].y, rgba};
  uint16_t* idx = AppendIndices(6);
  // Two triangles, 0-1-2 and 0-2-3, sharing a diagonal, so the corners must be given in order
  // around the outline.
  idx[0] = base;
  idx[1] = static_cast<uint16_t>(base + 1);
  idx[2] = static_cast<uint16_t>(base + 2);
  idx[3] = base;
  idx[4] = static_cast<uint16_t>(base + 2);
  idx[5] = static_cast<uint16_t>(base + 3);
}

}  // namespace hm
