// The background music: one source, started on the first frame unless the player switched music off,
// quieter while the menu shows and louder in play; the music switch, stored under "music" and shown by
// two icons. Sound effects are not this component's: the switch never touches them.
#pragma once

#include <vector>

#include "platform/AudioSource.h"
#include "platform/Component.h"
#include "platform/Ref.h"

namespace hm {

class Ambience : public Behaviour<Ambience> {
 public:
  static Ambience* instance;

  /// Music clips; the first one is the music.
  std::vector<const AudioClip*> loops;
  float menuVolume = 0;
  float volume = 0.5f;
  float pitch = 1;
  /// Rate of volume changes.
  float fadeSpeed = 0.5f;
  /// Music switched on.
  bool play = true;
  /// Shown while music is off / on.
  Ref<GameObject> playIcon;
  Ref<GameObject> stopIcon;
  /// Calls PlayLoop every frame, chaining the loops (the scene's choice; off = the first clip alone).
  bool chainLoops = false;

  void SwitchMusic();
  void LoadSettings();
  void SaveSettings();
  void UpdateIcon(bool music_state);
  void PlayLoop();
  void SurfCredits(const std::string& link);
  AudioSource* source() const { return source_.get(); }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void RemapReferences(const CloneMap& map) override;

 private:
  /// Seconds before a clip's end at which the chain queues the next one.
  static constexpr double kQueueLead = 0.5;
  Ref<AudioSource> source_;
  int index_ = 0;
  int counter_ = 0;
  double delay_ = 0;
};

}  // namespace hm
