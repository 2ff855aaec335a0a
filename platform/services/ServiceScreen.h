// A games service's own screen drawn in the game: a card over everything else with a title, a list of
// rows and a CLOSE button; Escape (a phone's back key) closes it too, and no press reaches what lies
// under it. The providers fill the rows (the local one from its store, an online one from its answers);
// the screen only draws them. One screen is open at a time: opening another replaces it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Component.h"

namespace hm {

class Scene;

struct ServiceScreenRow {
  enum class Kind { Heading, Entry, Note };
  Kind kind = Kind::Entry;
  std::string left;   ///< a rank, a name, a heading
  std::string right;  ///< a score and its date, an achievement's state
  bool done = false;  ///< an entry to stand out: an unlocked achievement, the player's own best
  /// Buttons at the row's right end, the first rightmost (WATCH BEST, RACE BEST): pressed, the screen
  /// closes and the button's `run` follows.
  struct Action {
    std::string label;
    std::function<void()> run;
  };
  std::vector<Action> actions = {};
};

class ServiceScreen : public Behaviour<ServiceScreen> {
 public:
  /// Rows that fit on the card; the rest are left out (a provider sends the best first).
  static constexpr int kMaxRows = 11;
  /// Above every canvas of the game.
  static constexpr int kSortingOrder = 10000;

  /// Opens a screen in `scene` (replacing one already open).
  static ServiceScreen& Open(Scene& scene, const std::string& title, const std::vector<ServiceScreenRow>& rows);
  /// The screen open now, or null.
  static ServiceScreen* current();
  /// Whether the back key belongs to a service screen this frame (one is open, or one just closed on it),
  /// so the game's own back-key handling leaves it alone.
  static bool HoldsBackKey();

  void Close();
  const std::string& title() const { return title_; }
  const std::vector<ServiceScreenRow>& rows() const { return rows_; }

  void Update() override;
  void OnDestroy() override;

 private:
  std::string title_;
  std::vector<ServiceScreenRow> rows_;
};

}  // namespace hm
