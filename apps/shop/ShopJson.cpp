/*
 * Converts a shop list to JSON and back, strictly enough that a mistyped file is refused with a
 * message instead of being half read. Text goes through ParseJson, which also rejects repeated
 * keys and deep nesting, and the resulting value through ShopListFromJsonValue, which checks each
 * key, type and range. Colours travel as the hex of their four bytes, so each bit survives the
 * round trip. Failures return false with error set, and the caller's output is assigned only on
 * success.
 */
#include "apps/shop/ShopJson.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>
#include <vector>

namespace hm {
namespace {

using nlohmann::json;

// Our files nest three deep; anything much deeper is not one of them.
constexpr int kMaxDepth = 16;

bool Int32Of(const json& v, const char* key, int32_t& out, std::string& error) {
  // The library reads every non-negative integer as unsigned and anything with a fraction or an exponent
  // (or beyond 64 bits) as a float, which is refused here.
  if (v.is_number_unsigned()) {
    // The unsigned case has to come first, because is_number_integer is true for unsigned values
    // too. Read as signed, 18446744073709551615 would become -1 and pass. Here 2147483647 is
    // accepted and 2147483648 refused.
    const uint64_t u = v.get<uint64_t>();
    if (u <= uint64_t(INT32_MAX)) return out = int32_t(u), true;
  } else if (v.is_number_integer()) {
    const int64_t s = v.get<int64_t>();
    if (s >= INT32_MIN && s <= INT32_MAX) return out = int32_t(s), true;
  }
  error = std::string("\"") + key + "\" must be a 32-bit integer";
  return false;
}

// Takes the enclosing object and looks the key up itself, unlike Int32Of, which is given the
// value. A missing key and a wrong type get the same message.
bool BoolOf(const json& v, const char* key, bool& out, std::string& error) {
  const auto it = v.find(key);
  if (it == v.end() || !it->is_boolean()) {
    error = std::string("\"") + key + "\" must be true or false";
    return false;
  }
  out = it->get<bool>();
  return true;
}

bool OnlyKeys(const json& v, std::initializer_list<std::string_view> allowed, std::string& error) {
  for (const auto& m : v.items()) {
    bool ok = false;
    for (auto a : allowed) ok = ok || m.key() == a;
    if (!ok) {
      error = "unknown key \"" + m.key() + "\"";
      return false;
    }
  }
  return true;
}

bool BoxOf(const json& v, Box& box, std::string& error) {
  if (!v.is_object()) return error = "a box must be an object", false;
  // colorDec is allowed but never read: it is there for people, and colorHex alone decides the
  // colour. Editing only the decimal numbers in a file changes nothing.
  if (!OnlyKeys(v, {"unlocked", "painted", "selected", "colorHex", "colorDec"}, error)) return false;
  if (!BoolOf(v, "unlocked", box.unlocked, error) || !BoolOf(v, "painted", box.painted, error) ||
      !BoolOf(v, "selected", box.selected, error))
    return false;
  const auto hex = v.find("colorHex");
  if (hex == v.end() || !hex->is_array() || hex->size() != 4)
    return error = "\"colorHex\" must be an array of 4 strings", false;
  for (size_t k = 0; k < 4; ++k) {
    // Null when the entry is not a string, which the next check relies on. The length is tested
    // before parsing, because from_chars is told to read exactly eight characters.
    const std::string* text = (*hex)[k].get_ptr<const std::string*>();
    uint32_t bits = 0;
    if (!text || text->size() != 8) return error = "\"colorHex\" entries must be 8 hex digits", false;
    const char* b = text->data();
    auto r = std::from_chars(b, b + 8, bits, 16);
    // from_chars stops quietly at the first character that is not a digit, so "3f80zz00" parses
    // without an error code; the end pointer is what shows that only four were used.
    if (r.ec != std::errc() || r.ptr != b + 8) return error = "\"colorHex\" entries must be 8 hex digits", false;
    // Copies the bit pattern, not the number: 3f800000 becomes the float 1.0.
    std::memcpy(&box.colorValue[k], &bits, 4);
  }
  return true;
}

}  // namespace

bool ParseJson(std::string_view text, json& out, std::string& error) {
  // The library keeps the last of two equal keys without a word; a file naming a key twice is refused.
  // The callback never discards a value, so every object it sees opened is also seen closed.
  std::vector<std::set<std::string>> keys;
  // Holds the first complaint only. Parsing goes on to the end, so a syntax error further down is
  // reported in its place.
  std::string why;
  auto check = [&](int depth, json::parse_event_t event, json& parsed) {
    if (depth > kMaxDepth && why.empty()) why = "nested too deep";
    switch (event) {
      // One set of names for each open object, the innermost last, so two boxes may both have
      // "painted" while one box may not have it twice.
      case json::parse_event_t::object_start: keys.emplace_back(); break;
      case json::parse_event_t::object_end: keys.pop_back(); break;
      case json::parse_event_t::key: {
        const std::string& key = parsed.get_ref<const std::string&>();
        if (!keys.back().insert(key).second && why.empty()) why = "key \"" + key + "\" appears twice";
        break;
      }
      default: break;
    }
    return true;
  };
  try {
    json parsed = json::parse(text.begin(), text.end(), check);
    if (!why.empty()) return error = "JSON: " + why, false;
    out = std::move(parsed);
    return true;
  } catch (const json::exception& e) {
    error = e.what();
    return false;
  }
}

std::string ShopListToJson(const ShopList& list) {
  // Keys in the order people read them; the library would sort them otherwise.
  using ordered = nlohmann::ordered_json;
  ordered root;
  root["count"] = list.boxes.size();
  root["capacity"] = list.capacity;
  root["version"] = list.version;
  root["slotsPastCountNull"] = true;
  // ordered_json keeps its members in a vector, so adding another key to root could move them and
  // leave this reference dangling. boxes therefore has to be the last key added.
  ordered& boxes = root["boxes"] = ordered::array();
  for (const Box& b : list.boxes) {
    ordered hex = ordered::array(), dec = ordered::array();
    for (size_t k = 0; k < 4; ++k) {
      uint32_t bits;
      std::memcpy(&bits, &b.colorValue[k], 4);
      char h[9];
      // Padded to eight digits, as the reader demands that length: the bits 0xabcd give
      // "0000abcd". The ninth char is the terminator.
      std::snprintf(h, sizeof h, "%08x", bits);
      char num[32];
      auto r = std::to_chars(num, num + sizeof num, b.colorValue[k]);  // shortest form that reads back
      hex.push_back(h);
      // to_chars writes no terminator, so the string is cut at the returned end pointer.
      dec.push_back(std::string(num, r.ptr));
    }
    // The library turns a list of pairs that each begin with a string into an object, not an array
    // of arrays.
    boxes.push_back({{"unlocked", b.unlocked},
                     {"painted", b.painted},
                     {"selected", b.selected},
                     {"colorHex", std::move(hex)},
                     {"colorDec", std::move(dec)}});
  }
  return root.dump();
}

bool ShopListFromJson(std::string_view text, ShopList& list, std::string& error) {
  json root;
  return ParseJson(text, root, error) && ShopListFromJsonValue(root, list, error);
}

// Fills a local list and moves it out at the end, so a file refused at its last check leaves the
// caller's list as it was.
bool ShopListFromJsonValue(const json& root, ShopList& list, std::string& error) {
  if (!root.is_object()) return error = "the JSON must be one object", false;
  if (!OnlyKeys(root, {"count", "capacity", "version", "slotsPastCountNull", "boxes"}, error)) return false;
  ShopList out;
  const auto boxes = root.find("boxes");
  if (boxes == root.end() || !boxes->is_array()) return error = "\"boxes\" must be an array", false;
  for (const json& b : *boxes) {
    // The box is added before it is read, so its index in the message is size() - 1, counting from
    // 0.
    out.boxes.emplace_back();
    if (!BoxOf(b, out.boxes.back(), error)) return error = "box " + std::to_string(out.boxes.size() - 1) + ": " + error, false;
  }
  const auto capacity = root.find("capacity");
  const auto version = root.find("version");
  if (capacity == root.end()) return error = "\"capacity\" is missing", false;
  if (version == root.end()) return error = "\"version\" is missing", false;
  if (!Int32Of(*capacity, "capacity", out.capacity, error) || !Int32Of(*version, "version", out.version, error)) return false;
  // Optional, so a file written by hand may leave it out, but a count that is given has to match.
  if (const auto count = root.find("count"); count != root.end()) {
    int32_t n;
    if (!Int32Of(*count, "count", n, error)) return false;
    // The sign is tested first, because a negative number cast to size_t turns into a huge one.
    if (n < 0 || size_t(n) != out.boxes.size()) return error = "\"count\" differs from the number of boxes", false;
  }
  // May be left out; when present, true is the one value accepted, and it is what ShopListToJson
  // writes.
  if (const auto past = root.find("slotsPastCountNull"); past != root.end() && (!past->is_boolean() || !past->get<bool>()))
    return error = "\"slotsPastCountNull\" can only be true", false;
  // The lower bound also rules out negative capacities, since the count is at least 0. Three boxes
  // with a capacity of 2 are refused.
  if (out.capacity < int32_t(out.boxes.size()) || out.capacity > ShopFile::kMaxCapacity)
    return error = "\"capacity\" must be at least the count and at most " + std::to_string(ShopFile::kMaxCapacity), false;
  list = std::move(out);
  return true;
}

}  // namespace hm
