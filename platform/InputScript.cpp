/*
 * Keeps a recording as runs of equal frames and turns it into strict line-based text and back.
 * Append folds frames into runs, and Cursor::Next unfolds them one at a time. Serialize and Parse
 * must agree on the order of lines: header fields, optional ads, optional start with its values,
 * runs, end. Floats travel as hex bit patterns, so a replay gets the very values that were
 * recorded. Parse fills a local script and moves it to the caller at the end line, so a failed
 * Parse or Load leaves the caller's script as it was.
 */
#include "platform/InputScript.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/Clock.h"
#include "platform/FileIO.h"
#include "platform/FloatBits.h"
#include "platform/RunSettings.h"

namespace hm {
namespace {
constexpr std::string_view kHeader = "hollowmere-replay 1";
// The game reads the button and the keys; the UI also reads where the pointer is when it is pressed
// there (a hop leaves it at the origin).
bool SameButtons(const InputFrame& a, const InputFrame& b) {
  return a.down == b.down && a.held == b.held && a.up == b.up && a.keys == b.keys && a.pointer == b.pointer;
}
// Chooses between the five-number and the seven-number frame line, for Serialize and Parse alike.
// A -0 coordinate counts as the origin too.
bool AtOrigin(Vec2 p) { return p.x == 0 && p.y == 0; }

// Exactly eight lower- or upper-case hex digits: the bits of a float as the writer puts them.
bool ParseBits(std::string_view text, uint32_t& out) {
  if (text.size() != 8) return false;
  uint32_t v = 0;
  for (char c : text) {
    unsigned d;
    if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
    else return false;
    // Each digit adds four bits, so eight fill the 32 exactly: "3f800000" becomes 0x3f800000,
    // which is 1.0f.
    v = v << 4 | d;
  }
  out = v;
  return true;
}

// Exactly sixteen hex digits: the bits of a double.
bool ParseDoubleBits(std::string_view text, double& out) {
  uint32_t hi = 0, lo = 0;
  // The length test has to come first: substr(8) throws on a text shorter than that.
  if (text.size() != 16 || !ParseBits(text.substr(0, 8), hi) || !ParseBits(text.substr(8), lo)) return false;
  // The high half is written first: "3ff0000000000000" splits into 3ff00000 and 00000000 and gives
  // 1.0.
  const uint64_t bits = static_cast<uint64_t>(hi) << 32 | lo;
  std::memcpy(&out, &bits, sizeof out);
  return true;
}

uint64_t DoubleBits(double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

// Without spaces or line breaks, a name cannot upset the splitting of a value line. RunStart::Set
// and Parse share this test, so a name that Set took can be read back.
bool ValidName(std::string_view name) {
  if (name.empty() || name.size() > RunStart::kMaxNameLength) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// An optional minus and up to 19 digits, within int64 (no "-0", no leading zeros).
bool ParseSigned(std::string_view text, int64_t& out) {
  const bool negative = !text.empty() && text[0] == '-';
  std::string_view digits = negative ? text.substr(1) : text;
  if (digits.empty() || digits.size() > 19 || (digits.size() > 1 && digits[0] == '0') || (negative && digits == "0"))
    return false;
  // Nineteen digits reach at most 9999999999999999999, which fits in 64 unsigned bits, so the sum
  // cannot wrap before the range test below.
  uint64_t v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  // The negative side reaches one further: -9223372036854775808 passes, 9223372036854775808 does
  // not.
  if (v > static_cast<uint64_t>(INT64_MAX) + (negative ? 1 : 0)) return false;
  // Negated while unsigned, since the lowest int64 has no positive counterpart and negating it as
  // signed would overflow.
  out = negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  return true;
}

// Splits `line` at single spaces into at most `max` parts; false for more, or for an empty part.
size_t Split(std::string_view line, std::string_view* parts, size_t max) {
  // An empty part is counted like the others: "a  b" with two spaces gives "a", "" and "b".
  // Callers compare the result with the exact number they want, and their field parsers refuse an
  // empty text. Too many parts give max + 1, before anything is stored past the array.
  size_t n = 0, start = 0;
  for (size_t i = 0; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == ' ') {
      if (n == max) return max + 1;
      parts[n++] = line.substr(start, i - start);
      start = i + 1;
    }
  }
  return n;
}

// The clocks a run may start from: finite, not negative, within bounds, and the physics at most a second
// behind the frame clock (anything else would make the first frame step without end).
std::string CheckStart(const RunStart& s) {
  for (double t : {s.unscaledTime, s.frameTime, s.fixedTime})
    if (!std::isfinite(t) || t < 0 || t > RunStart::kMaxSeconds) return "a start time wants 0 to 1e7 seconds";
  // The small negative slack lets rounding put physics a hair ahead. With a frame clock of 5.0, a
  // physics clock of 4.0 passes and 3.9 is refused.
  if (!(s.frameTime - s.fixedTime >= -1e-6 && s.frameTime - s.fixedTime <= 1))
    return "the start's physics clock wants to be at most a second behind its frame clock";
  if (!std::isfinite(s.timeScale) || s.timeScale < 0 || s.timeScale > 16) return "the start's time scale wants 0 to 16";
  return "";
}

// Plain decimal digits, at most `hi`.
bool ParseSmall(std::string_view text, uint64_t hi, uint64_t& out) {
  // Ten digits cannot overflow the 64-bit sum, and `hi` then sets the real bound. Leading zeros
  // are accepted here, unlike in ParseSigned.
  if (text.empty() || text.size() > 10) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v > hi) return false;
  out = v;
  return true;
}
}  // namespace

bool InputScript::ValidAds(std::string_view ads) {
  if (ads == "on" || ads == "off" || ads == "fail") return true;
  constexpr std::string_view kResults = "results ";
  // The prefix includes its space, so a bare "results" fails here, and "results " fails below for
  // want of letters. "results fsx" passes with three.
  if (ads.substr(0, kResults.size()) != kResults) return false;
  const std::string_view letters = ads.substr(kResults.size());
  if (letters.empty() || letters.size() > kMaxAdResults) return false;
  for (char c : letters)
    if (c != 'f' && c != 's' && c != 'x') return false;
  return true;
}

int64_t RunStart::Get(std::string_view name, int64_t fallback) const {
  for (const Value& v : values)
    if (v.name == name) return v.value;
  return fallback;
}

bool RunStart::Set(std::string_view name, int64_t value) {
  if (!ValidName(name)) return false;
  for (Value& v : values)
    if (v.name == name) {
      v.value = value;
      return true;
    }
  // The limit applies to new names: one already present was updated above, even in a full list.
  if (values.size() >= kMaxValues) return false;
  values.push_back(Value{std::string(name), value});
  return true;
}

// Three idle frames and then a press become two runs, with counts 3 and 1. A run whose 32-bit
// count is full is followed by a second run of the same frame, so the count never wraps.
void InputScript::Append(const InputFrame& frame) {
  if (!runs_.empty() && SameButtons(runs_.back().frame, frame) && runs_.back().count < UINT32_MAX)
    ++runs_.back().count;
  else
    runs_.push_back(InputRun{1, frame});
  ++frameCount_;
}

// The seed, mode, ads and start stay, so another recording can begin under the same header.
void InputScript::ClearFrames() {
  runs_.clear();
  frameCount_ = 0;
}

bool InputScript::Cursor::Next(InputFrame& out) {
  const auto& runs = script_->runs_;
  // Moves on when the current run is used up, not when its last frame is handed out. Counts of 2
  // and 1 give the first frame twice, then the third call steps to the second run. As a loop it
  // also passes over runs with a count of 0.
  while (run_ < runs.size() && used_ == runs[run_].count) {
    ++run_;
    used_ = 0;
  }
  if (run_ == runs.size()) return false;
  ++used_;
  out = runs[run_].frame;
  return true;
}

std::string InputScript::Serialize() const {
  std::string out = std::string(kHeader) + "\n";
  char line[160];  // a start line of a 19-digit run seed and a 20-digit frame count takes 108
  std::snprintf(line, sizeof line, "seed %" PRIu64 "\nmode %08" PRIx32 "\ndt %08" PRIx32 "\nframes %" PRIu64 "\n", seed,
                FloatBits(mode), FloatBits(frameSeconds), frameCount_);
  out += line;
  // This must stay ahead of the start line: Parse looks for the ads line once, right after the
  // header fields.
  if (!ads.empty()) out += "ads " + ads + "\n";
  if (start) {
    const RunStart& st = *start;
    std::snprintf(line, sizeof line, "start %" PRIu64 " %" PRIu64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %08" PRIx32 "\n",
                  st.runSeed, st.frameCount, DoubleBits(st.unscaledTime), DoubleBits(st.frameTime),
                  DoubleBits(st.fixedTime), FloatBits(st.timeScale));
    out += line;
    for (const RunStart::Value& v : st.values) {
      // The fixed buffer holds just the number; the name is appended as a string, so its length
      // cannot cut the line short.
      std::snprintf(line, sizeof line, " %" PRId64 "\n", v.value);
      out += "value " + v.name + line;
    }
  }
  for (const InputRun& r : runs_) {
    const InputFrame& f = r.frame;
    if (AtOrigin(f.pointer))
      std::snprintf(line, sizeof line, "%" PRIu32 " %d %d %d %u\n", r.count, f.down, f.held, f.up, f.keys);
    else
      std::snprintf(line, sizeof line, "%" PRIu32 " %d %d %d %u %08" PRIx32 " %08" PRIx32 "\n", r.count, f.down, f.held,
                    f.up, f.keys, FloatBits(f.pointer.x), FloatBits(f.pointer.y));
    out += line;
  }
  return out + "end\n";
}

bool InputScript::Parse(std::string_view text, InputScript& out, std::string& error) {
  size_t lineNo = 0;
  auto fail = [&](const std::string& why) {
    // lineNo is still 0 during the byte scan, so those errors carry a byte position and no line
    // number.
    error = lineNo ? "line " + std::to_string(lineNo) + ": " + why : why;
    return false;
  };
  // The format is plain text: a NUL, a control byte or a stray byte is damage, reported without echoing it.
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Tabs and carriage returns are refused too, so a file with CRLF line ends fails at its first
    // one.
    if (c != '\n' && (c < 0x20 || c > 0x7e)) {
      char why[64];
      std::snprintf(why, sizeof why, "byte %zu is 0x%02x, not text", i, c);
      return fail(why);
    }
  }
  size_t pos = 0;
  auto nextLine = [&](std::string_view& line) {
    // After a last line without a newline, pos is one past the size, hence >=. A final newline
    // does not produce an extra empty line.
    if (pos >= text.size()) return false;
    size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    line = text.substr(pos, nl - pos);
    pos = nl + 1;
    ++lineNo;
    return true;
  };
  // "name value" with exactly one space.
  auto field = [&](std::string_view name, std::string_view& value) {
    std::string_view line;
    // The length test guarantees a value of at least one character and keeps line[name.size()] in
    // range. A line that does not match is consumed all the same, which is fine for fields that
    // must be there.
    if (!nextLine(line) || line.size() <= name.size() + 1 || line.substr(0, name.size()) != name ||
        line[name.size()] != ' ')
      return false;
    value = line.substr(name.size() + 1);
    return true;
  };

  std::string_view line, value;
  if (!nextLine(line) || line != kHeader) return fail("not a replay file");
  InputScript s;
  std::string why;
  if (!field("seed", value)) return fail("a seed line was expected");
  // The RunSettings parsers return the reason for a refusal, and an empty string for success.
  if (!(why = RunSettings::ParseSeed(value, s.seed)).empty()) return fail(why);
  uint32_t bits = 0;
  if (!field("mode", value) || !ParseBits(value, bits)) return fail("a mode line with 8 hex digits was expected");
  s.mode = BitsFloat(bits);
  if (!(why = RunSettings::CheckMode(s.mode)).empty()) return fail(why);
  if (!field("dt", value) || !ParseBits(value, bits)) return fail("a dt line with 8 hex digits was expected");
  s.frameSeconds = BitsFloat(bits);
  // One rate decides every run: a recording at another never played this game's rules.
  if (bits != FloatBits(Clock::kTickSeconds)) {
    char why[128];
    std::snprintf(why, sizeof why, "the dt line wants %08" PRIx32 " (the game's tick of 1/60 s), not %08" PRIx32,
                  FloatBits(Clock::kTickSeconds), bits);
    return fail(why);
  }
  int declared = 0;
  if (!field("frames", value)) return fail("a frames line was expected");
  if (!(why = RunSettings::ParseFrames(value, declared)).empty()) return fail(why);

  const uint64_t total = static_cast<uint64_t>(declared);
  // The optional ad-service line comes first after the header: "ads on|off|fail|results LETTERS".
  bool haveLine = nextLine(line);
  // `line` is read one ahead: when it is not an ads line it stays there, to be tried as the start
  // line and then as a run.
  if (haveLine && line.substr(0, 4) == "ads ") {
    if (!ValidAds(line.substr(4)))
      return fail("the ads line wants on, off, fail, or results and 1 to " + std::to_string(kMaxAdResults) +
                  " of the letters f, s, x");
    s.ads = std::string(line.substr(4));
    haveLine = nextLine(line);
  }
  // The optional start: "start RUNSEED FRAMES UNSCALED FRAMETIME FIXEDTIME TIMESCALE", then "value NAME N".
  if (haveLine && line.substr(0, 6) == "start ") {
    std::string_view p[6];
    RunStart st;
    uint32_t scaleBits = 0;
    // Split is tested first, so all six parts are filled before they are parsed. ParseSeed also
    // reads the frame count, another unsigned 64-bit number.
    if (Split(line.substr(6), p, 6) != 6 || !RunSettings::ParseSeed(p[0], st.runSeed).empty() ||
        !RunSettings::ParseSeed(p[1], st.frameCount).empty() || !ParseDoubleBits(p[2], st.unscaledTime) ||
        !ParseDoubleBits(p[3], st.frameTime) || !ParseDoubleBits(p[4], st.fixedTime) || !ParseBits(p[5], scaleBits))
      return fail("a start line has a run seed, a frame count, three times of 16 hex digits and a time scale of 8");
    st.timeScale = BitsFloat(scaleBits);
    if (!(why = CheckStart(st)).empty()) return fail(why);
    // The loop stops at the first line that is not a value and leaves it for the runs below. A
    // value line without a start line before it ends up there too, and is refused as a run.
    while ((haveLine = nextLine(line)) && line.substr(0, 6) == "value ") {
      std::string_view v[2];
      int64_t number = 0;
      if (Split(line.substr(6), v, 2) != 2 || !ValidName(v[0]) || !ParseSigned(v[1], number))
        return fail("a value line has a name of 1 to 32 letters, digits or _ and a whole number");
      // Set would quietly replace the earlier value, so a repeat has to be caught before it.
      for (const RunStart::Value& seen : st.values)
        if (seen.name == v[0]) return fail("the value " + std::string(v[0]) + " is given twice");
      // The name has already passed ValidName and is new, so a refusal here means the list is
      // full.
      if (!st.Set(v[0], number)) return fail("a start holds at most " + std::to_string(RunStart::kMaxValues) + " values");
    }
    s.start = std::move(st);
  }
  for (; haveLine; haveLine = nextLine(line)) {
    if (line == "end") {
      // "end" with or without one newline is accepted; even an empty line after that is refused.
      if (pos < text.size()) return fail("more after the end line");
      // No run may exceed the frames left, so a mismatch here means too few frames.
      if (s.frameCount_ != total)
        return fail("the runs hold " + std::to_string(s.frameCount_) + " frames, the header says " +
                    std::to_string(total));
      out = std::move(s);
      return true;
    }
    // "count down held up keys", and "x y" where the pointer is away from the origin; single spaces.
    constexpr const char* kShape = "a frame line has five numbers (count down held up keys), or seven with the pointer";
    std::string_view parts[7];
    size_t n = 0, start = 0;
    for (size_t i = 0; i <= line.size(); ++i) {
      if (i == line.size() || line[i] == ' ') {
        if (n == 7) return fail(kShape);
        parts[n++] = line.substr(start, i - start);
        start = i + 1;
      }
    }
    uint64_t count = 0, down = 0, held = 0, up = 0, keys = 0;
    // Cannot go below zero, since a run is added after its count was held to this. With 100
    // declared and 60 read, 40 are left and a count of 41 is refused.
    const uint64_t left = total - s.frameCount_;
    if (n != 5 && n != 7) return fail(kShape);
    if (!ParseSmall(parts[0], total, count) || count == 0 || count > left)
      return fail("the run's count wants a whole number from 1 to " + std::to_string(left) +
                  " (the frames left of the header's count)");
    if (!ParseSmall(parts[1], 1, down) || !ParseSmall(parts[2], 1, held) || !ParseSmall(parts[3], 1, up))
      return fail("down, held and up want 0 or 1");
    if (!ParseSmall(parts[4], 255, keys)) return fail("keys want a whole number from 0 to 255");
    InputFrame f;
    f.down = down;
    f.held = held;
    f.up = up;
    f.keys = static_cast<uint8_t>(keys);
    if (n == 7) {
      uint32_t xb = 0, yb = 0;
      if (!ParseBits(parts[5], xb) || !ParseBits(parts[6], yb)) return fail("the pointer wants 8 hex digits for x and y");
      f.pointer = {BitsFloat(xb), BitsFloat(yb)};
      // A pointer at the origin belongs in the five-number form, so the longer form is refused for
      // it.
      if (!std::isfinite(f.pointer.x) || !std::isfinite(f.pointer.y) || AtOrigin(f.pointer))
        return fail("the pointer wants a finite place away from the origin");
    }
    // Equal neighbours stay separate runs, not merged as Append would; a Cursor plays the same
    // frames either way. The cast loses nothing, because the total came from an int.
    s.runs_.push_back(InputRun{static_cast<uint32_t>(count), f});
    s.frameCount_ += count;
  }
  return fail("the end line is missing");
}

bool InputScript::Save(const std::string& path, std::string* error) const {
  const std::string text = Serialize();
  // Load reads with this same limit, so a recording that could not be loaded again is refused
  // before it replaces an existing file.
  if (text.size() > kMaxFileBytes) {
    if (error)
      *error = "cannot write " + path + ": the recording is larger than the limit of " +
               std::to_string(kMaxFileBytes) + " bytes a replay may have";
    return false;
  }
  return FileIO::WriteAtomic(path, text, error);
}

bool InputScript::Load(const std::string& path, InputScript& out, std::string& error) {
  FileRead file = FileIO::Read(path, kMaxFileBytes);
  if (!file.ok()) {
    error = file.error;
    return false;
  }
  std::string why;
  if (!Parse(std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()), out, why)) {
    // Parse does not know the path, so it is added here; the read error above already names it.
    error = path + ": " + why;
    return false;
  }
  return true;
}

}  // namespace hm
