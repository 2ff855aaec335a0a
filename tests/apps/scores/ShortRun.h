// A short honest bot run of classic mode, recorded once per test program: the first seed whose run
// ends within the cap at 5 to 60 points (which seed that is changes whenever the game does).
#pragma once

#include <gtest/gtest.h>

#include "HeadlessRun.h"
#include "apps/AppSetup.h"
#include "platform/InputScript.h"

namespace hm::test {

struct ShortRun {
  InputScript script;
  RunResult result;
};

inline const ShortRun& ShortClassicRun() {
  static const ShortRun run = [] {
    ShortRun r;
    for (uint64_t seed = 1; seed < 200; ++seed) {
      AppData data("", AppData::Use::Scratch);  // as the headless app runs the bot: no saves here
      r.script = InputScript();
      r.result = BotRun(seed, 0, 1.0f / 60, 20000, &r.script);
      if (r.result.ended != "timeout" && r.result.score >= 5 && r.result.score <= 60) return r;
    }
    ADD_FAILURE() << "no short bot run in the first 200 seeds";
    return r;
  }();
  return run;
}

}  // namespace hm::test
