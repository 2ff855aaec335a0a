// One frame of drawing as plain data: vertices in screen pixels (origin bottom-left), 16-bit indices and
// a list of commands. Everything shares one shader and two textures (the font atlas, whose solid block
// serves untextured shapes, and the sprite atlas, told apart by u), so commands split only where the
// stencil state changes or a command's vertices would overflow 16-bit indices. The GL backend draws one
// call per command.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Math.h"

namespace hm {

/// Added to u for vertices that sample the sprite atlas (RGBA) instead of the font atlas (alpha).
constexpr float kSpriteAtlasU = 2.0f;
/// Vertices of antialiased lines sample nothing: u = kLineU - half width (pixels), v = the signed
/// distance from the line's centre (pixels); coverage falls to 0 over the pixel across the edge.
constexpr float kLineU = -1.0f;

struct DrawVertex {
  float x, y;     ///< pixels
  float u, v;     ///< atlas coordinates (u from kSpriteAtlasU: the sprite atlas; to kLineU: a line)
  uint32_t rgba;  ///< bytes r, g, b, a in memory order
};

enum class DrawPass : uint8_t {
  Color,         ///< draws colour, tested against the stencil by `test`
  MaskWrite,     ///< writes 1 into the stencil where its triangles fall, no colour
  ClearStencil,  ///< clears the stencil to 0 (no geometry)
};

enum class StencilTest : uint8_t { None, Inside, Outside };

struct DrawCommand {
  DrawPass pass = DrawPass::Color;
  StencilTest test = StencilTest::None;
  uint32_t baseVertex = 0;  ///< indices of the command count from this vertex
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
};

struct DrawList {
  std::vector<DrawVertex> vertices;
  std::vector<uint16_t> indices;
  std::vector<DrawCommand> commands;
  Rgba clearColor{0, 0, 0, 1};
  int width = 0, height = 0;

  void Clear() {
    vertices.clear();
    indices.clear();
    commands.clear();
  }
  /// Commands that draw (the ones a backend issues a draw call for).
  int DrawCallCount() const;
};

/// A colour as bytes r, g, b, a (channels clamped to 0..1).
inline uint32_t PackColor(Rgba c) {
  // Through int: float-to-unsigned conversion is slow on x86.
  auto byte = [](float v) { return static_cast<uint32_t>(static_cast<int>(Mathf::Clamp01(v) * 255.0f + 0.5f)); };
  return byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16 | byte(c.a) << 24;
}
/// Channel-wise product of two packed colours.
inline uint32_t MultiplyPacked(uint32_t a, uint32_t b) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
    out |= ((x * y + 255) >> 8) << shift;
  }
  return out;
}

/// A 2D affine map: x' = a x + c y + tx, y' = b x + d y + ty.
struct Affine2 {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Affine2 operator*(const Affine2& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
            a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  Affine2 Inverse() const;
  static Affine2 Translate(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
  static Affine2 Scale(Vec2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
  static Affine2 Rotate(float degrees);
  /// Translate(t) * Rotate(degrees) * Scale(s), composed directly.
  static Affine2 TRS(Vec2 t, float degrees, Vec2 s);
};

/// Appends geometry to a DrawList, starting a new command when the state changes or 16-bit indices
/// would overflow. Reuses the list's storage: no allocation once the vectors have grown.
class DrawWriter {
 public:
  explicit DrawWriter(DrawList& list) : list_(list) {}

  /// The atlas coordinate of a solid texel, for untextured shapes.
  Vec2 solidUV{0, 0};

  void SetState(DrawPass pass, StencilTest test);
  void ClearStencil();
  /// Makes room for `vertexCount` vertices in the current command; returns the index of the first one,
  /// relative to the command (what Index() takes).
  uint16_t Reserve(int vertexCount);
  void Vertex(Vec2 p, Vec2 uv, uint32_t rgba) { list_.vertices.push_back({p.x, p.y, uv.x, uv.y, rgba}); }
  void Vertex(Vec2 p, uint32_t rgba) { Vertex(p, solidUV, rgba); }
  void Triangle(uint16_t i0, uint16_t i1, uint16_t i2);
  /// Room for `count` vertices at the end of the list (after Reserve), to be written in place.
  DrawVertex* AppendVertices(size_t count) {
    size_t at = list_.vertices.size();
    list_.vertices.resize(at + count);
    return list_.vertices.data() + at;
  }
  /// Room for `count` indices of the current command, to be written in place.
  uint16_t* AppendIndices(size_t count);
  /// A quad of four corners in order around it.
  void Quad(const Vec2 (&p)[4], const Vec2 (&uv)[4], uint32_t rgba);

 private:
  DrawCommand& Current();
  void Open();

  DrawList& list_;
  DrawPass pass_ = DrawPass::Color;
  StencilTest test_ = StencilTest::None;
  bool open_ = false;
};

}  // namespace hm
