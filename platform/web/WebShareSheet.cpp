/*
 * Writes the picture to a file, shares it through WebShare, and posts a focus return however that
 * ends, a failed write included.
 */
#include "platform/web/WebShareSheet.h"

#include <string>

#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/services/ServiceCalls.h"
#include "platform/web/WebShare.h"

namespace hm {

namespace {
void Ended(WebShare::Result) {
  ServiceCalls::Post([] {
    // Looked up when the posted call runs, as the scene may be gone by then.
    if (Scene::HasCurrent()) Scene::Current().SetFocus(true);
  });
}
}  // namespace

void WebShareSheet::Share(const std::vector<unsigned char>& png, std::string_view message) {
  std::string error;
  FileIO::MakeDirs(FileIO::Parent(kPath));
  if (!FileIO::WriteAtomic(kPath, png.data(), png.size(), &error)) {
    Log::Write("Share: " + error);
    Ended(WebShare::Result::Failed);
    return;
  }
  WebShare::SharePng(kPath, std::string(message), &Ended);
}

}  // namespace hm
