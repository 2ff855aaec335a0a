// The shop file's bytes: the list of boxes as a .NET Remoting Binary Format ([MS-NRBF]) object graph,
// the way a .NET BinaryFormatter writes a System.Collections.Generic.List of Box.
//
// The graph, root first: the list (members _items, _size, _version), its _items array of Box references
// (as long as the list's capacity, null past the count), each Box (unlocked, painted, selected,
// colorValue), each colour as a float[4].
//
// The reader is the one place where the game reads bytes it did not just write, so it trusts nothing:
// every length is checked against the bytes left, every id must be defined once and every reference must
// resolve to an object of the kind its slot holds (which also rules out cycles: no kind in this graph can
// lead back to itself), and anything else is refused with a reason. It accepts every record form a
// BinaryFormatter uses for this graph: null runs of any length, later boxes that reuse the first one's
// class metadata, references forward and backward, objects written inline or after their referrer, ids
// in any order, and a Box class from any library. Memory stays proportional to the file (a record that
// claims two billion slots allocates nothing), and nesting depth is fixed by the graph's shape, not by
// the input. Pure functions over bytes; no file access here (see ShopStorage).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shop/Box.h"

namespace hm {

/// The list as the file holds it: the boxes and the two counters of the .NET list around them.
struct ShopList {
  std::vector<Box> boxes;
  /// Length of the list's backing array (_items), at least boxes.size(); the slots past the count are null.
  int32_t capacity = 0;
  /// The list's modification counter (_version).
  int32_t version = 0;

  /// Appends as the .NET list's Add does: capacity 0, 4, 8, 16, ... and one more modification.
  void Add(const Box& box);
};

/// What Decode found: the list, or the reason the bytes were refused.
struct ShopDecodeResult {
  bool ok = false;
  ShopList list;
  /// The library name the file gives for Box (so a file can be rewritten byte for byte).
  std::string boxLibrary;
  /// Why the file was refused (empty when ok): one line, with the byte offset where it went wrong.
  std::string reason;
};

class ShopFile {
 public:
  ShopFile() = delete;

  /// The library our files name for Box; a .NET reader with a Box class in a library of this name reads
  /// them back.
  static constexpr std::string_view kBoxLibrary = "Hollowmere, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
  /// .NET's largest array length; a longer _items cannot come from a real list.
  static constexpr int32_t kMaxCapacity = 0x7FEFFFFF;

  static ShopDecodeResult Decode(const unsigned char* data, size_t size);
  static ShopDecodeResult Decode(const std::vector<unsigned char>& bytes) { return Decode(bytes.data(), bytes.size()); }

  /// The stream a BinaryFormatter writes for `list` (ids, record forms and null runs as it chooses them).
  /// A capacity below the count is written as the count.
  static std::vector<unsigned char> Encode(const ShopList& list, std::string_view boxLibrary = kBoxLibrary);
};

/// Bit-exact equality of two boxes (colours compared as bit patterns, so NaN equals the same NaN).
bool SameBits(const Box& a, const Box& b);

}  // namespace hm
