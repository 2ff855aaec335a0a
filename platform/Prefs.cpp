#include "platform/Prefs.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/FileIO.h"
#include "platform/FloatBits.h"
#include "platform/Log.h"
#include "platform/SealedText.h"

namespace hm {
namespace {

// File layout, one entry per line, closed by a checksum of everything before the last line:
//   hollowmere-prefs 1
//   i best1 12
//   f mode 3f800000        (floats as IEEE-754 bits, so they come back exactly)
//   end 2 9ae0daaf         (entry count, CRC-32: SealedText)
constexpr const char* kHeader = "hollowmere-prefs 1";

// Keys are written as they are, so they must not break the line format.
bool ValidKey(std::string_view key) {
  // The 256 limit keeps the longest line within Encode's 320-byte buffer and the key within
  // Decode's 259-character field.
  if (key.empty() || key.size() > 256) return false;
  // Decode splits a line at white space, so a space or newline inside a key would shift its
  // fields.
  for (unsigned char ch : key)
    if (ch <= ' ' || ch == 0x7f) return false;
  return true;
}

Prefs g_memory;
Prefs* g_current = nullptr;

}  // namespace

Prefs::Prefs(std::string path) : path_(std::move(path)) { Load(); }

Prefs& Prefs::Current() { return g_current ? *g_current : g_memory; }

void Prefs::Install(Prefs* prefs) {
  // The store is borrowed, not owned: it must stay alive until another is installed.
  g_current = prefs;
  if (!prefs) g_memory = Prefs();
}

bool Prefs::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

int Prefs::GetInt(std::string_view key) const {
  auto it = values_.find(key);
  return it != values_.end() && !it->second.isFloat ? it->second.i : 0;
}

float Prefs::GetFloat(std::string_view key) const {
  auto it = values_.find(key);
  return it != values_.end() && it->second.isFloat ? it->second.f : 0.0f;
}

void Prefs::SetInt(std::string_view key, int value) {
  if (!ValidKey(key)) {
    Log::Write("Prefs: refused key '" + std::string(key) + "'");
    return;
  }
  Value& v = values_[std::string(key)];
  // Replaces the whole entry, so a key last stored as a float becomes an int and GetFloat then
  // gives 0 for it.
  v = Value{false, value, 0};
  Save();
}

void Prefs::SetFloat(std::string_view key, float value) {
  if (!ValidKey(key)) {
    Log::Write("Prefs: refused key '" + std::string(key) + "'");
    return;
  }
  Value& v = values_[std::string(key)];
  v = Value{true, 0, value};
  Save();
}

std::string Prefs::Encode(const Entries& values) {
  std::string body = std::string(kHeader) + "\n";
  char line[320];
  for (const auto& [key, v] : values) {
    if (v.isFloat)
      std::snprintf(line, sizeof line, "f %s %08" PRIx32 "\n", key.c_str(), FloatBits(v.f));
    else
      std::snprintf(line, sizeof line, "i %s %d\n", key.c_str(), v.i);
    body += line;
  }
  return SealedText::Seal(std::move(body), values.size());
}

bool Prefs::Decode(std::string_view text, Entries& out) {
  size_t count = 0;
  const std::optional<std::string_view> body = SealedText::Open(text, count);
  if (!body) return false;  // cut, changed, or never closed
  Entries parsed;
  size_t pos = 0;
  bool sawHeader = false;
  while (pos < body->size()) {
    const size_t nl = body->find('\n', pos);
    const std::string_view line = body->substr(pos, nl - pos);
    pos = nl + 1;
    if (!sawHeader) {
      if (line != kHeader) return false;
      sawHeader = true;
      continue;
    }
    char kind[8], key[260];
    std::string l(line);
    char valueText[32];
    if (line.size() > 300 || std::sscanf(l.c_str(), "%7s %259s %31s", kind, key, valueText) != 3) return false;
    Value v;
    char* end = nullptr;
    if (std::strcmp(kind, "i") == 0) {
      long n = std::strtol(valueText, &end, 10);
      if (*end || n < INT32_MIN || n > INT32_MAX) return false;
      v.i = static_cast<int>(n);
    } else if (std::strcmp(kind, "f") == 0) {
      unsigned long bits = std::strtoul(valueText, &end, 16);
      if (*end || bits > 0xFFFFFFFFul) return false;
      v.isFloat = true;
      v.f = BitsFloat(static_cast<uint32_t>(bits));
    } else {
      return false;
    }
    parsed[key] = v;
  }
  if (!sawHeader || count != parsed.size()) return false;
  out = std::move(parsed);
  return true;
}

void Prefs::Load() {
  values_.clear();
  const std::string folder = FileIO::Parent(path_);
  FileIO::MakeDirs(folder);
  file_ = SaveFile(path_, kMaxFileBytes, "Prefs");
  std::string error;
  switch (lock_.Acquire(folder, &error)) {
    case FolderLock::Result::Held: {
      // Ours alone now: what a killed save left behind can go.
      const int removed = FileIO::RemoveTemporaries(folder);
      if (removed > 0)
        Log::Write("Prefs: removed " + std::to_string(removed) + " temporary file" + (removed == 1 ? "" : "s") +
                   " an interrupted save left in " + (folder.empty() ? std::string(".") : folder));
      break;
    }
    case FolderLock::Result::InUse:
      readOnly_ = true;
      file_.Keep();  // another store in this process may hold it: this one never writes
      Log::Write("Prefs: " + (folder.empty() ? std::string(".") : folder) +
                 " is in use by another instance of the game; changes are kept in memory");
      break;
    case FolderLock::Result::Failed:
      // Nobody can claim it, and writes there will fail and say so themselves.
      Log::Write("Prefs: " + error);
      break;
  }
  if (readOnly_) {
    // The folder's holder deals with a damaged file; this store only reads.
    FileRead file = FileIO::Read(path_, kMaxFileBytes);
    std::string_view text(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
    if (file.ok() && !Decode(text, values_)) values_.clear();
    return;
  }
  FileRead file = file_.Load();  // an unreadable file is said there, and never saved over
  if (file.status == FileRead::Status::Missing || file.status == FileRead::Status::Unreadable) return;
  std::string_view text(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
  if (file.ok() && Decode(text, values_)) return;
  values_.clear();
  if (file.ok()) file_.Refuse("damaged");  // too large: already kept aside by the load; defaults either way
}

void Prefs::Save() {
  if (!writable()) return;
  FileIO::MakeDirs(FileIO::Parent(path_));
  file_.Save(Encode(values_));
}

bool Prefs::writable() const { return !path_.empty() && !readOnly_ && file_.writable(); }

}  // namespace hm
