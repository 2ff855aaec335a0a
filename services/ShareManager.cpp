#include "services/ShareManager.h"

#include "flow/GameManager.h"
#include "platform/DataDir.h"
#include "platform/FileIO.h"
#include "platform/FolderLock.h"
#include "platform/Log.h"
#include "platform/PngFile.h"
#include "platform/Time.h"
#include "platform/render/Screen.h"
#include "platform/services/ShareSheet.h"
#include "platform/ui/UIGroup.h"

namespace hm {

ShareManager* ShareManager::instance = nullptr;

namespace {
// A capture of the largest screens we meet is far below this; anything bigger was not written by us.
constexpr size_t kRecordLimit = size_t{64} << 20;
}  // namespace

void ShareManager::Awake() { instance = this; }

void ShareManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

std::string ShareManager::RecordPath() { return DataDir::Path() + "/record"; }

void ShareManager::CaptureRecord() {
  // The data folder's files are its holder's: a second instance of the game leaves the first one's
  // record alone (its share then finds no capture, and the game goes on as after a share).
  if (FolderLock::Check(DataDir::Path()) == FolderLock::Result::InUse) {
    Log::Write("Share: " + DataDir::Path() + " is in use by another instance of the game; no record is captured");
    return;
  }
  Screen::CaptureScreenshot(RecordPath());
}

void ShareManager::DrawShareDialogue() {
  if (!shareDialogue) return;
  shareDialogue->SetActive(true);
  // Drawn from the next frame on: the capture asked for in this one is taken when this frame is drawn.
  if (dialogueGroup) {
    dialogueGroup->alpha = 0;
    revealPending_ = true;
    revealAfterFrame_ = Time::frameCount();
  }
}

void ShareManager::Update() {
  if (revealPending_ && Time::frameCount() != revealAfterFrame_) {
    revealPending_ = false;
    if (dialogueGroup) dialogueGroup->alpha = 1;
  }
}

void ShareManager::ShareScreenshot() {
  if (sharing_) return;  // a second press while the sheet is up shares nothing more
  sharing_ = true;
  FileRead record = FileIO::Read(RecordPath(), kRecordLimit);
  int width = 0, height = 0;
  if (!record.ok() || !PngFile::Size(record.bytes, width, height)) {
    // Nothing to hand over, and so no sheet to come back from: the game goes on as after a share.
    Log::Write("Share: no record picture (" + (record.ok() ? RecordPath() + " is no PNG" : record.error) + ")");
    EndShare();
    return;
  }
  ShareSheet::Current().Share(record.bytes, kHashtag);
}

void ShareManager::OnApplicationFocus(bool focused) {
  if (focused && sharing_) EndShare();
}

void ShareManager::OnShareComplete() {
  if (sharing_) EndShare();
}

void ShareManager::EndShare() {
  sharing_ = false;
  if (shareDialogue) shareDialogue->SetActive(false);
  Invoke(&ShareManager::GameOver, 1.0f);
}

void ShareManager::CancelShare() {
  if (shareDialogue) shareDialogue->SetActive(false);
  GameManager* gm = GameManager::instance;
  if (!gm) return;
  gm->newRecordAd = true;
  gm->GameOver(true);
}

void ShareManager::GameOver() {
  if (GameManager::instance) GameManager::instance->GameOver(true);
}

void ShareManager::ShareLink() {
  static const std::vector<unsigned char> kNone;
  ShareSheet::Current().Share(promoImage ? promoImage() : kNone, shareText);
}

}  // namespace hm
