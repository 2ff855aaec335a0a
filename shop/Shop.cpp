#include "shop/Shop.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "core/Core.h"
#include "core/PrefKeys.h"
#include "flow/FadeOut.h"
#include "flow/MenuPanel.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/ui/UIGroup.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIText.h"
#include "player/PlayerBox.h"
#include "services/AdsController.h"
#include "shop/ScrollDetector.h"
#include "shop/ShopBox.h"
#include "shop/ShopStorage.h"

namespace hm {

Shop* Shop::instance = nullptr;

namespace {
constexpr Rgba kWhite{1, 1, 1, 1};
}

void Shop::Start() {
  instance = this;
  // The order of the audio sources on the object matters: PaintBox plays on the first, PaintClick
  // on the second.
  sources_.clear();
  for (const auto& c : gameObject().components())
    if (auto* s = dynamic_cast<AudioSource*>(c.get())) sources_.emplace_back(s);
  if (cost_info) cost_info->text = std::to_string(boxShop.itemCost);
  // While a finger drags, ShopLayout replaces only x in selectedPos_, so y has to come from the
  // strip's own place.
  if (boxShop.content) selectedPos_ = boxShop.content->anchoredPosition();
  LoadShopItems();
  LoadCoins();
  ShowBalance();
}

void Shop::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void Shop::OnApplicationFocus(bool focused) {
  if (focused) return;
  SaveShopItems();
  // A count still running would store its coins only when it ends; the app may never come back.
  if (countsRunning_ > 0) SaveCoins();
}

// ---- Data and persistence ----

bool Shop::SaveShopItems() {
  ShopList list;
  list.boxes = boxes;
  // The stored capacity is never below the number of boxes: a capacity_ of 4 with 5 boxes is
  // written as 5.
  list.capacity = std::max<int32_t>(capacity_, static_cast<int32_t>(boxes.size()));
  list.version = version_;
  return ShopStorage::SaveShopItems(list);
}

void Shop::LoadShopItems() {
  std::optional<ShopList> list = ShopStorage::LoadShopItems();  // logs "Null" when there is none
  if (!list) {
    InitiateShop();
    return;
  }
  boxes = std::move(list->boxes);
  capacity_ = list->capacity;
  version_ = list->version;
  StartCoroutine(LoadBoxes());
}

void Shop::SaveCoins() {
  // Coins still to be counted are the player's already: a save that comes before the count ends (the
  // app losing focus, the quit dialog's reload) stores them too, and the count's own save stores the
  // same total when it ends.
  const int64_t total = int64_t{coinsAmount_} + uncounted_;
  // The sum is made in 64 bits and capped before the cast, so a large balance plus a large pending
  // count cannot overflow an int.
  Prefs::Current().SetInt(PrefKeys::coins, static_cast<int>(std::min<int64_t>(total, kMaxCoins)));
}

void Shop::LoadCoins() {
  Prefs& prefs = Prefs::Current();
  coinsAmount_ = prefs.GetInt(PrefKeys::coins);
  if (!prefs.HasKey(PrefKeys::coins)) return;
  // An integer reading of 0 beside a float reading other than 0 means the value was stored as a
  // float, not that the player has no coins.
  if (prefs.GetInt(PrefKeys::coins) == 0 && prefs.GetFloat(PrefKeys::coins) != 0) {
    Log::Write("Shop: the stored coins are no whole number; 0 instead");
    coinsAmount_ = 0;
  } else if (coinsAmount_ < 0 || coinsAmount_ > kMaxCoins) {
    Log::Write("Shop: the stored coins (" + std::to_string(coinsAmount_) + ") are out of range; 0 instead");
    coinsAmount_ = 0;
  }
}

// The starting list is one worn box, one that can be painted and one locked. The locked one must
// come last, since UnlockBox and GetBonus extend the list from there.
void Shop::InitiateShop() {
  AddBox(0, kWhite, true, true, true);
  AddBox(1, kWhite, false, true, false);
  AddBox(4, kWhite, false, false, false);  // the third box shows 4: the shop's own numbering quirk
  if (PlayerBox::instance) PlayerBox::instance->SetColor(kWhite);
}

void Shop::AppendRecord(const Box& box) {
  // As the .NET list's Add: the file keeps the list's own counters.
  ShopList counters;
  counters.capacity = capacity_;
  counters.version = version_;
  // The scratch list gets the current number of blank boxes first, so that Add decides on growth
  // as it would for the real list; only its counters are kept.
  counters.boxes.resize(boxes.size());
  counters.Add(box);
  capacity_ = counters.capacity;
  version_ = counters.version;
  boxes.push_back(box);
}

// ---- Carousel ----

namespace {

/// A new carousel item for box `index`, placed after the last one.
ShopItem MakeItem(const ShopOptions& o, const std::vector<ShopItem>& items) {
  ShopItem item;
  UIRect& tmpl = *o.itemTemplate;
  GameObject& copy = Scene::Current().Instantiate(tmpl.gameObject(), {0, 0, 0});
  copy.transform().SetParent(&o.content->transform(), false);
  copy.transform().SetLocalScale(tmpl.transform().localScale());
  const Vec2 wh = tmpl.sizeDelta;
  const float y = 0.5f * wh.y;
  const float x = items.empty() ? 0 : items.back().rect->transform().localPosition().x + wh.x + o.horizontalOffset;
  copy.transform().SetLocalPosition({x, y, 0});
  item.rect = UIRect::Of(copy);
  // The strip moves opposite to its items, so this is the content position that centres the item.
  // With a width of 200 and an offset of 50, items at x 0, 250 and 500 get positions 0, -250 and
  // -500.
  item.position = {-x, -y};
  const Vec3 s = copy.transform().localScale();
  item.size = {s.x, s.y};
  return item;
}

}  // namespace

void Shop::AddBox(int index, Rgba color, bool isSelected, bool unlocked, bool painted) {
  Box box;
  box.unlocked = unlocked;
  box.painted = painted;
  box.selected = isSelected;
  box.colorValue = Core::ToArray(color);
  if (isSelected) prevSelection_ = selected_;
  AppendRecord(box);
  // While a loaded list is being built, its loader makes this record's item in its turn.
  if (isLoading || !boxShop.itemTemplate || !boxShop.content) return;
  items.push_back(MakeItem(boxShop, items));
  if (ShopBox* look = items.back().rect->gameObject().GetComponent<ShopBox>()) look->SetColor(index, color);
  ShowLock(items.size() - 1);
}

void Shop::ShowLock(size_t i) {
  if (i >= items.size() || i >= boxes.size() || !items[i].rect) return;
  if (ShopBox* look = items[i].rect->gameObject().GetComponent<ShopBox>())
    look->SetLocked(!boxes[i].unlocked && !boxes[i].painted);
}

void Shop::LoadBox(int index, const std::array<float, 4>& color, bool isSelected) {
  if (!boxShop.itemTemplate || !boxShop.content) return;
  items.push_back(MakeItem(boxShop, items));
  const Rgba c = Core::FromArray(color);
  if (ShopBox* look = items.back().rect->gameObject().GetComponent<ShopBox>()) look->SetColor(index, c);
  ShowLock(items.size() - 1);  // the item of the record loaded in this turn
  if (!isSelected) return;
  prevSelection_ = index;
  Vec2 at = boxShop.content->anchoredPosition();
  at.x = items.back().position.x;
  boxShop.content->SetAnchoredPosition(at);
  selectedPos_ = at;
  if (PlayerBox::instance) PlayerBox::instance->SetColor(c);
}

Routine Shop::LoadBoxes() {
  isLoading = true;
  // Records appended meanwhile (a bonus during the load) are built in their turn.
  for (size_t i = 0; i < boxes.size(); ++i) {
    LoadBox(static_cast<int>(i), boxes[i].colorValue, boxes[i].selected);
    co_await WaitEndOfFrame();
  }
  isLoading = false;
}

void Shop::ShopLayout() {
  UIRect* content = boxShop.content.get();
  const size_t n = items.size();
  if (!content || n == 0) return;
  const float a = content->anchoredPosition().x;
  const float dt = Time::deltaTime();
  closest_ = std::numeric_limits<float>::max();
  for (size_t i = 0; i < n; ++i) {
    ShopItem& item = items[i];
    float d = std::abs(a - item.position.x);
    // The fade uses the true distance, while d may be set to 0 below to keep an end item at full
    // size when the strip is pulled past it.
    const float away = d;
    if (d < closest_) {  // strictly: on a tie the lower index stays
      closest_ = d;
      selected_ = static_cast<int>(i);
    }
    if (i == 0 && a - item.position.x > 0) d = 0;  // pulled beyond the first item
    // The last item is reached after all others were compared, so selected_ is already final here.
    if (i == n - 1 && static_cast<int>(i) == selected_ && a - item.position.x < 0) d = 0;  // beyond the last
    // Full size near the centre, shrinking with distance to 0.6. If scaleFactor times
    // horizontalOffset is 150, a distance of 100 gives 1, 200 gives 0.75 and 300 gives 0.6. The
    // test for 0 avoids the division.
    const float t = d == 0 ? 1 : Mathf::Clamp(boxShop.scaleFactor * boxShop.horizontalOffset / d, 0.6f, 1.0f);
    Transform& tr = item.rect->transform();
    const Vec3 s = tr.localScale();
    item.size.x = Mathf::SmoothStep(s.x, t, boxShop.scaleSpeed * dt);
    item.size.y = Mathf::SmoothStep(s.y, t, boxShop.scaleSpeed * dt);
    tr.SetLocalScale({item.size.x, item.size.y, 0});
    // With a visibleHalfWidth of 500 and a fadeWidth of 100, an item 400 away is opaque, one at
    // 450 is half faded and one at 500 is invisible. A fadeWidth of 0 turns fading off.
    if (UIGroup* g = item.rect->group())
      g->alpha = boxShop.fadeWidth > 0 ? Mathf::Clamp01((boxShop.visibleHalfWidth - away) / boxShop.fadeWidth) : 1;
  }
  if (boxShop.panel && boxShop.panel->scrolling) {
    // Positions fall from first to last, so the last item is the lower bound and the first the
    // upper one.
    selectedPos_.x = Mathf::Clamp(a, items[n - 1].position.x, items[0].position.x);
  } else {
    selectedPos_ = {Mathf::SmoothStep(a, items[selected_].position.x, boxShop.snapSpeed * dt),
                    content->anchoredPosition().y};
  }
  content->SetAnchoredPosition(selectedPos_);

  if (selected_ >= static_cast<int>(boxes.size())) return;
  const Box& b = boxes[selected_];
  const bool locked = !b.unlocked && !b.painted;
  // PaintBox marks the record painted before the animation has run, so isPainting holds the button
  // back until then.
  if (selectBtn) selectBtn->SetActive(b.unlocked && b.painted && !isPainting);
  if (selectIcon) selectIcon->SetActive(b.selected);
  if (unlockBtn) unlockBtn->SetActive(locked && AdReady());
  if (unlockInfo) unlockInfo->SetActive(locked && !AdReady());
  if (paintBtn) paintBtn->SetActive(b.unlocked && !b.painted);
}

void Shop::ShowBalance() {
  if (!coins_info || shownCoins_ == coinsAmount_) return;
  shownCoins_ = coinsAmount_;  // the text only when it changes: no new string every frame
  coins_info->text = "GEMS: " + std::to_string(coinsAmount_);
}

void Shop::Update() {
  ShowBalance();
  if (Input::KeyDown(Key::I)) IncreaseCoinsAmount(1000);
  if (Input::KeyDown(Key::A)) GetBonus();
  ShopLayout();
}

// ---- Buying and painting ----

bool Shop::AdReady() { return AdsController::instance && AdsController::instance->AdReady(); }

void Shop::UnlockBox() {
  if (selected_ >= static_cast<int>(boxes.size())) return;
  Box& b = boxes[selected_];
  if (b.unlocked || b.painted) return;  // only the locked box unlocks: the list keeps ending with one
  b.unlocked = true;
  ShowLock(static_cast<size_t>(selected_));
  const int k = Random::Range(0, 3);
  for (int i = 0; i < k; ++i) AddBox(static_cast<int>(boxes.size()), kWhite, false, true, false);
  AddBox(static_cast<int>(boxes.size()), kWhite, false, false, false);
  SaveShopItems();
}

void Shop::PaintBox() {
  if (coinsAmount_ < boxShop.itemCost) {
    if (MenuPanel* m = MenuPanel::instance; m && m->source && m->clickSFX) Core::PlaySound(*m->source, m->clickSFX);
    return;
  }
  if (selected_ >= static_cast<int>(boxes.size())) return;
  Box& b = boxes[selected_];
  if (!b.unlocked || b.painted || isPainting) return;  // its button is not shown then
  coinsAmount_ -= boxShop.itemCost;
  isPainting = true;
  b.painted = true;
  rndColor_ = {Random::Value(), Random::Value(), Random::Value(), 1};
  b.colorValue = Core::ToArray(rndColor_);
  if (!sources_.empty() && sources_[0]) Core::PlaySound(*sources_[0], paintSFX, 0);
  ShopBox* look = selected_ < static_cast<int>(items.size())
                      ? items[selected_].rect->gameObject().GetComponent<ShopBox>()
                      : nullptr;
  if (look) look->StartPaint(rndColor_);
  else isPainting = false;  // no item to animate: nothing will end the painting
  // The boxes with the coins they cost: a page reloaded or an app killed now loses neither.
  SaveShopItems();
  SaveCoins();
}

void Shop::PaintClick() {
  if (coinsAmount_ >= boxShop.itemCost && sources_.size() > 1 && sources_[1]) Core::PlaySound(*sources_[1], paintClick, 0);
}

void Shop::SelectBox() {
  if (selected_ >= static_cast<int>(boxes.size())) return;
  Box& b = boxes[selected_];
  if (b.selected || !b.painted) return;  // only a painted box is worn
  if (prevSelection_ < static_cast<int>(boxes.size())) boxes[prevSelection_].selected = false;
  b.selected = true;
  if (PlayerBox::instance) PlayerBox::instance->SetColor(Core::FromArray(b.colorValue));
  prevSelection_ = selected_;
  SaveShopItems();
}

void Shop::IncreaseCoinsAmount(int amount) {
  // Count divides by the amount, so 0 must not get through.
  if (amount <= 0) return;
  if (increase_popup) increase_popup->text = std::to_string(amount).insert(0, 1, '+');
  StartCoroutine(Count(amount));
  if (increaseFade) increaseFade->Fade(0);
}

Routine Shop::Count(int amount) {
  ++countsRunning_;
  uncounted_ += amount;
  SaveCoins();  // the whole amount is the player's now; the count only shows it arriving
  co_await WaitSeconds(0.5f);
  increaseDelay_ = 0.25f / static_cast<float>(amount);
  for (int i = 0; i < amount; ++i) {
    if (coinsAmount_ < kMaxCoins) ++coinsAmount_;
    --uncounted_;
    if (const double now = scene().clock().time;
        sources_.size() > 2 && sources_[2] && now - lastTick_ >= countTickGap - 1e-6) {
      lastTick_ = now;
      Core::PlaySound(*sources_[2], countSFX, 0);
    }
    co_await WaitSeconds(increaseDelay_);
  }
  --countsRunning_;
  SaveCoins();
}

void Shop::GetBonus() {
  if (!boxes.empty()) {
    boxes.back().unlocked = true;
    ShowLock(boxes.size() - 1);  // no item yet while the carousel loads: it is built unlocked then
  }
  for (int i = 0; i < 9; ++i) AddBox(static_cast<int>(boxes.size()), kWhite, false, true, false);
  AddBox(static_cast<int>(boxes.size()), kWhite, false, false, false);
  SaveShopItems();
  IncreaseCoinsAmount(1000);
  if (MenuPanel::instance) MenuPanel::instance->CloseBonus();
}

}  // namespace hm
