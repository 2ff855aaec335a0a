// The OpenGL ES 2 backend: draws the frame the FrameBuilder makes from the registered components with one
// shader (#version 100) and two textures (the font atlas with its solid block, and the sprite atlas where
// sprites are baked on first sight), one draw call per command; sprite masks go through the stencil. A
// SceneSystem: the scene calls Render() once per frame, after the frame handlers. Screen capture requests
// (Screen::CaptureScreenshot) are written as PNG files after the frame is drawn, before the app swaps.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/Scene.h"
#include "platform/render/DrawList.h"
#include "platform/render/FrameBuilder.h"
#include "platform/render/SpriteAtlas.h"

namespace hm {

class Font;

class GLRenderer : public SceneSystem {
 public:
  GLRenderer() = default;
  ~GLRenderer() override;
  GLRenderer(const GLRenderer&) = delete;
  GLRenderer& operator=(const GLRenderer&) = delete;

  /// Needs a current GL ES 2 context. `font` (may be null) supplies the atlas; it must outlive the renderer.
  bool Init(const Font* font, std::string* error = nullptr);
  /// Bakes `sprites` into the sprite atlas now rather than at their first sight. Needs no GL, so it may
  /// run before Init on a thread of its own, while nothing else touches the renderer or these sprites.
  void Prebake(std::span<const Sprite* const> sprites);

  /// The first frame draws every sprite as its mesh and takes in no atlas (sooner on a software driver);
  /// the atlas, with whatever was prebaked, comes in with the second.
  void FirstFrameFromMeshes() { meshesFirst_ = true; }
  /// Where sprites cannot be baked on a thread of their own (the browser): the first frame is drawn from
  /// meshes, each later one bakes at most `perFrame`, so no frame waits for many bakes.
  void BakeInTurns(int perFrame) {
    bakesPerFrame_ = perFrame;
    meshesFirst_ = true;
  }

  /// Builds and draws the frame at the current Screen size, then fulfils capture requests.
  void Render() override;
  /// Draws a prepared list into the current framebuffer.
  void Submit(const DrawList& list);
  /// Reads the current framebuffer and writes it to `path` as a PNG (top row first).
  bool CapturePNG(const std::string& path, std::string* error = nullptr);
  /// Captures asked for (Screen::CaptureScreenshot) that could not be written, each also a log line; an
  /// app that was asked for a picture reads it to say so in its exit status.
  int captureFailures() const { return captureFailures_; }
  /// Reads the current framebuffer into `rgba` (bottom row first, as GL reads it).
  void ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height);

  /// Draw calls issued by the last Submit.
  int drawCalls() const { return drawCalls_; }
  const DrawList& lastFrame() const { return frame_; }

 private:
  unsigned program_ = 0, vbo_ = 0, ibo_ = 0, texture_ = 0, spriteTexture_ = 0;
  int aPos_ = -1, aUV_ = -1, aColor_ = -1, uScreen_ = -1, uTex_ = -1, uSprites_ = -1;
  SpriteAtlas atlas_;
  int uploadedAtlas_ = -1;
  int bakesPerFrame_ = -1;  ///< BakeInTurns; negative: every sprite baked at first sight
  bool meshesFirst_ = false;  ///< FirstFrameFromMeshes
  int rendered_ = 0;        ///< frames rendered
  FrameBuilder builder_;
  DrawList frame_;
  std::vector<uint8_t> pixels_;
  int drawCalls_ = 0;
  int captureFailures_ = 0;
};

}  // namespace hm
