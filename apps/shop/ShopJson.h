// The shop list as JSON, for the hollowmere-shop tool and the tests:
//   {"count":3,"capacity":4,"version":3,"slotsPastCountNull":true,
//    "boxes":[{"unlocked":true,"painted":true,"selected":true,
//              "colorHex":["3f800000",...],"colorDec":["1",...]}, ...]}
// colorHex holds each float's IEEE-754 bit pattern as 8 hex digits and is what the reader uses;
// colorDec is the same value in decimal, for people, and is ignored on input.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "shop/ShopFile.h"

namespace hm {

/// Parses one JSON document strictly (RFC 8259, a key at most once per object, nesting at most 16 deep).
/// False and a reason on error; never throws.
bool ParseJson(std::string_view text, nlohmann::json& out, std::string& error);

/// One JSON object in the shape above, without a trailing newline.
std::string ShopListToJson(const ShopList& list);

/// Parses `text` strictly: well-formed JSON, exactly one object of the shape above, no unknown keys, count
/// (when present) equal to the number of boxes, capacity at least the count. On failure returns false and
/// says why in `error`. The second form takes an already parsed value (its own name, so that a string
/// is never taken for a JSON string value).
bool ShopListFromJson(std::string_view text, ShopList& list, std::string& error);
bool ShopListFromJsonValue(const nlohmann::json& value, ShopList& list, std::string& error);

}  // namespace hm
