// Sharing a picture of a new hardcore record through the system's share sheet, and the game's
// promotional picture. The offer is a dialog; after a share the game goes on once the app has its focus
// back (the sheet tells nothing), a cancel goes on at once. Either way the game-over sequence resumes
// without its share step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"

namespace hm {

class UIGroup;

class ShareManager : public Behaviour<ShareManager> {
 public:
  /// Published on creation.
  static ShareManager* instance;

  /// The promotional picture (PNG), made on its first use (a share of it), and its message, for ShareLink.
  const std::vector<unsigned char>& (*promoImage)() = nullptr;
  std::string shareText;
  /// The share offer; its buttons call ShareScreenshot and CancelShare.
  Ref<GameObject> shareDialogue;
  /// The offer's opacity: it shows once the record's capture is taken, so the picture is of the run and
  /// not of the offer over it.
  Ref<UIGroup> dialogueGroup;

  void Awake() override;
  void OnDestroy() override;
  void Update() override;
  void OnApplicationFocus(bool focused) override;

  void DrawShareDialogue();
  void ShareScreenshot();
  void CancelShare();
  /// Ends a share handed to the sheet as a focus return does.
  void OnShareComplete();
  /// The game-over sequence without its share step.
  void GameOver();
  void ShareLink();

  bool sharing() const { return sharing_; }
  bool dialogueOpen() const { return shareDialogue && shareDialogue->activeSelf(); }

  /// The capture file of the record, in the data folder.
  static std::string RecordPath();
  /// Asks the platform's screen capture for the record (written once the frame is drawn).
  static void CaptureRecord();

  /// The message shared with the record.
  static constexpr const char* kHashtag = "#Hollowmere";

 private:
  /// The dialog closes and the game-over sequence goes on after a second.
  void EndShare();
  bool sharing_ = false;
  uint64_t revealAfterFrame_ = 0;
  bool revealPending_ = false;
};

}  // namespace hm
