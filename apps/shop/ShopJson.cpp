#include "apps/shop/ShopJson.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace hm {
namespace {

// ---- A small strict JSON reader (RFC 8259), enough for this one shape ----

class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}

  bool Document(Json& out) {
    if (!ValueAt(out, 0)) return false;
    Space();
    if (i_ != s_.size()) return Fail("text after the JSON value");
    return true;
  }
  const std::string& error() const { return error_; }

 private:
  // Our files nest three deep; anything much deeper is not one of them.
  static constexpr int kMaxDepth = 16;

  bool Fail(const std::string& why) {
    if (error_.empty()) error_ = "JSON at offset " + std::to_string(i_) + ": " + why;
    return false;
  }
  void Space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }
  bool Literal(std::string_view word) {
    if (s_.substr(i_, word.size()) != word) return Fail("unexpected character");
    i_ += word.size();
    return true;
  }
  bool ValueAt(Json& v, int depth) {
    if (depth > kMaxDepth) return Fail("nested too deep");
    Space();
    if (i_ >= s_.size()) return Fail("unexpected end");
    const char c = s_[i_];
    if (c == '{') return ObjectAt(v, depth);
    if (c == '[') return ArrayAt(v, depth);
    if (c == '"') {
      v.type = Json::String;
      return StringAt(v.text);
    }
    if (c == 't' || c == 'f') {
      v.type = Json::Bool;
      v.boolean = c == 't';
      return Literal(v.boolean ? "true" : "false");
    }
    if (c == 'n') return Literal("null");
    if (c == '-' || (c >= '0' && c <= '9')) return NumberAt(v);
    return Fail("unexpected character");
  }
  bool ObjectAt(Json& v, int depth) {
    v.type = Json::Object;
    ++i_;
    Space();
    if (i_ < s_.size() && s_[i_] == '}') return ++i_, true;
    for (;;) {
      Space();
      std::string key;
      if (i_ >= s_.size() || s_[i_] != '"') return Fail("expected a key");
      if (!StringAt(key)) return false;
      if (v.Get(key)) return Fail("key \"" + key + "\" appears twice");
      Space();
      if (i_ >= s_.size() || s_[i_] != ':') return Fail("expected ':'");
      ++i_;
      v.members.emplace_back(std::move(key), Json{});
      if (!ValueAt(v.members.back().second, depth + 1)) return false;
      Space();
      if (i_ < s_.size() && s_[i_] == ',') {
        ++i_;
        continue;
      }
      if (i_ < s_.size() && s_[i_] == '}') return ++i_, true;
      return Fail("expected ',' or '}'");
    }
  }
  bool ArrayAt(Json& v, int depth) {
    v.type = Json::Array;
    ++i_;
    Space();
    if (i_ < s_.size() && s_[i_] == ']') return ++i_, true;
    for (;;) {
      v.items.emplace_back();
      if (!ValueAt(v.items.back(), depth + 1)) return false;
      Space();
      if (i_ < s_.size() && s_[i_] == ',') {
        ++i_;
        continue;
      }
      if (i_ < s_.size() && s_[i_] == ']') return ++i_, true;
      return Fail("expected ',' or ']'");
    }
  }
  bool StringAt(std::string& out) {
    ++i_;  // opening quote
    while (i_ < s_.size()) {
      const unsigned char c = static_cast<unsigned char>(s_[i_++]);
      if (c == '"') return true;
      if (c < 0x20) return Fail("control character in a string");
      if (c != '\\') {
        out += char(c);
        continue;
      }
      if (i_ >= s_.size()) break;
      const char e = s_[i_++];
      switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          // Only the shape's plain ASCII matters here; other escapes are kept as UTF-8 of the code unit.
          if (s_.size() - i_ < 4) return Fail("short \\u escape");
          unsigned cp = 0;
          auto r = std::from_chars(s_.data() + i_, s_.data() + i_ + 4, cp, 16);
          if (r.ptr != s_.data() + i_ + 4) return Fail("bad \\u escape");
          i_ += 4;
          if (cp < 0x80) {
            out += char(cp);
          } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
          } else {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
          }
          break;
        }
        default: return Fail("bad escape");
      }
    }
    return Fail("unterminated string");
  }
  bool NumberAt(Json& v) {
    const size_t start = i_;
    auto digits = [&] {
      size_t d = i_;
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
      return i_ - d;
    };
    if (s_[i_] == '-') ++i_;
    if (i_ < s_.size() && s_[i_] == '0') {
      ++i_;
    } else if (digits() == 0) {
      return Fail("bad number");
    }
    if (i_ < s_.size() && s_[i_] == '.') {
      ++i_;
      if (digits() == 0) return Fail("bad number");
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (digits() == 0) return Fail("bad number");
    }
    v.type = Json::Number;
    v.text = std::string(s_.substr(start, i_ - start));
    return true;
  }

  std::string_view s_;
  size_t i_ = 0;
  std::string error_;
};

// ---- The shop shape ----

bool Int32Of(const Json& v, const char* key, int32_t& out, std::string& error) {
  if (v.type == Json::Number) {
    const char* b = v.text.data();
    const char* e = b + v.text.size();
    auto r = std::from_chars(b, e, out);
    if (r.ec == std::errc() && r.ptr == e) return true;
  }
  error = std::string("\"") + key + "\" must be a 32-bit integer";
  return false;
}

bool BoolOf(const Json* v, const char* key, bool& out, std::string& error) {
  if (!v || v->type != Json::Bool) {
    error = std::string("\"") + key + "\" must be true or false";
    return false;
  }
  out = v->boolean;
  return true;
}

bool OnlyKeys(const Json& v, std::initializer_list<std::string_view> allowed, std::string& error) {
  for (const auto& m : v.members) {
    bool ok = false;
    for (auto a : allowed) ok = ok || m.first == a;
    if (!ok) {
      error = "unknown key \"" + m.first + "\"";
      return false;
    }
  }
  return true;
}

bool BoxOf(const Json& v, Box& box, std::string& error) {
  if (v.type != Json::Object) return error = "a box must be an object", false;
  if (!OnlyKeys(v, {"unlocked", "painted", "selected", "colorHex", "colorDec"}, error)) return false;
  if (!BoolOf(v.Get("unlocked"), "unlocked", box.unlocked, error) ||
      !BoolOf(v.Get("painted"), "painted", box.painted, error) ||
      !BoolOf(v.Get("selected"), "selected", box.selected, error))
    return false;
  const Json* hex = v.Get("colorHex");
  if (!hex || hex->type != Json::Array || hex->items.size() != 4)
    return error = "\"colorHex\" must be an array of 4 strings", false;
  for (size_t k = 0; k < 4; ++k) {
    const Json& h = hex->items[k];
    uint32_t bits = 0;
    const char* b = h.text.data();
    auto r = std::from_chars(b, b + h.text.size(), bits, 16);
    if (h.type != Json::String || h.text.size() != 8 || r.ec != std::errc() || r.ptr != b + 8)
      return error = "\"colorHex\" entries must be 8 hex digits", false;
    std::memcpy(&box.colorValue[k], &bits, 4);
  }
  return true;
}

}  // namespace

const Json* Json::Get(std::string_view key) const {
  for (const auto& m : members)
    if (m.first == key) return &m.second;
  return nullptr;
}

bool ParseJson(std::string_view text, Json& out, std::string& error) {
  Parser parser(text);
  out = Json{};
  if (parser.Document(out)) return true;
  error = parser.error();
  return false;
}

std::string ShopListToJson(const ShopList& list) {
  std::string s = "{\"count\":" + std::to_string(list.boxes.size()) + ",\"capacity\":" + std::to_string(list.capacity) +
                  ",\"version\":" + std::to_string(list.version) + ",\"slotsPastCountNull\":true,\"boxes\":[";
  const char* sep = "";
  for (const Box& b : list.boxes) {
    s += sep;
    sep = ",";
    s += std::string("{\"unlocked\":") + (b.unlocked ? "true" : "false") + ",\"painted\":" + (b.painted ? "true" : "false") +
         ",\"selected\":" + (b.selected ? "true" : "false") + ",\"colorHex\":[";
    std::string dec;
    for (size_t k = 0; k < 4; ++k) {
      uint32_t bits;
      std::memcpy(&bits, &b.colorValue[k], 4);
      char hex[9];
      std::snprintf(hex, sizeof hex, "%08x", bits);
      char num[32];
      auto r = std::to_chars(num, num + sizeof num, b.colorValue[k]);  // shortest form that reads back
      s += std::string(k ? "," : "") + "\"" + hex + "\"";
      dec += std::string(k ? "," : "") + "\"" + std::string(num, r.ptr) + "\"";
    }
    s += "],\"colorDec\":[" + dec + "]}";
  }
  return s + "]}";
}

bool ShopListFromJson(std::string_view text, ShopList& list, std::string& error) {
  Json root;
  return ParseJson(text, root, error) && ShopListFromJson(root, list, error);
}

bool ShopListFromJson(const Json& root, ShopList& list, std::string& error) {
  if (root.type != Json::Object) return error = "the JSON must be one object", false;
  if (!OnlyKeys(root, {"count", "capacity", "version", "slotsPastCountNull", "boxes"}, error)) return false;
  ShopList out;
  const Json* boxes = root.Get("boxes");
  if (!boxes || boxes->type != Json::Array) return error = "\"boxes\" must be an array", false;
  for (const Json& b : boxes->items) {
    out.boxes.emplace_back();
    if (!BoxOf(b, out.boxes.back(), error)) return error = "box " + std::to_string(out.boxes.size() - 1) + ": " + error, false;
  }
  const Json* capacity = root.Get("capacity");
  const Json* version = root.Get("version");
  if (!capacity) return error = "\"capacity\" is missing", false;
  if (!version) return error = "\"version\" is missing", false;
  if (!Int32Of(*capacity, "capacity", out.capacity, error) || !Int32Of(*version, "version", out.version, error)) return false;
  if (const Json* count = root.Get("count")) {
    int32_t n;
    if (!Int32Of(*count, "count", n, error)) return false;
    if (n < 0 || size_t(n) != out.boxes.size()) return error = "\"count\" differs from the number of boxes", false;
  }
  if (const Json* past = root.Get("slotsPastCountNull"); past && (past->type != Json::Bool || !past->boolean))
    return error = "\"slotsPastCountNull\" can only be true", false;
  if (out.capacity < int32_t(out.boxes.size()) || out.capacity > ShopFile::kMaxCapacity)
    return error = "\"capacity\" must be at least the count and at most " + std::to_string(ShopFile::kMaxCapacity), false;
  list = std::move(out);
  return true;
}

}  // namespace hm
