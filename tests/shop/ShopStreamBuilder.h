// Builds shop-file byte streams record by record, for tests that need a record form, an id order or a
// damage that no fixture shows.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace hm::test {

class ShopStream {
 public:
  std::vector<unsigned char> bytes;

  ShopStream& U8(uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  ShopStream& I32(int32_t v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(u >> (8 * i)));
    return *this;
  }
  ShopStream& Str(std::string_view s) {
    size_t n = s.size();
    do {
      U8(uint8_t((n & 0x7F) | (n > 0x7F ? 0x80 : 0)));
      n >>= 7;
    } while (n);
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }

  ShopStream& Header(int32_t rootId) { return U8(0).I32(rootId).I32(-1).I32(1).I32(0); }
  ShopStream& Library(int32_t id, std::string_view name) { return U8(12).I32(id).Str(name); }
  /// The list's class record up to its member values; then write _items (Ref or inline), Int(size), Int(version).
  ShopStream& List(int32_t id, int32_t libId, std::string_view lib) {
    U8(4).I32(id).Str("System.Collections.Generic.List`1[[Box, " + std::string(lib) + "]]").I32(3);
    Str("_items").Str("_size").Str("_version").U8(4).U8(0).U8(0).Str("Box[]").I32(libId).U8(8).U8(8);
    return *this;
  }
  /// The Box[] array's header; then write its elements.
  ShopStream& Items(int32_t id, int32_t length, int32_t libId) {
    return U8(7).I32(id).U8(0).I32(1).I32(length).U8(4).Str("Box").I32(libId);
  }
  /// A Box with its class metadata and its three flag bytes (0 or 1 in a sound file); then write colorValue.
  ShopStream& BoxFull(int32_t id, int32_t libId, uint8_t u, uint8_t p, uint8_t s) {
    U8(5).I32(id).Str("Box").I32(4).Str("unlocked").Str("painted").Str("selected").Str("colorValue");
    return U8(0).U8(0).U8(0).U8(7).U8(1).U8(1).U8(1).U8(11).I32(libId).U8(u).U8(p).U8(s);
  }
  /// A Box reusing the metadata of object `metaId`; then write colorValue.
  ShopStream& BoxWithId(int32_t id, int32_t metaId, uint8_t u, uint8_t p, uint8_t s) {
    return U8(1).I32(id).I32(metaId).U8(u).U8(p).U8(s);
  }
  ShopStream& Color(int32_t id, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    U8(15).I32(id).I32(4).U8(11);
    for (uint32_t v : {r, g, b, a}) I32(int32_t(v));
    return *this;
  }
  ShopStream& White(int32_t id) { return Color(id, 0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000); }
  ShopStream& Ref(int32_t id) { return U8(9).I32(id); }
  ShopStream& Int(int32_t v) { return I32(v); }
  ShopStream& Null() { return U8(10); }
  ShopStream& Nulls256(uint8_t n) { return U8(13).U8(n); }
  ShopStream& Nulls(int32_t n) { return U8(14).I32(n); }
  ShopStream& End() { return U8(11); }
};

}  // namespace hm::test
