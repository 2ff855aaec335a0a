/*
 * Turns the command line into a HeadlessOptions through CLI11, and renders the help text from the
 * same option definitions. Build registers the options on a CLI::App, starting with the
 * AddRunOptions set, and binds them by reference to fields of the HeadlessOptions, so that object
 * has to stay in place while the app parses. ParseOptions runs the parse and turns CLI11's
 * exceptions into the help flag or an error text. ParseHeadlessOptions then refuses combinations
 * of options that are valid singly but do not go together. Callers read the result from the help
 * and error fields, since ordinary parse failures are not thrown to them.
 */
#include "HeadlessOptions.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <string>

#include "apps/AppSetup.h"
#include "platform/InputScript.h"
#include "platform/RunSettings.h"
#include "platform/services/ScriptedAds.h"

namespace hm {
namespace {

// A CLI11 check that runs one of our parsers into a scratch value and reports its message.
template <class T>
CLI::Validator Check(std::string (*parse)(std::string_view, T&), const char* name) {
  // CLI11 takes an empty string from a validator as acceptance and any other text as the error to
  // report, so the parsers passed in must follow the same convention.
  return CLI::Validator(
      [parse](std::string& text) {
        // The parsed value is dropped here; the real field is written only by the option's own
        // callback, so a refused text leaves it at its default.
        T scratch{};
        return parse(text, scratch);
      },
      "", name);
}

// An option whose text goes through one of our parsers: checked by it (so errors carry its message), then
// stored by it.
template <class T>
CLI::Option* AddParsed(CLI::App& app, const char* flag, std::string (*parse)(std::string_view, T&), T& field,
                       const std::string& help, const char* typeName) {
  // CLI11 runs an option's checks before its callback, which is why the callback can ignore the
  // message parse returns. The field is captured by reference and written during app.parse, not
  // here, so it must outlive that call.
  return app
      .add_option_function<std::string>(
          flag, [parse, &field](const std::string& v) { parse(v, field); }, help)
      ->check(Check(parse, typeName))
      ->type_name(typeName);
}

// ParseHeadlessOptions and HeadlessUsage both build their app here, which keeps the help text in
// step with what is accepted. Checks added here see one option's text at a time; rules between
// options belong in ParseHeadlessOptions.
void Build(CLI::App& app, HeadlessOptions& o) {
  AddRunOptions(app, o,
                "Without --bot: frames to run (default 600). With --bot: the most frames per run (default 36000)");
  AddParsed(app, "--runs", &RunSettings::ParseRuns, o.runs,
            "With --bot: runs to play, with seeds --seed, --seed+1, ... (default 1)", "N");
  // An empty name has to be refused at this point, because the later checks read an empty record
  // or replay field as "option not given".
  app.add_option("--record", o.record, "Write the first bot run's seed and input to FILE")
      ->type_name("FILE")
      ->check([](const std::string& v) { return v.empty() ? std::string("--record wants a file") : std::string(); });
  app.add_option("--replay", o.replay, "Play a recorded run back exactly")
      ->type_name("FILE")
      ->check([](const std::string& v) { return v.empty() ? std::string("--replay wants a file") : std::string(); });
  app.add_option("--ad-results", o.adResults,
                 "A scripted ad service: videos are ready while results are left, and each one shown reports the\n"
                 "next result of LIST (finished, skipped, failed or f, s, x, comma-separated); kept in --record")
      ->type_name("LIST")
      ->check([](const std::string& v) {
        // The list is parsed only to check it: adResults keeps the text as typed. Text that does
        // not parse and a list with no entries get the same message.
        auto list = ScriptedAds::ParseList(v);
        if (!list || list->empty()) return std::string("--ad-results wants finished, skipped or failed, comma-separated");
        // The cap is InputScript's, as the list is also kept in a recording.
        if (list->size() > InputScript::kMaxAdResults)
          return "--ad-results takes at most " + std::to_string(InputScript::kMaxAdResults) + " results";
        return std::string();
      });
  app.add_flag("--session", o.session,
               "With --bot: play the --runs runs one after another in one scene, each through the menu's play "
               "button, then replay each recording on a fresh scene; each line says whether it ended alike "
               "(\"verified\") and exit status 3 when one did not");
  app.add_option("--scores-server", o.scoresServer,
                 "With --bot: report every run to this score server (http://HOST:PORT), which replays it; the\n"
                 "player's token and the runs not sent yet are kept in the data folder (--data-dir)")
      ->type_name("URL")
      ->check(CheckScoresServer);
  app.add_option("--player-name", o.playerName,
                 "With --scores-server: the player's name there, signed in with on first use (1 to 16 letters,\n"
                 "digits, spaces, _ - .)")
      ->type_name("NAME")
      ->check(CheckPlayerName);
  app.add_flag("--trace", o.trace, "Describe every frame on stderr");
  app.add_option("--wav", o.wav, "Write the first run's sound (music and effects, 44.1 kHz stereo) to FILE")
      ->type_name("FILE")
      ->check([](const std::string& v) { return v.empty() ? std::string("--wav wants a file") : std::string(); });
}

}  // namespace

// Registers the options that describe a run, with the caller supplying the --frames text because
// the meaning of that number depends on the program. Call it once per app: CLI11 throws when an
// option name is added twice.
void AddRunOptions(CLI::App& app, HeadlessOptions& o, const std::string& framesHelp) {
  app.add_option_function<std::string>(
         "--frames",
         [&o](const std::string& v) {
           RunSettings::ParseFrames(v, o.frames);
           // Remembers that the option was typed, which the number alone cannot show when it
           // equals the default.
           o.framesGiven = true;
         },
         framesHelp)
      ->check(Check(&RunSettings::ParseFrames, "N"))
      ->type_name("N");
  AddParsed(app, "--dt", &RunSettings::ParseFrameSeconds, o.frameSeconds,
            "Display frame time, 0.0001 to 1 (default 1/60): each drawn frame runs the game ticks it covers;\n"
            "the game itself always ticks at 1/60 s, and frame counts are ticks", "SECONDS");
  AddParsed(app, "--seed", &RunSettings::ParseSeed, o.seed,
            "Seed of the staircase, 0 to 9223372036854775807 (default 1)", "N");
  app.add_option_function<std::string>(
         "--mode",
         [&o](const std::string& v) {
           RunSettings::ParseMode(v, o.mode);
           // Lets a caller tell an explicit "--mode classic" from the default, so that a stored
           // mode is overridden only on request.
           o.modeGiven = true;
         },
         "Game mode, whatever mode is stored (default classic; in the window: the stored one)")
      ->check(Check(&RunSettings::ParseMode, "classic|hardcore"))
      ->type_name("classic|hardcore");
  app.add_flag("--bot", o.bot, "Let the bot play");
  app.add_option("--ads", o.ads,
                 "The game's own ad service: on (videos ready after a short load, shown as a break in the game),\n"
                 "off (never ready) or fail (every video fails). Default: on in the window, off headless")
      ->type_name("on|off|fail")
      ->check(CLI::IsMember({"on", "off", "fail"}));
  app.add_option("--data-dir", o.dataDir,
                 "Folder for saved data (default: $HOLLOWMERE_DATA_DIR when set; see docs/players.md)")
      ->type_name("DIR")
      ->check([](const std::string& v) { return v.empty() ? std::string("--data-dir wants a folder") : std::string(); });
  // Stored as a flag rather than text: "refuse" sets it and "accept" clears it, the membership
  // check having ruled out other words.
  app.add_option_function<std::string>(
         "--games-signin", [&o](const std::string& v) { o.refuseSignIn = v == "refuse"; },
         "Whether the games service signs the player in (default accept)")
      ->check(CLI::IsMember({"accept", "refuse"}))
      ->type_name("accept|refuse");
}

// Sets at most one of o.help and o.error. After an error, o may hold a mix of parsed values and
// defaults, so its other fields should not be relied on.
void ParseOptions(CLI::App& app, const std::vector<std::string>& args, HeadlessOptions& o) {
  // This overload of parse also consumes the vector it is given, so a copy is needed as well as
  // the reversal.
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
  try {
    // The app has no help option of its own in this code; CLI11 adds -h and --help by default and
    // reports them by throwing CallForHelp.
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // CallForHelp derives from ParseError, so it must be caught first or a request for help would
    // be reported as an error.
    o.help = true;
  } catch (const CLI::ParseError& e) {
    o.error = e.what();
  }
}

HeadlessOptions ParseHeadlessOptions(const std::vector<std::string>& args) {
  // Declared before app, whose callbacks hold references into it.
  HeadlessOptions o;
  CLI::App app;
  Build(app, o);
  ParseOptions(app, args, o);
  // Asking for help wins over the combination rules below.
  if (o.help) return o;
  // Each rule from here on runs only while error is still empty, so a parse error comes first and
  // otherwise the earliest broken rule is the one reported. For example, "--replay r --bot --seed
  // 5" gets this message, not the one about --seed.
  if (o.error.empty() && !o.replay.empty() && (o.bot || !o.record.empty()))
    o.error = "--replay plays a recording; it does not go with --bot or --record";
  // Tests the value, not whether --runs was typed: "--record r --runs 1" passes and "--runs 3"
  // does not.
  if (o.error.empty() && !o.record.empty() && o.runs != 1) o.error = "--record takes one run";
  if (o.error.empty() && !o.ads.empty() && !o.adResults.empty()) o.error = "--ads and --ad-results choose one ad service";
  if (o.error.empty() && !o.replay.empty() && (!o.ads.empty() || !o.adResults.empty()))
    o.error = "--replay uses the recording's ad service";
  // A recording carries its own seed, mode, frame time and length; a replay with others would be another
  // run, so they are refused rather than ignored.
  if (o.error.empty() && !o.replay.empty())
    for (const char* flag : {"--seed", "--mode", "--dt", "--frames"})
      if (app.count(flag) > 0) {
        // Decided by app.count, not by value, so "--replay r --seed 1" is refused even though 1 is
        // the default seed. The names in the list must be registered options, as count throws for
        // an unknown one.
        o.error = std::string("--replay plays the recording's own seed, mode, frame time and frames; it does not go "
                              "with ") + flag;
        break;
      }
  if (o.error.empty() && o.session && (!o.bot || !o.record.empty()))
    o.error = "--session is for --bot runs, and records each of them itself";
  if (o.error.empty() && o.session && !o.adResults.empty())
    o.error = "--session plays with the game's own ad service (--ads), not scripted results";
  if (o.error.empty() && !o.scoresServer.empty() && !o.bot) o.error = "--scores-server reports --bot runs";
  // Together with the rule before it, this makes --player-name need --bot as well: adding
  // --scores-server without --bot fails there first.
  if (o.error.empty() && !o.playerName.empty() && o.scoresServer.empty())
    o.error = "--player-name goes with --scores-server";
  return o;
}

std::string HeadlessUsage() {
  // Never parsed into; it only gives Build fields to bind to, and outlives the app that refers to
  // them.
  HeadlessOptions o;
  CLI::App app(
      "Runs the game without a window, drawn at a fixed frame time. Without --bot it runs --frames frames with\n"
      "nobody playing and prints a JSON summary; with --bot the bot plays --runs runs and a JSON line per\n"
      "run is printed. Each run uses a fresh temporary data folder unless --data-dir or\n"
      "$HOLLOWMERE_DATA_DIR names one. Exit status: 0 done, 1 a file could not be read or written, 2 a bad command line,\n"
      "3 a session's run did not replay alike, 4 runs wait in the data folder to be sent to the score server.",
      "hollowmere-headless");
  Build(app, o);
  return app.help();
}

}  // namespace hm
