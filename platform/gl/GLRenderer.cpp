#include "platform/gl/GLRenderer.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/PngFile.h"
#include "platform/render/RenderRegistry.h"
#include "platform/render/Screen.h"
#include "platform/ui/Font.h"

namespace hm {
namespace {

// One varying where the fragment stage has high precision: the colour travels as two 16-bit numbers
// beside the atlas coordinates. A software rasteriser sets up every varying of every triangle on the
// submitting thread, so one vec4 instead of a vec2 and a vec4 is worth ~10% of a busy frame there; each
// primitive has one colour, so the packed value interpolates to itself and decodes exactly.
const char* kVertexShader = R"(#version 100
attribute vec2 a_pos;
attribute vec2 a_uv;
attribute vec4 a_color;
uniform vec2 u_screen;
#ifdef GL_FRAGMENT_PRECISION_HIGH
varying highp vec4 v_uvc;
#else
varying vec2 v_uv;
varying vec4 v_color;
#endif
void main() {
#ifdef GL_FRAGMENT_PRECISION_HIGH
  vec4 c = floor(a_color * 255.0 + 0.5);
  v_uvc = vec4(a_uv, c.r * 256.0 + c.g + 0.5, c.b * 256.0 + c.a + 0.5);
#else
  v_uv = a_uv;
  v_color = a_color;
#endif
  gl_Position = vec4(a_pos / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// u picks the source: from 1.5 the sprite atlas (see kSpriteAtlasU), high precision where there is any,
// since mediump cannot tell texels of a 1024 atlas apart at u = 2..3; the negative LOD bias keeps baked
// sprites about as crisp as their meshes were, plain trilinear filtering blurs them. At or below -1 an
// antialiased line (see kLineU): v is the distance from its centre in pixels, -1 - u its half width, and
// coverage falls from 1 to 0 over the pixel across its edge. Otherwise the font atlas's alpha.
const char* kFragmentShader = R"(#version 100
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
varying vec4 v_uvc;
#else
precision mediump float;
varying vec2 v_uv;
varying vec4 v_color;
#endif
uniform sampler2D u_tex;
uniform sampler2D u_sprites;
void main() {
#ifdef GL_FRAGMENT_PRECISION_HIGH
  vec2 uv = v_uvc.xy;
  vec4 color = vec4(floor(v_uvc.z / 256.0), floor(mod(v_uvc.z, 256.0)),
                    floor(v_uvc.w / 256.0), floor(mod(v_uvc.w, 256.0))) / 255.0;
#else
  vec2 uv = v_uv;
  vec4 color = v_color;
#endif
  if (uv.x >= 1.5) {
    gl_FragColor = color * texture2D(u_sprites, vec2(uv.x - 2.0, uv.y), -0.75);
  } else if (uv.x <= -1.0) {
    gl_FragColor = vec4(color.rgb, color.a * clamp(-0.5 - uv.x - abs(uv.y), 0.0, 1.0));
  } else {
    gl_FragColor = vec4(color.rgb, color.a * texture2D(u_tex, uv).a);
  }
}
)";

GLuint Compile(GLenum type, const char* src, std::string* error) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    if (error) *error = std::string("shader: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

GLRenderer::~GLRenderer() {
  // The context may already be gone when the app closes its window first; deleting names then is harmless.
  if (program_) glDeleteProgram(program_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (ibo_) glDeleteBuffers(1, &ibo_);
  if (texture_) glDeleteTextures(1, &texture_);
  if (spriteTexture_) glDeleteTextures(1, &spriteTexture_);
}

bool GLRenderer::Init(const Font* font, std::string* error) {
  if (!glGetString(GL_VERSION)) {
    if (error) *error = "no current GL context";
    return false;
  }
  GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader, error);
  GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, kFragmentShader, error) : 0;
  if (!vs || !fs) return false;
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  glLinkProgram(program_);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    if (error) *error = "shader program does not link";
    return false;
  }
  aPos_ = glGetAttribLocation(program_, "a_pos");
  aUV_ = glGetAttribLocation(program_, "a_uv");
  aColor_ = glGetAttribLocation(program_, "a_color");
  uScreen_ = glGetUniformLocation(program_, "u_screen");
  uTex_ = glGetUniformLocation(program_, "u_tex");
  uSprites_ = glGetUniformLocation(program_, "u_sprites");
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);

  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (font && !font->atlas.empty()) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, font->atlasWidth, font->atlasHeight, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
                 font->atlas.data());
    builder_.solidUV = font->solidUV;
  } else {
    const uint8_t solid[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, 4, 4, 0, GL_ALPHA, GL_UNSIGNED_BYTE, solid);
    builder_.solidUV = {0.5f, 0.5f};
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenTextures(1, &spriteTexture_);
  glBindTexture(GL_TEXTURE_2D, spriteTexture_);
  // Mipmapped: sprites are drawn at many sizes, mostly well below the atlas's density. The atlas makes
  // the levels.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  builder_.atlas = &atlas_;
  frame_.vertices.reserve(1 << 16);
  frame_.indices.reserve(1 << 17);
  frame_.commands.reserve(64);
  return true;
}

void GLRenderer::Prebake(std::span<const Sprite* const> sprites) {
  for (const Sprite* s : sprites)
    if (s) atlas_.Find(*s);
}

void GLRenderer::Render() {
  // The first frame from meshes: a software driver takes ~3 ms to take in the atlas with its levels, and
  // the first frame shows only a few sprites. The next frame draws them from the atlas.
  const bool first = rendered_++ == 0;
  const bool fromMeshes = first && meshesFirst_;
  if (bakesPerFrame_ >= 0) atlas_.bakesLeft = first ? 0 : bakesPerFrame_;
  builder_.atlas = fromMeshes ? nullptr : &atlas_;
  builder_.Build(RenderRegistry::Get(), Screen::width(), Screen::height(), frame_);
  if (!fromMeshes && atlas_.version() != uploadedAtlas_) {
    // Sprites seen for the first time were baked: the whole atlas with its levels the first time, then
    // only the rows they changed in each level.
    const SpriteAtlas::Rows changed = atlas_.UpdateMipmaps();
    glBindTexture(GL_TEXTURE_2D, spriteTexture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int level = 0; level < SpriteAtlas::kLevels; ++level) {
      const int size = SpriteAtlas::LevelSize(level);
      const SpriteAtlas::Rows rows = SpriteAtlas::LevelRows(changed, level);
      if (uploadedAtlas_ < 0)
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, atlas_.Level(level));
      else if (!rows.empty())
        glTexSubImage2D(GL_TEXTURE_2D, level, 0, rows.begin, size, rows.end - rows.begin, GL_RGBA, GL_UNSIGNED_BYTE,
                        atlas_.Level(level) + static_cast<size_t>(rows.begin) * size * 4);
    }
    uploadedAtlas_ = atlas_.version();
  }
  Submit(frame_);
  if (Screen::HasCaptureRequests())
    for (const std::string& path : Screen::TakeCaptureRequests()) {
      std::string error;
      if (!CapturePNG(path, &error)) {
        ++captureFailures_;
        Log::Write("Screen capture failed: " + error);
      }
    }
}

void GLRenderer::Submit(const DrawList& list) {
  drawCalls_ = 0;
  glViewport(0, 0, list.width, list.height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glStencilMask(0xFF);
  glClearColor(list.clearColor.r, list.clearColor.g, list.clearColor.b, list.clearColor.a);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  if (list.commands.empty()) return;

  glUseProgram(program_);
  glUniform2f(uScreen_, static_cast<float>(list.width), static_cast<float>(list.height));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glUniform1i(uTex_, 0);
  glActiveTexture(GL_TEXTURE1);
  // Before the atlas is first taken in, its texture has no image: the font's stands in (nothing samples
  // it then), so no driver sees an incomplete texture.
  glBindTexture(GL_TEXTURE_2D, uploadedAtlas_ < 0 ? texture_ : spriteTexture_);
  glUniform1i(uSprites_, 1);
  glActiveTexture(GL_TEXTURE0);

  const size_t vBytes = list.vertices.size() * sizeof(DrawVertex);
  const size_t iBytes = list.indices.size() * sizeof(uint16_t);
  // Fresh storage every frame, so the driver never waits for the previous frame's draws to finish; filled
  // in the same call, one copy.
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vBytes), list.vertices.data(), GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(iBytes), list.indices.data(), GL_STREAM_DRAW);
  glEnableVertexAttribArray(static_cast<GLuint>(aPos_));
  glEnableVertexAttribArray(static_cast<GLuint>(aUV_));
  glEnableVertexAttribArray(static_cast<GLuint>(aColor_));

  uint32_t boundBase = ~0u;
  // While no mask has written the stencil since it was cleared, every pixel is outside all masks: a test
  // against it is left out (outside) or the draw is (inside). The software driver builds a rasteriser
  // for each state it meets, and the first frame, whose mask hides nothing yet, then needs one less.
  bool masked = false;
  for (const DrawCommand& c : list.commands) {
    if (c.pass == DrawPass::ClearStencil) {
      if (masked) {
        glStencilMask(0xFF);
        glClear(GL_STENCIL_BUFFER_BIT);
      }
      masked = false;
      continue;
    }
    if (c.indexCount == 0) continue;
    if (c.pass == DrawPass::Color && c.test == StencilTest::Inside && !masked) continue;
    const StencilTest test = masked ? c.test : StencilTest::None;
    if (c.pass == DrawPass::MaskWrite) masked = true;
    if (c.pass == DrawPass::MaskWrite) {
      glEnable(GL_STENCIL_TEST);
      glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
      glStencilFunc(GL_ALWAYS, 1, 0xFF);
      glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    } else {
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
      if (test == StencilTest::None) {
        glDisable(GL_STENCIL_TEST);
      } else {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(test == StencilTest::Inside ? GL_EQUAL : GL_NOTEQUAL, 1, 0xFF);
      }
    }
    if (c.baseVertex != boundBase) {
      // GLES2 has no base vertex: point the attributes at the command's first vertex instead.
      const size_t off = c.baseVertex * sizeof(DrawVertex);
      const GLsizei stride = sizeof(DrawVertex);
      glVertexAttribPointer(static_cast<GLuint>(aPos_), 2, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(off + offsetof(DrawVertex, x)));
      glVertexAttribPointer(static_cast<GLuint>(aUV_), 2, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(off + offsetof(DrawVertex, u)));
      glVertexAttribPointer(static_cast<GLuint>(aColor_), 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                            reinterpret_cast<const void*>(off + offsetof(DrawVertex, rgba)));
      boundBase = c.baseVertex;
    }
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(c.firstIndex * sizeof(uint16_t)));
    ++drawCalls_;
  }
  glDisable(GL_STENCIL_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void GLRenderer::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
  GLint vp[4] = {};
  glGetIntegerv(GL_VIEWPORT, vp);
  width = vp[2];
  height = vp[3];
  rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
}

bool GLRenderer::CapturePNG(const std::string& path, std::string* error) {
  int w = 0, h = 0;
  ReadPixels(pixels_, w, h);
  if (w <= 0 || h <= 0) {
    if (error) *error = "empty framebuffer";
    return false;
  }
  // GL reads bottom row first; PNG wants the top row first. Alpha is forced opaque for viewers.
  std::vector<uint8_t> flipped(pixels_.size());
  const size_t row = static_cast<size_t>(w) * 4;
  for (int y = 0; y < h; ++y)
    std::memcpy(&flipped[static_cast<size_t>(h - 1 - y) * row], &pixels_[static_cast<size_t>(y) * row], row);
  for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  const std::vector<unsigned char> png = PngFile::Encode(flipped, w, h);
  if (png.empty()) {
    if (error) *error = "cannot encode " + path;
    return false;
  }
  // The one way every file is saved: a unique temporary name, flushed, renamed; a failure leaves the
  // old picture as it was.
  return FileIO::WriteAtomic(path, png.data(), png.size(), error);
}

}  // namespace hm
