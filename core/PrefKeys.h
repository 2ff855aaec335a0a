// Every key the game keeps in the preference store, in one table, so the parts that write and read a
// key agree on it. Booleans are ints: true only when exactly 1.
#pragma once

#include <array>
#include <string_view>

namespace hm::PrefKeys {

inline constexpr std::string_view best1 = "best1";        ///< int: classic best score
inline constexpr std::string_view best2 = "best2";        ///< int: hardcore best score
inline constexpr std::string_view mode = "mode";          ///< float: 0 classic, 1 hardcore
inline constexpr std::string_view hardmode = "hardmode";  ///< int: 1 once hardcore is unlocked
inline constexpr std::string_view coins = "coins";        ///< int: the shop balance
inline constexpr std::string_view music = "music";        ///< int (bool): music on
inline constexpr std::string_view shadow = "shadow";      ///< int (bool): the rift was entered once
inline constexpr std::string_view day1 = "day1";          ///< int: classic best on the day's staircase
inline constexpr std::string_view day2 = "day2";          ///< int: hardcore best on the day's staircase
inline constexpr std::string_view dayof = "dayof";        ///< int: the UTC day (days since 1970) day1, day2 are of

enum class Type { Int, Float };
struct Entry {
  std::string_view key;
  Type type;
};
/// All of them; nothing else is stored as a preference.
inline constexpr std::array<Entry, 10> kAll{{{best1, Type::Int},
                                            {best2, Type::Int},
                                            {mode, Type::Float},
                                            {hardmode, Type::Int},
                                            {coins, Type::Int},
                                            {music, Type::Int},
                                            {shadow, Type::Int},
                                            {day1, Type::Int},
                                            {day2, Type::Int},
                                            {dayof, Type::Int}}};

}  // namespace hm::PrefKeys
