// The shop list as JSON, for the hollowmere-shop tool and the tests:
//   {"count":3,"capacity":4,"version":3,"slotsPastCountNull":true,
//    "boxes":[{"unlocked":true,"painted":true,"selected":true,
//              "colorHex":["3f800000",...],"colorDec":["1",...]}, ...]}
// colorHex holds each float's IEEE-754 bit pattern as 8 hex digits and is what the reader uses;
// colorDec is the same value in decimal, for people, and is ignored on input.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shop/ShopFile.h"

namespace hm {

/// A parsed JSON value (numbers kept as their literal text, so 32-bit integers read back exactly).
struct Json {
  enum Type { Null, Bool, Number, String, Array, Object } type = Null;
  bool boolean = false;
  std::string text;  ///< a number's literal text, or a string's decoded value
  std::vector<Json> items;
  std::vector<std::pair<std::string, Json>> members;

  /// The member named `key` of an object, or null.
  const Json* Get(std::string_view key) const;
};

/// Parses one JSON document strictly (RFC 8259, nesting at most 16 deep). False and a reason on error.
bool ParseJson(std::string_view text, Json& out, std::string& error);

/// One JSON object in the shape above, without a trailing newline.
std::string ShopListToJson(const ShopList& list);

/// Parses `text` strictly: well-formed JSON, exactly one object of the shape above, no unknown keys, count
/// (when present) equal to the number of boxes, capacity at least the count. On failure returns false and
/// says why in `error`.
bool ShopListFromJson(std::string_view text, ShopList& list, std::string& error);
bool ShopListFromJson(const Json& value, ShopList& list, std::string& error);

}  // namespace hm
