/*
 * Turns the argument list into a DesktopOptions in two stages. Build registers the flags with
 * CLI11, each bound to a field and checked on its own value; ParseDesktopOptions then runs the
 * parse, fills in defaults that depend on other flags and refuses combinations that contradict
 * each other. Those refusals are left as text in run.error, which the caller has to read before it
 * uses the rest. DesktopUsage runs the same Build on a struct it throws away, so the help text and
 * the parser share one list of flags.
 */
#include "apps/desktop/DesktopOptions.h"

#include <CLI/CLI.hpp>
#include <cstdio>

#include "apps/AppSetup.h"
#include "apps/Showcase.h"

namespace hm {
namespace {

// Both limits are inclusive: 16 and 8192 themselves pass.
constexpr int kMinSide = 16, kMaxSide = 8192;

// Returns "" when the size is accepted and the message otherwise, the form CLI11 expects of a
// check, so one function serves both the check and the assignment of --size.
std::string ParseSize(const std::string& v, int& w, int& h) {
  char x = 0, extra = 0;
  // The fourth conversion is there to catch trailing text: "540x960" converts three items and
  // passes, "540x960p" converts four and "540" one, so both fail. The separator must be a small x.
  if (std::sscanf(v.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || x != 'x' || w < kMinSide || h < kMinSide ||
      w > kMaxSide || h > kMaxSide)
    return "--size wants WIDTHxHEIGHT, each from " + std::to_string(kMinSide) + " to " + std::to_string(kMaxSide);
  return "";
}

void Build(CLI::App& app, DesktopOptions& o) {
  AddRunOptions(app, o.run, "Quit after N frames");
  // An empty value is refused here, and for --watch and --ghost, because an empty string in these
  // fields later means the flag was not given.
  app.add_option("--screenshot", o.screenshot,
                 "Write the last frame to FILE as a PNG, stepping at the fixed --dt (60 frames unless --frames)")
      ->type_name("FILE")
      ->check([](const std::string& v) { return v.empty() ? std::string("--screenshot wants a file") : std::string(); });
  app.add_flag("--offscreen", o.offscreen, "No window on screen (SDL's offscreen driver)");
  app.add_option("--showcase", o.showcase,
                 "A classic run with one obstacle of KIND beside the box, to look at (with --screenshot: a picture of it)")
      ->type_name("saw|dog|spike|fist|tap|spider")
      ->check(CLI::Validator([](std::string& v) { return Showcase::CheckKind(v); }, "", "KIND"));
  app.add_option("--show", o.show,
                 "Shortly before the last frame (--frames or --screenshot), end the run so the menu fades in (menu),\n"
                 "or press the back key (quit); with --bot the bot leaves the menu up; shop: end the run at once\n"
                 "and, in the menu, take the bonus and paint and wear boxes as a developer would; leaders,\n"
                 "achievements: the menu, then the games service's screen; share: the run ends as a new record\n"
                 "(with --mode hardcore the share offer); continue, coins: end the run into that offer; break:\n"
                 "into the continue offer, watching its video (with --ads on); watch, race: the leaderboards, then\n"
                 "their WATCH BEST (a picture of the film's frame 200) or RACE BEST pressed")
      ->type_name("menu|quit|shop|leaders|achievements|share|continue|coins|break|watch|race")
      ->check(CLI::IsMember({"menu", "quit", "shop", "leaders", "achievements", "share", "continue", "coins", "break",
                              "watch", "race"}));
  app.add_option("--scores-server", o.scoresServer,
                 "Report runs and read the leaderboards on this score server (http://HOST:PORT), which replays\n"
                 "every run at the game's one tick")
      ->type_name("URL")
      ->check(CheckScoresServer);
  app.add_option("--player-name", o.playerName,
                 "With --scores-server: the player's name there, signed in with on first use (1 to 16 letters,\n"
                 "digits, spaces, _ - .)")
      ->type_name("NAME")
      ->check(CheckPlayerName);
  app.add_option("--watch", o.watch,
                 "Play the recording FILE (a --record of the headless app, a kept best run) as a film of the run:\n"
                 "Space pauses, 1 2 4 set the speed, the arrows jump 5 s, the bar's scrubber jumps anywhere")
      ->type_name("FILE")
      ->check([](const std::string& v) { return v.empty() ? std::string("--watch wants a file") : std::string(); });
  app.add_option("--ghost", o.ghost,
                 "Race a ghost: a see-through box plays the recording FILE's run beside yours, on its stairs and in\n"
                 "its mode; best: your own best run of the mode played (--mode, else the stored one)")
      ->type_name("FILE|best")
      ->check([](const std::string& v) { return v.empty() ? std::string("--ghost wants a file or best") : std::string(); });
  // CLI11 runs the check before this function, so the text has already parsed once and the result
  // can be ignored here. The check parses into locals, which leaves the default size alone when
  // the value is refused.
  app.add_option_function<std::string>(
         "--size", [&o](const std::string& v) { ParseSize(v, o.width, o.height); },
         "Window size in pixels (default 540x960)")
      ->check(CLI::Validator(
          [](std::string& v) {
            int w = 0, h = 0;
            return ParseSize(v, w, h);
          },
          "", "WxH"))
      ->type_name("WxH");
}

}  // namespace

DesktopOptions ParseDesktopOptions(const std::vector<std::string>& args) {
  DesktopOptions o;
  // The app keeps references to the fields of o, so o has to outlive the parse, and Build has to
  // come first.
  CLI::App app;
  Build(app, o);
  ParseOptions(app, args, o.run);
  // Copied before --screenshot sets it below, so the next line can still tell a typed --frames
  // from none: --screenshot alone gives 60 frames, with --frames 200 it stays 200.
  o.framesGiven = o.run.framesGiven;
  if (o.run.error.empty() && !o.screenshot.empty() && !o.framesGiven) o.run.frames = 60;
  // The picture is of frame number frames - 1, which does not exist when --frames is 0.
  if (o.run.error.empty() && !o.screenshot.empty() && o.run.frames < 1)
    o.run.error = "--screenshot takes the last of at least one frame";
  // A picture needs a last frame, so the count now limits the run even if --frames was not typed.
  // This has to precede the --show test, which accepts either flag.
  if (!o.screenshot.empty()) o.framesGiven = true;
  if (o.run.error.empty() && !o.show.empty() && !o.framesGiven) o.run.error = "--show wants --frames or --screenshot";
  // count asks whether a flag was typed, so --seed is refused even with its default value. CLI11
  // throws on a name that was not registered, so the names listed must match the flags Build adds.
  // With several conflicts the last in the list is the one reported.
  if (o.run.error.empty() && !o.watch.empty()) {
    // A film plays the recording's own seed, mode and input.
    for (const char* other : {"--seed", "--mode", "--bot", "--showcase", "--show", "--scores-server"})
      if (app.count(other) > 0) o.run.error = std::string("--watch plays the recording's own run: ") + other + " cannot go with it";
  }
  if (o.run.error.empty() && !o.ghost.empty()) {
    // The ghost's own stairs are played: its seed, and the mode of its run.
    std::vector<const char*> others{"--seed", "--watch", "--showcase"};
    // A recording file brings its own mode, but for "best" --mode chooses which kept run is raced,
    // so there it is allowed.
    if (o.ghost != "best") others.push_back("--mode");
    for (const char* other : others)
      if (app.count(other) > 0) o.run.error = std::string("--ghost races the recording's own stairs: ") + other + " cannot go with it";
  }
  if (o.run.error.empty() && !o.playerName.empty() && o.scoresServer.empty())
    o.run.error = "--player-name goes with --scores-server";
  return o;
}

std::string DesktopUsage() {
  DesktopOptions o;
  CLI::App app(
      "Plays the game in a window. With --frames it quits after N frames; with --screenshot it writes the\n"
      "last frame to FILE as a PNG (and steps at the fixed --dt, so the picture is reproducible); --dt alone\n"
      "makes the window draw at that rate, as a display of that rate would. With --bot\n"
      "or --screenshot the game uses a fresh temporary data folder unless --data-dir or $HOLLOWMERE_DATA_DIR\n"
      "names one. Exit status: 0 done, 1 no window or renderer, or a file (a save, the screenshot) could not\n"
      "be written, 2 a bad command line.",
      "hollowmere");
  Build(app, o);
  return app.help();
}

}  // namespace hm
