/*
 * Holds the score lists and achievement progress in two maps and writes the whole store out again
 * when an accepted report changes them. Activate reads the file once, and reports are refused
 * until SignIn has succeeded. A report changes the map first, then saves, and puts the old value
 * back when the save fails, so memory and file stay alike. A saved new score goes on to
 * KeepRecording, which writes the run's replay beside the store and removes replays whose scores
 * have dropped out. The screens build their rows from the same maps, and results reach the caller
 * through Answer.
 */
#include "platform/services/LocalGames.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <sstream>
#include <utility>

#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SealedText.h"
#include "platform/services/ServiceCalls.h"

namespace hm {

namespace {

// Version 2 closes the file with SealedText's line; version 1 files (no closing line) are still read.
constexpr const char* kHeader = "hollowmere-games 2";
constexpr const char* kHeaderV1 = "hollowmere-games 1";
// Far more than kKeptScores per board and a line per achievement can take.
constexpr size_t kFileLimit = 1 << 20;

// Ids are written as one word of a space-separated line, so a space or control character would
// shift the words after it. Bytes beyond ASCII fail too, whether char is signed or not.
bool Plain(std::string_view id) {
  if (id.empty() || id.size() > 200) return false;
  return std::all_of(id.begin(), id.end(), [](char c) { return c > ' ' && c < 127; });
}

// The whole word must be a number: "12x" stops at the x and is refused, as is a value too large
// for T.
template <class T>
bool Number(const std::string& word, T& out) {
  const char* end = word.data() + word.size();
  auto [p, ec] = std::from_chars(word.data(), end, out);
  return ec == std::errc() && p == end;
}

// Entries equal in both score and time rank neither way, and the stable sorts that use this leave
// them in the order they had.
bool Better(const LocalGames::Score& a, const LocalGames::Score& b) {
  return a.score != b.score ? a.score > b.score : a.time < b.time;  // the earlier of equal scores first
}

}  // namespace

LocalGames::LocalGames(GamesCatalogue catalogue, Settings settings)
    : catalogue_(std::move(catalogue)), settings_(std::move(settings)) {
  // ReportScore and ReportProgress call the clock without checking it, so it has to be set from
  // here on.
  if (!settings_.now) settings_.now = [] { return static_cast<int64_t>(std::time(nullptr)); };
}

// A second load would replace what has been reported since the first, hence the flag.
void LocalGames::Activate() {
  if (activated_) return;
  activated_ = true;
  Load();
}

// The callback is posted even when the result is known at once, so it does not run inside the
// caller's own call. An empty callback is dropped.
void LocalGames::Answer(std::function<void(bool)> done, bool result) {
  if (done) ServiceCalls::Post([done = std::move(done), result] { done(result); });
}

// The store is loaded even when the sign-in is refused, so the screens can still show what it
// holds.
void LocalGames::SignIn(std::function<void(bool)> done) {
  Activate();
  if (!settings_.refuseSignIn) signedIn_ = true;
  Answer(std::move(done), signedIn_);
}

bool LocalGames::KnowsBoard(std::string_view id) const {
  return std::any_of(catalogue_.leaderboards.begin(), catalogue_.leaderboards.end(),
                     [&](const GamesCatalogue::Board& b) { return b.id == id; });
}

bool LocalGames::KnowsAchievement(std::string_view id) const {
  return std::any_of(catalogue_.achievements.begin(), catalogue_.achievements.end(),
                     [&](const GamesCatalogue::Achievement& a) { return a.id == id; });
}

void LocalGames::ReportScore(int64_t score, std::string_view leaderboardId, std::function<void(bool)> done) {
  if (!signedIn_ || !KnowsBoard(leaderboardId) || score < 0) return Answer(std::move(done), false);
  std::vector<Score>& board = scores_[std::string(leaderboardId)];
  // The copy serves twice: to see whether the new score was kept at all, and to restore the list
  // when the save fails.
  const std::vector<Score> before = board;
  const Score entry{score, settings_.now()};
  board.push_back(entry);
  std::stable_sort(board.begin(), board.end(), Better);
  // With ten scores kept, an eleventh that sorts last is cut off again here, which leaves the list
  // equal to the copy. A tie with the tenth at a later time ends the same way.
  if (board.size() > kKeptScores) board.resize(kKeptScores);
  if (board == before) return Answer(std::move(done), true);  // below every kept score: nothing to write
  const bool saved = Save();
  if (!saved) board = before;
  else KeepRecording(std::string(leaderboardId), entry);
  Answer(std::move(done), saved);
}

std::string LocalGames::RecordingPath(const std::string& board, const Score& score) const {
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the folder is "" and the
  // file lies in the working directory. "data/games.txt" gives "data/".
  const std::string folder = settings_.path.substr(0, settings_.path.find_last_of('/') + 1);
  return folder + "best." + board + "." + std::to_string(score.time) + "." + std::to_string(score.score) + ".replay";
}

std::string LocalGames::BestRecording(const std::string& board) const {
  const std::vector<Score>& list = scores(board);
  if (list.empty() || settings_.path.empty()) return "";
  const std::string path = RecordingPath(board, list.front());
  std::error_code ec;
  // The error_code form does not throw; a file that is missing or cannot be examined counts as no
  // recording.
  return std::filesystem::is_regular_file(path, ec) ? path : "";
}

void LocalGames::RunRecorded() {
  if (!waiting_) return;
  // This must be a copy: KeepRecording takes the board by reference and resets waiting_ itself, so
  // a reference into waiting_ would dangle. It may also set waiting_ again if the recording is
  // still empty.
  const Waiting w = *waiting_;
  waiting_.reset();
  // Still kept: a later score may have pushed it out meanwhile.
  const std::vector<Score>& list = scores(w.board);
  if (std::find(list.begin(), list.end(), w.score) != list.end()) KeepRecording(w.board, w.score);
}

void LocalGames::KeepRecording(const std::string& board, const Score& score) {
  if (!recordedRun || settings_.path.empty() || !file_.writable()) return;
  const std::string text = recordedRun();
  // One score waits at most; a newer one takes the place of whichever waited before.
  waiting_.reset();
  if (text.empty()) waiting_ = Waiting{board, score};
  // An empty or overlong recording is not written, but the clean-up below still runs, since the
  // new score may have pushed an old one out.
  if (text.size() > kMaxRecordingBytes) {
    Log::Write("Games: the run's recording (" + std::to_string(text.size()) + " bytes) is too long to keep");
  } else if (!text.empty()) {
    SaveFile(RecordingPath(board, score), kMaxRecordingBytes, "Best run").Save(text);
  }
  // Only the kept scores keep their recordings, so the folder holds at most kKeptScores a board.
  const std::vector<Score>& list = scores(board);
  const std::string folder = settings_.path.substr(0, settings_.path.find_last_of('/') + 1);
  const std::string prefix = "best." + board + ".";
  std::error_code ec;
  // Paths are gathered first and removed after the loop, so the folder does not change while it is
  // being listed.
  std::vector<std::filesystem::path> gone;
  for (const auto& e : std::filesystem::directory_iterator(folder.empty() ? "." : folder, ec)) {
    const std::string name = e.path().filename().string();
    constexpr std::string_view kEnd = ".replay";
    // For board "main", "best.main.1700000000.42.replay" passes. The length test makes sure
    // something stands between prefix and ending, so the two cannot overlap in a short name.
    if (name.size() <= prefix.size() + kEnd.size() || name.rfind(prefix, 0) != 0 ||
        name.compare(name.size() - kEnd.size(), kEnd.size(), kEnd) != 0)
      continue;
    // Only "<time>.<score>" between them: another board's name may begin as this one's does.
    const std::string_view middle = std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - kEnd.size());
    // For board "a", the file "best.a.5.1.2.replay" of a board "a.5" leaves "5.1.2": all digits
    // and dots, but two dots, so it is left alone. The minus sign allows for times before 1970.
    if (std::count(middle.begin(), middle.end(), '.') != 1 ||
        !std::all_of(middle.begin(), middle.end(), [](char c) { return c == '.' || c == '-' || (c >= '0' && c <= '9'); }))
      continue;
    // The name is compared as folder + name because listing "." yields paths such as "./best...",
    // which RecordingPath does not produce.
    const bool kept = std::any_of(list.begin(), list.end(), [&](const Score& s) {
      return RecordingPath(board, s) == folder + name;
    });
    if (!kept) gone.push_back(e.path());
  }
  // A failed removal is ignored; the file is found again the next time a recording is kept for
  // this board.
  for (const auto& path : gone) std::filesystem::remove(path, ec);
}

bool LocalGames::LoadRecording(const std::string& path, InputScript& out, std::string& why) {
  SaveFile file(path, kMaxRecordingBytes, "Best run");
  FileRead read = file.Load();
  if (!read.ok()) {
    why = "the recording " + path + " cannot be read";
    return false;
  }
  if (InputScript::Parse(read.text(), out, why)) return true;
  // Refuse gets the parser's bare reason, before the path is put in front of it for the caller.
  file.Refuse(why);  // kept aside beside it, with a log line
  why = "the recording " + path + " is damaged: " + why;
  return false;
}

void LocalGames::ReportProgress(std::string_view achievementId, double progress, std::function<void(bool)> done) {
  // A NaN has to be stopped here: it would pass through clamp unchanged, and the comparison with
  // the stored percentage would be false, so it would be stored.
  if (!signedIn_ || !KnowsAchievement(achievementId) || !std::isfinite(progress))
    return Answer(std::move(done), false);
  Progress& p = achievements_[std::string(achievementId)];
  const Progress before = p;
  const double clamped = std::clamp(progress, 0.0, 100.0);
  // An equal value also stops here, so reporting 100 again keeps the date of the first unlock.
  if (clamped <= p.percent) return Answer(std::move(done), true);  // progress never goes back
  p = {clamped, settings_.now()};
  const bool saved = Save();
  if (!saved) p = before;
  Answer(std::move(done), saved);
}

const std::vector<LocalGames::Score>& LocalGames::scores(const std::string& board) const {
  // The shared empty list gives an unknown board something to refer to, without adding the board
  // to the map as operator[] would.
  static const std::vector<Score> kNone;
  auto it = scores_.find(board);
  return it == scores_.end() ? kNone : it->second;
}

LocalGames::Progress LocalGames::progress(const std::string& achievement) const {
  auto it = achievements_.find(achievement);
  return it == achievements_.end() ? Progress{} : it->second;
}

std::string LocalGames::Date(int64_t unixSeconds) {
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  // tm counts years from 1900 and months from 0; 0 seconds gives "1970-01-01".
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

std::vector<ServiceScreenRow> LocalGames::LeaderboardRows() const {
  std::vector<ServiceScreenRow> rows;
  // Room for every board's heading and its best few on one card.
  const size_t perBoard = catalogue_.leaderboards.empty()
                              ? 0
                              : ServiceScreen::kMaxRows / catalogue_.leaderboards.size() - 1;
  for (const GamesCatalogue::Board& b : catalogue_.leaderboards) {
    rows.push_back({ServiceScreenRow::Kind::Heading, b.title, "", false});
    // The best run of the board, to watch as a film, while its recording is kept.
    if (std::string path = BestRecording(b.id); !path.empty()) {
      // The actions belong on the heading, so they are added while it is still the last row. The
      // lambdas hold their own copies of the callback and the path, so an open screen does not
      // depend on later changes to either.
      if (watchRun) rows.back().actions.push_back({"WATCH BEST", [watch = watchRun, path] { watch(path); }});
      // Racing a ghost of this board's best: the press puts it away.
      if (raceRun && path == racing) rows.back().actions.push_back({"NO GHOST", [race = raceRun] { race(""); }});
      else if (raceRun) rows.back().actions.push_back({"RACE BEST", [race = raceRun, path] { race(path); }});
    }
    const std::vector<Score>& list = scores(b.id);
    if (list.empty()) rows.push_back({ServiceScreenRow::Kind::Note, "No scores yet", "", false});
    // perBoard is the board's equal share of the screen less its heading, so a long list on one
    // board does not push the next one off the card.
    for (size_t i = 0; i < list.size() && i < perBoard; ++i)
      rows.push_back({ServiceScreenRow::Kind::Entry, std::to_string(i + 1) + ". " + settings_.player,
                      std::to_string(list[i].score) + "   " + Date(list[i].time), i == 0});
  }
  return rows;
}

std::vector<ServiceScreenRow> LocalGames::AchievementRows() const {
  std::vector<ServiceScreenRow> rows;
  for (const GamesCatalogue::Achievement& a : catalogue_.achievements) {
    const Progress p = progress(a.id);
    const bool unlocked = p.percent >= 100;
    // The cast cuts the fraction off, so 99.9 shows as "99%" and 100 appears solely as UNLOCKED.
    std::string state = unlocked ? "UNLOCKED " + Date(p.time)
                        : p.percent > 0 ? std::to_string(static_cast<int>(p.percent)) + "%"
                                        : std::string("LOCKED");
    rows.push_back({ServiceScreenRow::Kind::Entry, a.title, std::move(state), unlocked});
    rows.push_back({ServiceScreenRow::Kind::Note, a.description, "", false});
  }
  return rows;
}

void LocalGames::ShowLeaderboards() {
  // The rows are a snapshot; scores reported while the screen is open show when it is opened
  // again.
  if (Scene::HasCurrent()) ServiceScreen::Open(Scene::Current(), "LEADERBOARDS", LeaderboardRows());
}

void LocalGames::ShowAchievements() {
  if (Scene::HasCurrent()) ServiceScreen::Open(Scene::Current(), "ACHIEVEMENTS", AchievementRows());
}

// The line count leaves out the header and is sealed with the text, for Parse to compare with the
// entries it reads. Ids go in as they are and must pass Plain to be read back, so a new catalogue
// id has to be one printable word of at most 200 characters.
std::string LocalGames::Serialise() const {
  std::string out = std::string(kHeader) + "\n";
  size_t lines = 0;
  for (const auto& [board, list] : scores_)
    for (const Score& s : list) {
      out += "score " + board + " " + std::to_string(s.score) + " " + std::to_string(s.time) + "\n";
      ++lines;
    }
  for (const auto& [id, p] : achievements_) {
    char percent[32];
    // Seventeen significant digits bring a double back exactly, so a stored percentage compares
    // equal after a reload.
    std::snprintf(percent, sizeof percent, "%.17g", p.percent);
    out += "achievement " + id + " " + percent + " " + std::to_string(p.time) + "\n";
    ++lines;
  }
  return SealedText::Seal(std::move(out), lines);
}

// All or nothing: the output maps are cleared first, and a refusal at any point leaves both empty
// with the reason in why.
bool LocalGames::Parse(const std::string& text, std::map<std::string, std::vector<Score>>& scores,
                       std::map<std::string, Progress>& achievements, std::string& why) {
  scores.clear();
  achievements.clear();
  const size_t firstBreak = text.find('\n');
  const std::string header = text.substr(0, firstBreak);
  std::string_view body;
  size_t count = 0;
  bool sealed = false;
  if (header == kHeader) {
    const std::optional<std::string_view> opened = SealedText::Open(text, count);
    if (!opened) {
      why = "cut short or changed: its closing line is missing or does not match";
      return false;
    }
    body = *opened;
    sealed = true;
  } else if (header == kHeaderV1) {
    // No check but this: every line a writer makes ends with a line break, so a copy cut inside a line
    // is seen. A copy cut at a line break cannot be told from a shorter file.
    if (text.empty() || text.back() != '\n') {
      why = "cut short: its last line is not whole";
      return false;
    }
    body = text;
  } else {
    why = "no header";
    return false;
  }
  // firstBreak was found in text but is applied to body, so body has to begin where text does,
  // header included.
  std::istringstream in{std::string(body.substr(firstBreak + 1))};
  std::string line;
  int n = 1;
  size_t entries = 0;
  while (std::getline(in, line)) {
    ++n;
    ++entries;
    std::istringstream words(line);
    std::string kind, id, value, time, extra;
    words >> kind >> id >> value >> time;
    // Exactly four words are wanted, as in "score main 42 1700000000". A blank line leaves time
    // empty, and a fifth word lands in extra; both are refused.
    const bool complete = !time.empty() && !(words >> extra) && Plain(id);
    int64_t t = 0;
    if (complete && kind == "score") {
      Score s;
      if (Number(value, s.score) && s.score >= 0 && Number(time, t)) {
        s.time = t;
        std::vector<Score>& list = scores[id];
        // Serialise writes at most kKeptScores lines a board, so one more marks a file it did not
        // make. An accepted line leaves by continue; anything else falls through to the refusal
        // below.
        if (list.size() < kKeptScores) {
          list.push_back(s);
          continue;
        }
      }
    } else if (complete && kind == "achievement") {
      // from_chars for doubles is not everywhere yet; strtod with a full-consumption check instead.
      char* end = nullptr;
      const double p = std::strtod(value.c_str(), &end);
      // strtod also accepts "nan" and "inf", which isfinite turns away. A second line for the same
      // achievement is refused rather than merged.
      if (end == value.c_str() + value.size() && std::isfinite(p) && p >= 0 && p <= 100 && Number(time, t) &&
          !achievements.count(id)) {
        achievements[id] = {p, t};
        continue;
      }
    }
    why = "line " + std::to_string(n) + " unreadable";
    scores.clear();
    achievements.clear();
    return false;
  }
  // A version 1 file carries no count, so there is nothing to compare. Four entries under a
  // closing line that counts five are refused.
  if (sealed && entries != count) {
    why = "holds " + std::to_string(entries) + " entries where its closing line counts " + std::to_string(count);
    scores.clear();
    achievements.clear();
    return false;
  }
  // BestRecording and the leaderboard take the first entry as the best, so the order is restored
  // here whatever order the lines came in.
  for (auto& [board, list] : scores) std::stable_sort(list.begin(), list.end(), Better);
  return true;
}

void LocalGames::Load() {
  if (settings_.path.empty()) return;
  file_ = SaveFile(settings_.path, kFileLimit, "Games");
  FileRead file = file_.Load();
  if (!file.ok()) return;  // a first start, or a file kept as it is (said by the load)
  std::string why;
  if (Parse(file.text(), scores_, achievements_, why)) return;
  scores_.clear();
  achievements_.clear();
  file_.Refuse(why);
}

// The store is rewritten whole each time; the result decides whether a report stands or is rolled
// back.
bool LocalGames::Save() { return file_.Save(Serialise()); }

}  // namespace hm
