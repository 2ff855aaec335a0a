/*
 * Checks the shop list's JSON form in both directions: a list with awkward colour bits is printed
 * and read back unchanged, and faulty texts are refused with a reason. The last test goes to
 * ParseJson directly, for the rules on repeated keys and nesting depth.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>

#include "apps/shop/ShopJson.h"

namespace hm {
namespace {

TEST(ShopJson, WhatItPrintsReadsBackBitForBit) {
  ShopList list;
  Box odd;
  odd.selected = true;
  // As floats these are a NaN with a payload, negative zero, the smallest value above zero and
  // negative infinity. JSON numbers cannot carry NaN or infinity, hence the hex strings.
  const uint32_t bits[] = {0x7fc00001, 0x80000000, 0x00000001, 0xff800000};
  // Copies raw bytes, 16 in all, so colorValue must hold four 32-bit values.
  std::memcpy(odd.colorValue.data(), bits, sizeof bits);
  list.Add(Box{});
  list.Add(odd);
  list.capacity = 9;
  list.version = -2;
  const std::string json = ShopListToJson(list);
  EXPECT_NE(json.find("\"colorHex\":[\"7fc00001\",\"80000000\",\"00000001\",\"ff800000\"]"), std::string::npos) << json;
  ShopList back;
  std::string error;
  ASSERT_TRUE(ShopListFromJson(json, back, error)) << error;
  EXPECT_EQ(back.capacity, 9);
  EXPECT_EQ(back.version, -2);
  ASSERT_EQ(back.boxes.size(), 2u);
  // Compared by bits: with == the NaN would differ from itself and negative zero would equal zero.
  EXPECT_TRUE(SameBits(back.boxes[1], odd));
}

TEST(ShopJson, MalformedOrMisshapenInputIsAnErrorWithAReason) {
  const std::string box = R"({"unlocked":true,"painted":false,"selected":true,"colorHex":["3f800000","0","0","0"]})";
  const std::string good = R"({"capacity":4,"version":1,"boxes":[{"unlocked":true,"painted":false,"selected":true,)"
                           R"("colorHex":["3f800000","00000000","00000000","3f800000"]}]})";
  ShopList list;
  std::string error;
  // The good text must pass first, since the rows that cut it short or add to it prove something
  // only if the change is what spoils it.
  ASSERT_TRUE(ShopListFromJson(good, list, error)) << error;
  // 4294967296 is 2^32, which would turn into 0 if cut to 32 bits. The 100000 open brackets would
  // exhaust the stack of a reader that recursed without a limit.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"cut short", good.substr(0, good.size() - 3)},
      {"text after the object", good + "x"},
      {"trailing comma", R"({"capacity":4,"version":1,"boxes":[],})"},
      {"duplicate key", R"({"capacity":4,"capacity":4,"version":1,"boxes":[]})"},
      {"unknown key", R"({"capacity":4,"version":1,"boxes":[],"extra":1})"},
      {"missing capacity", R"({"version":1,"boxes":[]})"},
      {"capacity below the count", R"({"capacity":0,"version":1,"boxes":[)" + box + "]}"},
      {"count differs", R"({"count":2,"capacity":4,"version":1,"boxes":[]})"},
      {"version beyond 32 bits", R"({"capacity":4,"version":4294967296,"boxes":[]})"},
      {"fractional capacity", R"({"capacity":4.5,"version":1,"boxes":[]})"},
      {"leading zero", R"({"capacity":04,"version":1,"boxes":[]})"},
      {"short hex", R"({"capacity":4,"version":1,"boxes":[)" + box + "]}"},
      {"flag as a number", R"({"capacity":4,"version":1,"boxes":[{"unlocked":1}]})"},
      {"unterminated string", R"({"capacity)"},
      {"deep nesting", std::string(100000, '[')},
      {"not an object", "[1,2]"},
  };
  for (const auto& c : cases) {
    // Cleared so that a reason left by the row before cannot pass for this one's.
    error.clear();
    EXPECT_FALSE(ShopListFromJson(c.text, list, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(ShopJson, EachObjectNamesAKeyOnceAndNestingIsBounded) {
  const auto nested = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
  // A number inside 17 arrays is refused just as an 18th array is, so a plain value counts as a
  // level too. Keys are tracked for each object apart, and the outer object's must be remembered
  // while a nested one opens and closes.
  const struct {
    const char* what;
    std::string text;
    bool ok;
  } cases[] = {
      {"17 arrays deep", nested(17), true},
      {"18 arrays deep", nested(18), false},
      {"a number 17 arrays deep", std::string(17, '[') + "1" + std::string(17, ']'), false},
      {"one key in sibling objects", R"([{"a":1},{"a":2}])", true},
      {"one key in an object and in its parent", R"({"b":{"b":1},"a":2})", true},
      {"a key twice in a nested object", R"([{"a":{"b":1,"b":2}}])", false},
      {"a key twice after a nested object closes", R"({"a":{"b":1},"a":2})", false},
  };
  for (const auto& c : cases) {
    nlohmann::json value;
    std::string error;
    EXPECT_EQ(ParseJson(c.text, value, error), c.ok) << c.what << ": " << error;
    EXPECT_EQ(error.empty(), c.ok) << c.what;
  }
}

}  // namespace
}  // namespace hm
