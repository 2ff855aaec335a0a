/*
 * Turns a finished run into a queued one and reads what the score server says about it. A run
 * starts with TakeSeed, which marks a ticket in the TicketBook as taken. At the run's end TakeRun
 * parses the recording, claims the ticket with that mode and seed, and builds the QueuedRun that
 * RunBody serialises. ReadRunAnswer then decides whether the run stays queued. The rest loads and
 * saves the sign-in token and turns server JSON into rows fit to draw. UseTickets has to come
 * first: without a book no seed is given and no run is queued.
 */
#include "platform/services/online/ScoresClient.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <random>
#include <utility>

#include "platform/FileIO.h"
#include "platform/FolderLock.h"
#include "platform/SaveFile.h"
#include "platform/SealedText.h"
#include "platform/InputScript.h"
#include "platform/Log.h"
#include "platform/services/ServiceCalls.h"

namespace hm {

namespace {

// 128 random bits as hex: a run's id, made once per run, the server's key against counting it twice.
std::string NewRunId() {
  std::random_device rd;
  std::string id;
  // Eight hex digits and the terminating zero; four such parts make an id of 32 characters.
  char part[9];
  for (int i = 0; i < 4; ++i) {
    std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(rd()));
    id += part;
  }
  return id;
}

}  // namespace

bool ScoresClient::IsToken(const std::string& t) {
  // A token is exactly 64 lowercase hex digits; uppercase ones are refused too.
  if (t.size() != 64) return false;
  for (char c : t)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string ScoresClient::TokenOf(const std::string& body) {
  // With exceptions turned off, a body that is not JSON parses to a discarded value instead of
  // throwing.
  nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("token") || !j["token"].is_string()) return {};
  std::string t = j["token"].get<std::string>();
  return IsToken(t) ? t : std::string();
}

// Has four outcomes: no file gives an empty result with both flags false, a good file gives the
// token, a bad file moved aside sets `refused`, and a bad file that has to stay where it is sets
// `blocked`.
ScoresClient::TokenFile ScoresClient::LoadToken(const std::string& path, const std::function<void(std::string)>& note) {
  TokenFile out;
  FileRead file = FileIO::Read(path, 4096);
  if (file.status == FileRead::Status::Missing) return out;
  std::string why;
  if (file.ok()) {
    // SaveToken ends the file with a newline. Left on, it would make 65 characters and IsToken
    // would refuse a good token.
    std::string t(file.bytes.begin(), file.bytes.end());
    while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
    if (IsToken(t)) {
      out.token = std::move(t);
      return out;
    }
    why = "holds no token";
  } else {
    why = file.error;
  }
  std::string error;
  // Asked before KeepAside, so that a file is not moved away under another instance that is using
  // the folder.
  if (FolderLock::Check(FileIO::Parent(path)) == FolderLock::Result::InUse) {
    out.blocked = true;  // the folder's holder deals with it
    note("Scores: the token file " + path + ": " + why + "; the folder is in use by another instance of the game, so no sign-in here");
    return out;
  }
  // An empty name means the file is still in place, so a sign-in would write over it: `blocked`,
  // not `refused`.
  const std::string aside = FileIO::KeepAside(path, &error);
  if (aside.empty()) {
    out.blocked = true;
    note("Scores: the token file " + path + ": " + why + ", and " + error +
         "; not signing in, so that it is neither written over nor its player's runs sent as another's");
    return out;
  }
  out.refused = true;
  note("Scores: the token file " + path + ": " + why + "; kept as " + aside +
       "; the runs queued under it are kept and not sent as another player's");
  return out;
}

bool ScoresClient::SaveToken(const std::string& path, const std::string& token, const std::function<void(std::string)>& note) {
  // The same 4096 byte limit that LoadToken reads with, and mode 0600: read and write for the
  // owner alone.
  SaveFile file(path, 4096, "Scores: the token", note);
  return file.Save(token + "\n", 0600);
}

// The checksum is printed as eight hex digits, so the same token gives the same owner at each
// start, and kLostOwner, with its four letters, can never equal one.
std::string ScoresClient::Owner(const std::string& token) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(SealedText::Crc32(token)));
  return hex;
}

std::string ScoresClient::SignInBody(const std::string& name) { return nlohmann::json{{"name", name}}.dump(); }

std::string ScoresClient::RunBody(const QueuedRun& run) {
  nlohmann::json body{{"run_id", run.runId}, {"mode", run.mode}, {"claimed_score", run.claimedScore}, {"replay", run.replay}};
  // The key is left out for a run without a ticket, rather than sent as an empty string.
  if (!run.ticketId.empty()) body["ticket_id"] = run.ticketId;
  return body.dump();
}

int64_t ScoresClient::WallNow() { return static_cast<int64_t>(std::time(nullptr)); }

void ScoresClient::UseTickets(const std::string& path, std::function<void(std::string)> log) {
  tickets_ = std::make_unique<TicketBook>(path, std::move(log));
}

// Load reads the file on the first call alone, so asking at every run's start is cheap. Mode 0 is
// "classic" and any other value "hardcore"; TakeRun has to map modes the same way, or Claim will
// not find the ticket taken here.
std::optional<uint64_t> ScoresClient::TakeSeed(float mode) {
  if (!tickets_) return std::nullopt;
  tickets_->Load();
  return tickets_->Take(mode == 0 ? "classic" : "hardcore", WallNow());
}

std::string ScoresClient::ProgressBody(const std::string& id, double progress) {
  return nlohmann::json{{"id", id}, {"progress", progress}}.dump();
}

// Rows are appended to what `rows` already holds. An entry that is not an object is skipped and an
// absent field gets its default, so one odd entry does not cost the whole board.
bool ScoresClient::ReadLeaderboard(const std::string& text, std::vector<LeaderboardRow>& rows) {
  nlohmann::json body = nlohmann::json::parse(text, nullptr, false);
  if (!body.is_object() || !body.contains("entries") || !body["entries"].is_array()) return false;
  for (const auto& e : body["entries"])
    if (e.is_object())
      rows.push_back({e.value("rank", 0), e.value("name", ""), e.value("score", int64_t{0}), e.value("date", "")});
  return true;
}

// Follows ReadLeaderboard: pairs are appended, entries that are not objects are skipped, and an
// absent progress counts as 0.
bool ScoresClient::ReadAchievements(const std::string& text, std::vector<std::pair<std::string, double>>& list) {
  nlohmann::json body = nlohmann::json::parse(text, nullptr, false);
  if (!body.is_object() || !body.contains("achievements") || !body["achievements"].is_array()) return false;
  for (const auto& a : body["achievements"])
    if (a.is_object()) list.emplace_back(a.value("id", ""), a.value("progress", 0.0));
  return true;
}

std::string ScoresClient::Shown(std::string_view text, size_t maxChars) {
  std::string out;
  for (size_t i = 0; i < text.size() && out.size() < maxChars; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                       c == '_' || c == '-' || c == '.';
    out += plain ? static_cast<char>(c) : '?';
    // A character of several bytes is one character shown.
    if (c >= 0xC0)
      while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
  }
  return out;
}

std::vector<ServiceScreenRow> ScoresClient::ScreenRows(const std::vector<Board>& boards, const std::string& player) {
  std::vector<ServiceScreenRow> rows;
  // The screen's rows are shared equally and one of each share goes to the heading: with 20 rows
  // and two boards, each board would show 20 / 2 - 1 = 9 entries. No boards are caught first, as
  // they would divide by zero.
  const size_t perBoard = boards.empty() ? 0 : static_cast<size_t>(ServiceScreen::kMaxRows) / boards.size() - 1;
  // Compares names without regard to ASCII case. The sizes are compared first because std::equal
  // reads as many characters from `b` as `a` has.
  auto same = [](const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
  };
  for (const Board& b : boards) {
    std::string heading = Shown(b.mode, 16);
    for (char& c : heading) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    rows.push_back({ServiceScreenRow::Kind::Heading, heading, "", false});
    if (!b.read) rows.push_back({ServiceScreenRow::Kind::Note, "The server cannot be reached", "", false});
    else if (b.rows.empty()) rows.push_back({ServiceScreenRow::Kind::Note, "No scores yet", "", false});
    for (size_t i = 0; b.read && i < b.rows.size() && i < perBoard; ++i) {
      const LeaderboardRow& r = b.rows[i];
      const std::string name = Shown(r.name, kShownNameChars);
      // The clamp keeps a rank to at most seven digits, whatever number was sent. With no player
      // name known, no row stands out.
      rows.push_back({ServiceScreenRow::Kind::Entry, std::to_string(std::clamp(r.rank, 0, 9999999)) + ". " + name,
                      std::to_string(r.score) + "   " + Shown(r.date, 10), !player.empty() && same(name, player)});
    }
  }
  return rows;
}

// Works byte by byte, so a slash cannot start a new path segment: "a/b" becomes "a%2Fb", and an é
// in UTF-8 becomes "%C3%A9".
std::string ScoresClient::PathPart(const std::string& name) {
  std::string out;
  // A percent sign, two hex digits and the terminating zero.
  char hex[4];
  for (unsigned char c : name) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.') {
      out += static_cast<char>(c);
    } else {
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

ScoresClient::RunAnswer ScoresClient::ReadRunAnswer(const QueuedRun& run, int status, const std::string& body,
                                                    std::string& line) {
  if (status == 0) {
    line = "Scores: the server cannot be reached; run " + run.runId + " waits";
    return RunAnswer::Later;
  }
  nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
  // False for a body that did not parse as well, so each branch below that asks for it also rules
  // out pages that are not JSON.
  const bool object = answer.is_object();
  // Only the score server's own words take a run out of the queue: a proxy's or a portal's page, even
  // one that says 200 or 400, decides nothing.
  if (status == 200 && object && answer.value("accepted", false)) {
    // A duplicate counts as accepted: when the first answer was lost on the way, the second try
    // still takes the run out of the queue.
    const bool duplicate = answer.value("duplicate", false);
    line = "Scores: run " + run.runId + (duplicate ? " was already in, " : " accepted, ") + "score " +
           std::to_string(answer.value("score", int64_t{0})) + ", rank " + std::to_string(answer.value("rank", 0));
    return RunAnswer::Accepted;
  }
  // A definite refusal: the run itself is refused (422), or the request can never be taken as sent (400,
  // 409 for a run id used by another run, 413, 403 for a blocked player).
  const bool refusal = status == 422 ? object && answer.contains("accepted") && answer["accepted"] == false &&
                                           answer.contains("reason") && answer["reason"].is_string()
                                     : (status == 400 || status == 403 || status == 409 || status == 413) && object &&
                                           answer.contains("error") && answer["error"].is_string();
  if (refusal) {
    const std::string reason = status == 422 ? answer.value("reason", "") : answer.value("error", "");
    const std::string detail = answer.value("detail", "");
    line = "Scores: run " + run.runId + " refused (" + std::to_string(status) + " " + reason +
           (detail.empty() ? "" : ": " + detail) + ")";
    return RunAnswer::Refused;
  }
  // A 401 whose body is not a JSON object falls through to Later, so a page from in between does
  // not cost the player the token.
  if (status == 401 && object) {
    line = "Scores: the server no longer knows this player's token; signing in again";
    return RunAnswer::SignInAgain;
  }
  // Also reached by a 200 without "accepted": true and by a refusal status whose body lacks the
  // expected fields.
  line = "Scores: the server answered " + std::to_string(status) + "; run " + run.runId + " waits";
  return RunAnswer::Later;
}

void ScoresClient::RunRecorded() {
  if (!pendingReport) return;
  // Moved out and cleared before reporting: TakeRun may fill pendingReport again, and clearing
  // afterwards would wipe that new report.
  PendingReport p = std::move(*pendingReport);
  pendingReport.reset();
  ReportScore(p.score, {}, std::move(p.done));
}

// When it returns nothing, `done` has either been posted with false or moved into pendingReport,
// so the caller must not answer it again.
std::optional<QueuedRun> ScoresClient::TakeRun(int64_t score, std::function<void(bool)>& done) {
  std::string text = recordedRun ? recordedRun() : std::string();
  // Without awaitsRecording nobody promises to call RunRecorded, so an empty recording fails below
  // instead of waiting.
  if (text.empty() && awaitsRecording) {
    pendingReport = PendingReport{score, std::move(done)};
    return std::nullopt;
  }
  InputScript script;
  std::string error;
  if (text.empty() || !InputScript::Parse(text, script, error)) {
    Log::Write(text.empty() ? "Scores: no recorded run to send" : "Scores: the recorded run does not read: " + error);
    if (done) ServiceCalls::Post([done] { done(false); });
    return std::nullopt;
  }
  // One run, one id: a second report of the same recording (two callers at the run's end) sends nothing.
  const size_t key = std::hash<std::string>{}(text);
  if (key == lastReported_) {
    if (done) ServiceCalls::Post([done] { done(false); });
    return std::nullopt;
  }
  // Stored before the ticket is looked for, so a second report of a run without a ticket also
  // stops at the check above and logs nothing more.
  lastReported_ = key;
  const std::string mode = script.mode == 0 ? "classic" : "hardcore";
  // The server takes a run only on the ticket it was played on: one played on none stays here.
  std::optional<HeldTicket> ticket;
  if (tickets_) {
    tickets_->Load();
    // Claim removes the ticket from the book, so it has to come after the check for a repeated
    // report: a second claim for the same run would find nothing.
    ticket = tickets_->Claim(mode, script.seed);
  }
  if (!ticket) {
    Log::Write("Scores: the run that just ended was played without a ticket from the server; it stays on this device");
    if (done) ServiceCalls::Post([done] { done(false); });
    return std::nullopt;
  }
  // The owner comes from the ticket, not from whoever is signed in now, so a run stays with the
  // sign-in its ticket was given to.
  return QueuedRun{NewRunId(), mode, score, std::move(text), ticket->owner, ticket->id};
}

}  // namespace hm
