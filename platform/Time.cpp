/*
 * Forwards static calls to the clock of whichever scene is current, looked up anew at every call,
 * so nothing is cached here. Reload requests go to the scene itself, and links to LinkOpener.
 */
#include "platform/Time.h"

#include "platform/LinkOpener.h"
#include "platform/Scene.h"

namespace hm {

float Time::deltaTime() { return Scene::Current().clock().deltaTime; }
float Time::unscaledDeltaTime() { return Scene::Current().clock().unscaledDeltaTime; }
float Time::time() { return static_cast<float>(Scene::Current().clock().time); }
float Time::unscaledTime() { return static_cast<float>(Scene::Current().clock().unscaledTime); }
float Time::timeScale() { return Scene::Current().clock().timeScale; }
// Negative scales are stored as 0, so -0.5 gives 0, while large ones pass unchanged.
void Time::SetTimeScale(float scale) { Scene::Current().clock().timeScale = scale < 0 ? 0 : scale; }
float Time::fixedDeltaTime() { return Scene::Current().clock().fixedDeltaTime; }
uint64_t Time::frameCount() { return Scene::Current().clock().frameCount; }

void Application::SetTargetFrameRate(int fps) { Scene::Current().clock().targetFrameRate = fps; }
int Application::targetFrameRate() { return Scene::Current().clock().targetFrameRate; }
// Raises a flag and returns, so the caller's remaining code still runs.
void Application::Quit() { Scene::Current().clock().quitRequested = true; }
bool Application::quitRequested() { return Scene::Current().clock().quitRequested; }
void Application::ReloadScene() { Scene::Current().RequestReload(); }
void Application::OpenURL(const std::string& url) { LinkOpener::Open(url); }

}  // namespace hm
