/*
 * Counts requests of positive length, whether or not a buzz is installed.
 */
#include "platform/Haptics.h"

namespace hm {

void Haptics::Install(void (*buzz)(int ms)) { buzz_ = buzz; }

void Haptics::Buzz(int ms) {
  if (ms <= 0) return;
  ++asked_;
  if (buzz_) buzz_(ms);
}

}  // namespace hm
