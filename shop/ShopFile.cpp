/*
 * Converts the list of boxes to and from the byte stream that .NET's BinaryFormatter uses for a
 * List of Box. Decoding has two stages: Reader walks the records once and files the list, its
 * array, the boxes and the colours in flat tables by id, then Resolve checks that they form one
 * complete list and fills the result. Encoding runs the same Write twice, first to count the
 * bytes, then to fill a buffer of that size. The first fault ends a decode, and the caller gets an
 * empty list and a reason.
 */
#include "shop/ShopFile.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace hm {
namespace {

// ---- Format constants ([MS-NRBF] 2.1.2) -------------------------------------------------------------

enum Record : uint8_t {
  kHeader = 0,
  kClassWithId = 1,
  kSystemClassWithMembers = 2,
  kClassWithMembers = 3,
  kSystemClassWithMembersAndTypes = 4,
  kClassWithMembersAndTypes = 5,
  kBinaryObjectString = 6,
  kBinaryArray = 7,
  kMemberPrimitiveTyped = 8,
  kMemberReference = 9,
  kObjectNull = 10,
  kMessageEnd = 11,
  kBinaryLibrary = 12,
  kObjectNullMultiple256 = 13,
  kObjectNullMultiple = 14,
  kArraySinglePrimitive = 15,
  kArraySingleObject = 16,
  kArraySingleString = 17,
  kMethodCall = 21,
  kMethodReturn = 22,
};

// Just the codes that a list of boxes needs; ClassHeader and BinaryArray compare the file's bytes
// with these and refuse other values.
enum BinaryType : uint8_t { kPrimitive = 0, kClass = 4, kPrimitiveArray = 7 };
enum PrimitiveType : uint8_t { kBoolean = 1, kInt32 = 8, kSingle = 11 };
constexpr uint8_t kArraySingle = 0;  // BinaryArrayTypeEnumeration: one dimension, zero lower bound

constexpr std::string_view kListPrefix = "System.Collections.Generic.List`1[[";
constexpr std::string_view kListSuffix = "]]";
constexpr std::string_view kBoxClass = "Box";
constexpr std::string_view kBoxArrayClass = "Box[]";

// Member names in the order a BinaryFormatter writes them; a file may list them in any order.
constexpr std::string_view kListMembers[] = {"_items", "_size", "_version"};
constexpr std::string_view kBoxMembers[] = {"unlocked", "painted", "selected", "colorValue"};
// The values index kListMembers, so the names and these enumerators must keep the same order.
enum ListMember : uint8_t { kItems, kSize, kVersion };
// Indexes kBoxMembers and, for the three booleans, also gives the bit in BoxObj::flags: kPainted
// is 1, so a painted box has 1 << 1 = 2 set. A change of order here has to be made in the names
// and in Write as well.
enum BoxMember : uint8_t { kUnlocked, kPainted, kSelected, kColorValue };

// Record types that the reader refuses have names here too, so that Object can tell a real record
// in the wrong place from a byte that is no record type: 21 gives "MethodCall", 18 gives null.
const char* RecordName(uint8_t t) {
  switch (t) {
    case kHeader: return "SerializationHeader";
    case kClassWithId: return "ClassWithId";
    case kSystemClassWithMembers: return "SystemClassWithMembers";
    case kClassWithMembers: return "ClassWithMembers";
    case kSystemClassWithMembersAndTypes: return "SystemClassWithMembersAndTypes";
    case kClassWithMembersAndTypes: return "ClassWithMembersAndTypes";
    case kBinaryObjectString: return "BinaryObjectString";
    case kBinaryArray: return "BinaryArray";
    case kMemberPrimitiveTyped: return "MemberPrimitiveTyped";
    case kMemberReference: return "MemberReference";
    case kObjectNull: return "ObjectNull";
    case kMessageEnd: return "MessageEnd";
    case kBinaryLibrary: return "BinaryLibrary";
    case kObjectNullMultiple256: return "ObjectNullMultiple256";
    case kObjectNullMultiple: return "ObjectNullMultiple";
    case kArraySinglePrimitive: return "ArraySinglePrimitive";
    case kArraySingleObject: return "ArraySingleObject";
    case kArraySingleString: return "ArraySingleString";
    case kMethodCall: return "MethodCall";
    case kMethodReturn: return "MethodReturn";
    default: return nullptr;
  }
}

// The four kinds of object in the graph. A slot of one kind only ever holds the next kind down, which is
// what bounds the reader's nesting depth and makes a cycle impossible to accept.
enum class Kind : uint8_t { List, Items, Box, Color, Any };

const char* KindName(Kind k) {
  switch (k) {
    case Kind::List: return "the list";
    case Kind::Items: return "a Box[] array";
    case Kind::Box: return "a Box";
    case Kind::Color: return "a float[] colour";
    default: return "an object";
  }
}

// ---- Reader -----------------------------------------------------------------------------------------

/// Class metadata that a ClassWithId may reuse: which member sits at each position.
struct ClassMeta {
  Kind kind;
  uint8_t memberCount;
  // order[i] is the ListMember or BoxMember found at position i of the file. A Box whose names
  // come as colorValue, unlocked, painted, selected gets {3, 0, 1, 2}, and Members reads its
  // values in that order.
  uint8_t order[4];
};

// itemsId is just a number while reading, because the array may come later in the file; Resolve
// compares it with the id of the array that was found.
struct ListObj {
  int32_t id = 0;
  int32_t itemsId = 0;
  int32_t size = 0;
  int32_t version = 0;
};
struct ItemsObj {
  int32_t id = 0;
  int32_t length = 0;
};
// Null elements leave no entry, so a gap shows up as an index that runs ahead of the entry's own
// position in the table.
struct Slot {
  int32_t index;
  int32_t id;
};
struct BoxObj {
  int32_t id;
  int32_t colorId;
  uint8_t flags;  // bit 0 unlocked, 1 painted, 2 selected, 7 reached from the list
};
// The floats stay raw bit patterns from file to Box, so values such as negative zero or a NaN
// arrive unchanged. The reached flag lets Resolve find colours that no box uses.
struct ColorObj {
  int32_t id;
  uint32_t bits[4];
  bool reached;
};
// Bit 7 lies clear of bits 0 to 2, which hold the box's booleans.
constexpr uint8_t kReached = 0x80;

template <class T>
bool ById(const T& a, const T& b) {
  return a.id < b.id;
}

/// Sorts by id; returns true when the ids turn out to be consecutive (the usual case: a BinaryFormatter
/// numbers objects as it meets them), so lookups can index instead of search.
template <class T>
bool SortById(std::vector<T>& v) {
  if (!std::is_sorted(v.begin(), v.end(), ById<T>)) std::sort(v.begin(), v.end(), ById<T>);
  // For distinct sorted ids, last minus first equals the size minus one when there are no gaps: 4,
  // 5, 6 give 6 - 4 = 2 = 3 - 1. Repeats can imitate this (4, 4, 6 also give 2), so the answer
  // counts only once Resolve has ruled duplicates out. The 64-bit difference cannot overflow, even
  // between a negative and a large positive id.
  return v.empty() || int64_t(v.back().id) - v.front().id == int64_t(v.size()) - 1;
}

template <class T>
T* FindId(std::vector<T>& v, int32_t id, bool consecutive = false) {
  // The table must be sorted by id. When the ids are consecutive the position is plain arithmetic:
  // with a first id of 4, id 6 is element 2. An id outside the table gives null on both paths.
  if (consecutive) {
    if (v.empty()) return nullptr;
    const int64_t k = int64_t(id) - v.front().id;
    return k >= 0 && k < int64_t(v.size()) ? &v[size_t(k)] : nullptr;
  }
  auto it = std::lower_bound(v.begin(), v.end(), id, [](const T& o, int32_t x) { return o.id < x; });
  return it != v.end() && it->id == id ? &*it : nullptr;
}

// Made for a single Run over one buffer. The names it keeps are views into that buffer, so the
// bytes must stay alive and unchanged as long as the reader is in use. Each step returns false on
// a fault and its caller passes that straight up.
class Reader {
 public:
  Reader(const unsigned char* data, size_t size) : p_(data), n_(size) {}

  bool Run(ShopDecodeResult& out) {
    uint8_t t;
    int32_t rootId, headerId, major, minor;
    if (!U8(t, "the header")) return false;
    if (t != kHeader) return Fail("not a binary object graph (first record type " + std::to_string(t) + ")");
    if (!I32(rootId, "the header") || !I32(headerId, "the header") || !I32(major, "the header") ||
        !I32(minor, "the header"))
      return false;
    if (major != 1 || minor != 0)
      return Fail("format version " + std::to_string(major) + "." + std::to_string(minor) + ", expected 1.0");
    // Top-level records may come in an order of their own, since references are matched only after
    // the end record. Libraries and class descriptions are the exception: they are looked up on
    // the spot and so must precede their use.
    for (;;) {
      if (!U8(t, "the next record (no end record)")) return false;
      if (t == kMessageEnd) break;
      if (t == kBinaryLibrary) {
        if (!Library()) return false;
        continue;
      }
      int32_t id;
      // The object files itself in the tables, so the id handed back is not needed at this level.
      if (!Object(t, Kind::Any, id)) return false;
    }
    // The end record must be the last byte; a longer file is refused even if its graph is
    // complete.
    if (pos_ != n_) return Fail(std::to_string(n_ - pos_) + " bytes after the end record");
    return Resolve(rootId, out);
  }

  const std::string& reason() const { return reason_; }

 private:
  // ---- Bytes ----
  bool Fail(const std::string& why) {
    // Faults found after the last record concern the graph, not a place in the bytes.
    if (reason_.empty()) reason_ = resolving_ ? why : "at byte " + std::to_string(pos_) + ": " + why;
    // Handing back false lets a caller record the reason and give up in one statement. If Fail
    // runs again on the way out, the first reason stays.
    return false;
  }
  // pos_ never passes n_, so the subtraction cannot wrap. Comparing k with the bytes left, instead
  // of adding it to pos_, also keeps a huge string length from overflowing the sum.
  bool Need(size_t k, const char* what) { return n_ - pos_ >= k || Short(k, what); }
  // Kept out of line so that the message building is not copied into each bounds check.
  [[gnu::noinline]] bool Short(size_t k, const char* what) {
    return Fail("file ends inside " + std::string(what) + " (needs " + std::to_string(k) + " bytes, " +
                std::to_string(n_ - pos_) + " left)");
  }
  bool U8(uint8_t& v, const char* what) {
    if (!Need(1, what)) return false;
    v = p_[pos_++];
    return true;
  }
  bool I32(int32_t& v, const char* what) {
    if (!Need(4, what)) return false;
    // Assembled byte by byte, lowest first, so the result does not depend on the machine's byte
    // order; the memcpy then carries the bit pattern into the signed type.
    uint32_t u = uint32_t(p_[pos_]) | uint32_t(p_[pos_ + 1]) << 8 | uint32_t(p_[pos_ + 2]) << 16 |
                 uint32_t(p_[pos_ + 3]) << 24;
    pos_ += 4;
    std::memcpy(&v, &u, 4);
    return true;
  }
  bool Bool(bool& v, const char* what) {
    uint8_t b;
    if (!U8(b, what)) return false;
    if (b > 1) return Fail(std::string(what) + " is the byte " + std::to_string(b) + ", not a boolean");
    v = b == 1;
    return true;
  }
  /// LengthPrefixedString: a 7-bit encoded length (at most 5 bytes, at most 2^31 - 1) and UTF-8 bytes.
  bool Str(std::string_view& s, const char* what) {
    uint32_t len = 0;
    for (int i = 0;; ++i) {
      uint8_t b;
      if (!U8(b, what)) return false;
      // Four bytes supply 28 bits, so the fifth may add just three more. Anything above 0x07 would
      // either exceed 2^31 - 1 or announce a sixth byte, which is why the loop cannot run past i =
      // 4.
      if (i == 4 && b > 0x07) return Fail("bad string length in " + std::string(what));
      // The lowest seven bits come first: the bytes 0x96 0x01 give 22 + (1 << 7) = 150.
      len |= uint32_t(b & 0x7F) << (7 * i);
      if (!(b & 0x80)) break;
    }
    if (!Need(len, what)) return false;
    s = std::string_view(reinterpret_cast<const char*>(p_ + pos_), len);
    pos_ += len;
    return true;
  }
  static std::string Quote(std::string_view s) {
    // Names come from the file and can be nearly as long as it, so a message quotes at most 80
    // bytes of one.
    constexpr size_t kShown = 80;
    std::string q = "'";
    q.append(s.substr(0, kShown));
    if (s.size() > kShown) q += "...";
    return q + "'";
  }

  // ---- Libraries: the Box class must come from one library, named alike wherever it appears ----
  bool Library() {
    int32_t id;
    std::string_view name;
    if (!I32(id, "a library") || !Str(name, "a library name")) return false;
    // emplace leaves an existing entry alone and reports it, so an id cannot change its meaning
    // after a class has used it.
    if (!libraries_.emplace(id, name).second) return Fail("library id " + std::to_string(id) + " defined twice");
    return true;
  }
  bool LibraryName(int32_t id, std::string_view& name) {
    auto it = libraries_.find(id);
    if (it == libraries_.end()) return Fail("library id " + std::to_string(id) + " is not defined");
    name = it->second;
    return true;
  }
  // The first name seen becomes the standard for every later one. Names are compared, not library
  // ids, so two ids that carry the same name are accepted.
  bool BoxLibrary(std::string_view name) {
    if (name.empty()) return Fail("Box has an empty library name");
    if (!haveBoxLibrary_) {
      boxLibrary_ = name;
      haveBoxLibrary_ = true;
    } else if (name != boxLibrary_) {
      return Fail("Box comes from two libraries: " + Quote(boxLibrary_) + " and " + Quote(name));
    }
    return true;
  }

  // ---- Objects ----
  bool NewId(int32_t id) {
    // Zero is refused because references treat it as no object. Duplicates are not looked for
    // here; Resolve finds them once the tables are sorted.
    if (id == 0) return Fail("object id 0");
    return true;
  }
  bool Expect(Kind expected, Kind found) {
    if (expected == Kind::Any || expected == found) return true;
    return Fail("expected " + std::string(KindName(expected)) + ", found " + KindName(found));
  }

  /// One object record of type `t` (its type byte already read), where an object of `expected` kind may
  /// stand. Nested objects are only ever of a lower kind, so this goes at most four calls deep.
  bool Object(uint8_t t, Kind expected, int32_t& id) {
    switch (t) {
      case kClassWithId: {
        int32_t metaId;
        if (!I32(id, "a ClassWithId") || !I32(metaId, "a ClassWithId") || !NewId(id)) return false;
        auto it = metas_.find(metaId);
        // A ClassWithId carries no names or types of its own, so without the earlier description
        // there is no way to know how its bytes are laid out.
        if (it == metas_.end()) return Fail("ClassWithId refers to class metadata " + std::to_string(metaId) + ", which is not defined before it");
        const ClassMeta meta = it->second;
        // Checked before a single member is read, so an object of the wrong kind cannot start
        // another level of nesting.
        if (!Expect(expected, meta.kind)) return false;
        return Members(meta, id);
      }
      case kSystemClassWithMembersAndTypes:
      case kClassWithMembersAndTypes: {
        ClassMeta meta;
        if (!ClassHeader(t, id, meta)) return false;
        // The key is the id of the object whose record carries the description; later ClassWithId
        // records name that id as their metadata.
        if (!metas_.emplace(id, meta).second) return Fail("object id " + std::to_string(id) + " defined twice");
        if (!Expect(expected, meta.kind)) return false;
        return Members(meta, id);
      }
      case kBinaryArray: return BinaryArray(expected, id);
      case kArraySinglePrimitive: {
        int32_t length;
        uint8_t prim;
        if (!I32(id, "an array") || !I32(length, "an array") || !U8(prim, "an array") || !NewId(id)) return false;
        if (prim != kSingle) return Fail("array of primitive type " + std::to_string(prim) + ", not float");
        if (!Expect(expected, Kind::Color)) return false;
        return ColorBody(id, length);
      }
      // References and nulls at the top level end up here too, because they are handled in Value
      // and BinaryArray, where a slot is waiting for them.
      default: {
        const char* name = RecordName(t);
        if (!name) return Fail("record type " + std::to_string(t) + " is not a record type of this format");
        return Fail(std::string(name) + " record, which has no place in a list of boxes");
      }
    }
  }

  /// ClassInfo and MemberTypeInfo of a class record: the class must be the list of Box or Box itself,
  /// with exactly the expected members and member types.
  bool ClassHeader(uint8_t t, int32_t& id, ClassMeta& meta) {
    std::string_view name;
    int32_t count;
    if (!I32(id, "a class record") || !NewId(id) || !Str(name, "a class name") || !I32(count, "a class record"))
      return false;
    std::string_view elementLibrary;  // the library named inside List`1[[Box, ...]]
    if (name == kBoxClass) {
      meta.kind = Kind::Box;
    } else if (name.size() > kListPrefix.size() + kListSuffix.size() && name.substr(0, kListPrefix.size()) == kListPrefix &&
               name.substr(name.size() - kListSuffix.size()) == kListSuffix) {
      // For a library called Lib the argument is "Box, Lib": comma is 3, type is "Box" and
      // elementLibrary starts at 5 with "Lib". Without a comma, type is the whole argument, so a
      // list of another type is reported as such before the missing library is.
      std::string_view arg = name.substr(kListPrefix.size(), name.size() - kListPrefix.size() - kListSuffix.size());
      size_t comma = arg.find(", ");
      std::string_view type = arg.substr(0, comma);
      if (type != kBoxClass) return Fail("a list of " + Quote(type) + ", not of Box");
      if (comma == std::string_view::npos) return Fail("the list's element type names no library");
      elementLibrary = arg.substr(comma + 2);
      // A bracket here means more than one plain type argument, as in "Box, Lib],[Box, Lib", which
      // passes the prefix and suffix tests.
      if (elementLibrary.find_first_of("[]") != std::string_view::npos) return Fail("bad list type " + Quote(name));
      meta.kind = Kind::List;
    } else {
      return Fail("class " + Quote(name) + " is neither the list of Box nor Box");
    }
    const bool isList = meta.kind == Kind::List;
    const std::string_view* names = isList ? kListMembers : kBoxMembers;
    const int expectedCount = isList ? 3 : 4;
    // The count must be right before it serves as a loop bound below, where order, seen and types
    // have room for four entries.
    if (count != expectedCount)
      return Fail(std::string(isList ? "the list" : "Box") + " has " + std::to_string(count) + " members, expected " +
                  std::to_string(expectedCount));
    meta.memberCount = uint8_t(count);
    bool seen[4] = {};
    for (int i = 0; i < count; ++i) {
      std::string_view member;
      if (!Str(member, "a member name")) return false;
      int which = -1;
      for (int k = 0; k < count; ++k)
        if (names[k] == member) which = k;
      if (which < 0) return Fail("unexpected member " + Quote(member));
      if (seen[which]) return Fail("member " + Quote(member) + " appears twice");
      // As the count equals the number of known names and repeats are refused, a loop that ends
      // normally has found every expected member.
      seen[which] = true;
      meta.order[i] = uint8_t(which);
    }
    // The format stores the type bytes of all members first and their details afterwards, in the
    // same member order, so two passes are needed.
    uint8_t types[4];
    for (int i = 0; i < count; ++i)
      if (!U8(types[i], "the member types")) return false;
    for (int i = 0; i < count; ++i) {
      const int m = meta.order[i];
      const std::string member(names[m]);
      const uint8_t want = isList ? (m == kItems ? kClass : kPrimitive) : (m == kColorValue ? kPrimitiveArray : kPrimitive);
      if (types[i] != want) return Fail("member " + member + " has binary type " + std::to_string(types[i]));
      // A class-typed member is followed by a type name and a library id, a primitive or primitive
      // array by a single type code. Reading the wrong form would shift everything after it.
      if (want == kClass) {
        std::string_view typeName, lib;
        int32_t libId;
        if (!Str(typeName, "a member type name") || !I32(libId, "a member type")) return false;
        if (typeName != kBoxArrayClass) return Fail("member _items is of type " + Quote(typeName) + ", not Box[]");
        if (!LibraryName(libId, lib) || !BoxLibrary(lib)) return false;
      } else {
        uint8_t prim;
        if (!U8(prim, "a member type")) return false;
        const uint8_t wantPrim = isList ? kInt32 : (m == kColorValue ? kSingle : kBoolean);
        if (prim != wantPrim) return Fail("member " + member + " has primitive type " + std::to_string(prim));
      }
    }
    // This record type ends with a library id, while the system form has none. A list may come in
    // either form; a Box needs the library, since that is part of its identity.
    if (t == kClassWithMembersAndTypes) {
      int32_t libId;
      std::string_view lib;
      if (!I32(libId, "a class record") || !LibraryName(libId, lib)) return false;
      if (!isList && !BoxLibrary(lib)) return false;
    } else if (!isList) {
      return Fail("Box written as a system class");
    }
    // The _items member type has already fixed boxLibrary_ by now, so a list whose type name gives
    // a different library than its array is refused.
    if (isList && !BoxLibrary(elementLibrary)) return false;
    return true;
  }

  /// The member values of a list or a Box object.
  bool Members(const ClassMeta& meta, int32_t id) {
    if (meta.kind == Kind::List) {
      // One list per file, wherever it stands; a second one fails even if nothing refers to it.
      if (haveList_) return Fail("a second list");
      haveList_ = true;
      list_.id = id;
      for (int i = 0; i < meta.memberCount; ++i) {
        switch (meta.order[i]) {
          case kItems:
            if (!Value(Kind::Items, "_items", list_.itemsId)) return false;
            break;
          case kSize:
            if (!I32(list_.size, "_size")) return false;
            break;
          default:
            if (!I32(list_.version, "_version")) return false;
        }
      }
      return true;
    }
    BoxObj box{id, 0, 0};
    for (int i = 0; i < meta.memberCount; ++i) {
      const int m = meta.order[i];
      if (m == kColorValue) {
        if (!Value(Kind::Color, "colorValue", box.colorId)) return false;
      } else {
        bool b = false;
        // data() serves as a C string here, which holds because the views in kBoxMembers cover
        // whole string literals.
        if (!Bool(b, kBoxMembers[m].data())) return false;
        if (b) box.flags |= uint8_t(1u << m);
      }
    }
    boxes_.push_back(box);
    return true;
  }

  /// A reference-typed member: a reference, or the object itself inline. Null is refused: neither the
  /// list's array nor a box's colour may be missing.
  bool Value(Kind expected, const char* member, int32_t& id) {
    // Library records may stand in front of a value. Each is taken in and the next type byte read,
    // until the value itself turns up.
    for (;;) {
      uint8_t t;
      if (!U8(t, member)) return false;
      switch (t) {
        case kBinaryLibrary:
          if (!Library()) return false;
          continue;
        case kMemberReference:
          // The target may not have been read yet, so the id is stored as it is and Resolve checks
          // that it exists and is of the right kind.
          if (!I32(id, member)) return false;
          if (id == 0) return Fail(std::string(member) + " refers to id 0");
          return true;
        case kObjectNull: return Fail(std::string(member) + " is null");
        default: return Object(t, expected, id);
      }
    }
  }

  bool BinaryArray(Kind expected, int32_t& id) {
    uint8_t arrayType, elementType;
    int32_t rank, length;
    if (!I32(id, "an array") || !NewId(id) || !U8(arrayType, "an array") || !I32(rank, "an array")) return false;
    if (arrayType != kArraySingle) return Fail("array of array type " + std::to_string(arrayType) + ", not single-dimension");
    if (rank != 1) return Fail("array of rank " + std::to_string(rank));
    if (!I32(length, "an array") || !U8(elementType, "an array")) return false;
    if (length < 0) return Fail("array length " + std::to_string(length));
    // A float[] may be written as a general array as well as in the shorter primitive form; both
    // end in ColorBody and give the same colour.
    if (elementType == kPrimitive) {
      uint8_t prim;
      if (!U8(prim, "an array")) return false;
      if (prim != kSingle) return Fail("array of primitive type " + std::to_string(prim) + ", not float");
      if (!Expect(expected, Kind::Color)) return false;
      return ColorBody(id, length);
    }
    if (elementType != kClass) return Fail("array of binary type " + std::to_string(elementType));
    std::string_view typeName, lib;
    int32_t libId;
    if (!Str(typeName, "an array type name") || !I32(libId, "an array")) return false;
    if (typeName != kBoxClass) return Fail("array of " + Quote(typeName) + ", not of Box");
    if (!LibraryName(libId, lib) || !BoxLibrary(lib) || !Expect(expected, Kind::Items)) return false;
    if (haveItems_) return Fail("a second Box[] array");
    haveItems_ = true;
    items_ = {id, length};
    // Checked before ReserveFor and the element loop use the length.
    if (length > ShopFile::kMaxCapacity) return Fail("Box[] length " + std::to_string(length) + " is beyond any list's capacity");
    ReserveFor(length);
    // Index of the next slot to fill. A reference or an inline box takes one slot and continues at
    // once; null records set run and move on together below the switch.
    int32_t at = 0;
    while (at < length) {
      uint8_t t;
      if (!U8(t, "the Box[] elements")) return false;
      int32_t run = 0;
      switch (t) {
        case kBinaryLibrary:
          if (!Library()) return false;
          continue;
        case kObjectNull: run = 1; break;
        case kObjectNullMultiple256: {
          uint8_t n;
          if (!U8(n, "a null run")) return false;
          run = n;
          break;
        }
        case kObjectNullMultiple:
          if (!I32(run, "a null run")) return false;
          break;
        case kMemberReference: {
          int32_t ref;
          if (!I32(ref, "a reference")) return false;
          if (ref == 0) return Fail("Box[] slot " + std::to_string(at) + " refers to id 0");
          slots_.push_back({at++, ref});
          continue;
        }
        default: {
          int32_t inlineId;
          if (!Object(t, Kind::Box, inlineId)) return false;
          slots_.push_back({at++, inlineId});
          continue;
        }
      }
      // Null runs alone get here. A run must cover at least one slot and end inside the array:
      // with 4 slots and at = 3, a run of 2 is refused. Subtracting on the right keeps a huge run
      // from overflowing at + run.
      if (run < 1 || run > length - at)
        return Fail("a run of " + std::to_string(run) + " nulls at slot " + std::to_string(at) + " of " + std::to_string(length));
      at += run;
    }
    return true;
  }

  bool ColorBody(int32_t id, int32_t length) {
    if (length != 4) return Fail("a colour of " + std::to_string(length) + " floats, not 4");
    // One check covers all 16 bytes, so the loop can read the four floats without further tests.
    if (!Need(16, "a colour")) return false;
    ColorObj c{id, {}, false};
    for (uint32_t& b : c.bits) {
      b = uint32_t(p_[pos_]) | uint32_t(p_[pos_ + 1]) << 8 | uint32_t(p_[pos_ + 2]) << 16 | uint32_t(p_[pos_ + 3]) << 24;
      pos_ += 4;
    }
    colors_.push_back(c);
    return true;
  }

  /// Sizes the tables once for the usual layout (the list's count known before its array), so a real
  /// file is read without regrowing them. Never more than the bytes left could fill: a box needs at least
  /// 22 bytes (its slot and a ClassWithId), a colour of its own 26 more.
  void ReserveFor(int32_t length) {
    if (!haveList_) return;
    // _size has not been checked yet and may be negative or above the length, hence the clamp. If
    // the array is inline and _size follows it, the size is still 0 and the tables grow as they
    // fill.
    const size_t n = size_t(std::clamp(list_.size, 0, length));
    const size_t left = n_ - pos_;
    // The 22 bytes are a slot reference of 5, a ClassWithId head of 9, three booleans and a colour
    // reference of 5. A colour takes 10 bytes of head and 16 of floats, so a box with its own
    // colour needs 48. A short file with a huge count therefore reserves little.
    slots_.reserve(std::min(n, left / 22));
    boxes_.reserve(std::min(n, left / 22));
    colors_.reserve(std::min(n, left / 48));
  }

  // ---- After the last record: the graph must be exactly one list of boxes ----
  const char* KindOf(int32_t id) {
    // Serves the wording of messages. FindId searches by halves here, so both tables must be
    // sorted before the call.
    if (haveList_ && id == list_.id) return KindName(Kind::List);
    if (haveItems_ && id == items_.id) return KindName(Kind::Items);
    if (FindId(boxes_, id)) return KindName(Kind::Box);
    if (FindId(colors_, id)) return KindName(Kind::Color);
    return nullptr;
  }
  bool Dangling(const char* what, int32_t id, Kind wanted) {
    const char* is = KindOf(id);
    return Fail(std::string(what) + " refers to id " + std::to_string(id) + ", which " +
                (is ? std::string("is ") + is + ", not " + KindName(wanted) : std::string("is never defined")));
  }

  // The order of checks matters: sorting comes first because the lookups rely on it, then
  // duplicates are refused, which makes the consecutive flags usable, and the links from root to
  // list to array to boxes to colours follow.
  bool Resolve(int32_t rootId, ShopDecodeResult& out) {
    resolving_ = true;
    const bool boxesConsecutive = SortById(boxes_);
    const bool colorsConsecutive = SortById(colors_);
    // Ids are unique across all objects. Boxes and colours are both sorted, so one merge finds a clash.
    for (size_t i = 1; i < boxes_.size(); ++i)
      if (boxes_[i].id == boxes_[i - 1].id) return Fail("object id " + std::to_string(boxes_[i].id) + " defined twice");
    for (size_t i = 1; i < colors_.size(); ++i)
      if (colors_[i].id == colors_[i - 1].id) return Fail("object id " + std::to_string(colors_[i].id) + " defined twice");
    for (size_t b = 0, c = 0; b < boxes_.size() && c < colors_.size();) {
      if (boxes_[b].id == colors_[c].id) return Fail("object id " + std::to_string(boxes_[b].id) + " defined twice");
      // Stepping past the smaller id cannot miss a match, as the ids on both sides rise strictly.
      boxes_[b].id < colors_[c].id ? ++b : ++c;
    }
    auto clash = [&](int32_t id) { return FindId(boxes_, id) || FindId(colors_, id); };
    // The list and its array are single objects outside the sorted tables, so they are compared
    // with those and with each other separately.
    if ((haveList_ && clash(list_.id)) || (haveItems_ && clash(items_.id)) ||
        (haveList_ && haveItems_ && list_.id == items_.id))
      return Fail("object id " + std::to_string(haveList_ && clash(list_.id) ? list_.id : items_.id) + " defined twice");

    if (!haveList_ || rootId != list_.id) {
      const char* is = KindOf(rootId);
      return Fail("the root (id " + std::to_string(rootId) + ") is " + (is ? is : "never defined") + ", not a list of Box");
    }
    if (!haveItems_ || list_.itemsId != items_.id) return Dangling("_items", list_.itemsId, Kind::Items);
    // The capacity of the stored list is the length of its array, so the count may not exceed it.
    if (list_.size < 0 || list_.size > items_.length)
      return Fail("_size " + std::to_string(list_.size) + " is outside the capacity " + std::to_string(items_.length));

    // Slots were recorded in order; the count's worth must all be boxes and the rest null.
    const size_t count = size_t(list_.size);
    for (size_t k = 0; k < slots_.size(); ++k) {
      const size_t index = size_t(slots_[k].index);  // strictly increasing, so index >= k
      // With a count of 2 and entries at slots 0 and 2, the entry k = 1 has index 2, so slot 1
      // must be null and is reported.
      if (k < count && index != k) return Fail("slot " + std::to_string(k) + " within the count is null");
      if (index >= count) return Fail("slot " + std::to_string(index) + " past the count " + std::to_string(count) + " is not null");
    }
    // The loop has matched each entry to its own slot, so a shortage means the nulls start right
    // after the last entry: a count of 3 with 2 entries leaves slot 2 null.
    if (slots_.size() != count) return Fail("slot " + std::to_string(slots_.size()) + " within the count is null");

    out.list.boxes.clear();
    out.list.boxes.reserve(count);
    for (const Slot& s : slots_) {
      BoxObj* b = FindId(boxes_, s.id, boxesConsecutive);
      if (!b) return Dangling(("Box[] slot " + std::to_string(s.index)).c_str(), s.id, Kind::Box);
      ColorObj* c = FindId(colors_, b->colorId, colorsConsecutive);
      if (!c) return Dangling(("colorValue of box " + std::to_string(b->id)).c_str(), b->colorId, Kind::Color);
      // Two slots may name the same box and two boxes the same colour; each slot still yields its
      // own copy in the result.
      b->flags |= kReached;
      c->reached = true;
      Box box;
      box.unlocked = b->flags & (1u << kUnlocked);
      box.painted = b->flags & (1u << kPainted);
      box.selected = b->flags & (1u << kSelected);
      std::memcpy(box.colorValue.data(), c->bits, sizeof c->bits);
      out.list.boxes.push_back(box);
    }
    // An object that nothing refers to would vanish when the list is written again, so the file is
    // refused instead.
    for (const BoxObj& b : boxes_)
      if (!(b.flags & kReached)) return Fail("box " + std::to_string(b.id) + " is not in the list");
    for (const ColorObj& c : colors_)
      if (!c.reached) return Fail("colour " + std::to_string(c.id) + " belongs to no box");
    out.list.capacity = items_.length;
    out.list.version = list_.version;
    // Copies the name, because boxLibrary_ is a view into the input and the result may outlive
    // that.
    out.boxLibrary.assign(boxLibrary_);
    return true;
  }

  const unsigned char* p_;
  size_t n_;
  size_t pos_ = 0;
  std::string reason_;
  bool resolving_ = false;

  std::unordered_map<int32_t, std::string_view> libraries_;
  std::unordered_map<int32_t, ClassMeta> metas_;
  std::string_view boxLibrary_;
  bool haveBoxLibrary_ = false;
  bool haveList_ = false;
  bool haveItems_ = false;
  ListObj list_;
  ItemsObj items_;
  std::vector<Slot> slots_;  // the non-null slots of the Box[] array, in slot order
  std::vector<BoxObj> boxes_;
  std::vector<ColorObj> colors_;
};

// ---- Writer -----------------------------------------------------------------------------------------

/// Counts bytes (first pass) or stores them into a buffer sized by that count (second pass).
class Sink {
 public:
  // With null, calls just advance the count. Otherwise the buffer must have room for everything
  // that will be written.
  explicit Sink(unsigned char* out) : out_(out) {}
  void U8(uint8_t v) {
    if (out_) out_[n_] = v;
    ++n_;
  }
  void I32(int32_t v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    U32(u);
  }
  void U32(uint32_t u) {
    if (out_) {
      out_[n_] = uint8_t(u);
      out_[n_ + 1] = uint8_t(u >> 8);
      out_[n_ + 2] = uint8_t(u >> 16);
      out_[n_ + 3] = uint8_t(u >> 24);
    }
    n_ += 4;
  }
  /// A LengthPrefixedString made of the parts one after the other.
  void Str(std::initializer_list<std::string_view> parts) {
    size_t len = 0;
    for (auto p : parts) len += p.size();
    // Emits seven bits at a time, lowest first, with the top bit set while more follow: 300
    // becomes 0xAC 0x02. Testing at the end makes an empty string still write its one zero byte.
    do {
      U8(uint8_t((len & 0x7F) | (len > 0x7F ? 0x80 : 0)));
      len >>= 7;
    } while (len);
    for (auto p : parts) {
      if (out_) std::memcpy(out_ + n_, p.data(), p.size());
      n_ += p.size();
    }
  }
  size_t size() const { return n_; }

 private:
  unsigned char* out_;
  size_t n_ = 0;
};

// Ids as a BinaryFormatter hands them out: in the order objects are first met, breadth first.
constexpr int32_t kListId = 1, kLibraryId = 2, kItemsId = 3, kFirstBoxId = 4;

void Write(Sink& s, const ShopList& list, std::string_view lib) {
  const int32_t count = int32_t(list.boxes.size());
  // A list filled without going through Add may have a capacity below its count; the array must
  // still hold every box.
  const int32_t capacity = std::max(list.capacity, count);
  // Boxes and colours get two unbroken id ranges: with 3 boxes, the boxes are 4 to 6 and the
  // colours 7 to 9, and box i uses colour i.
  const int32_t firstColorId = kFirstBoxId + count;

  s.U8(kHeader);
  // Root id, header id, major and minor version, in the order in which Run reads them.
  s.I32(kListId);
  s.I32(-1);
  s.I32(1);
  s.I32(0);
  s.U8(kBinaryLibrary);
  s.I32(kLibraryId);
  s.Str({lib});

  s.U8(kSystemClassWithMembersAndTypes);
  s.I32(kListId);
  s.Str({kListPrefix, kBoxClass, ", ", lib, kListSuffix});
  s.I32(3);
  for (auto m : kListMembers) s.Str({m});
  // One type byte per member in the order of kListMembers, then the details in that order: name
  // and library for _items, an integer code for each of the other two.
  s.U8(kClass);
  s.U8(kPrimitive);
  s.U8(kPrimitive);
  s.Str({kBoxArrayClass});
  s.I32(kLibraryId);
  s.U8(kInt32);
  s.U8(kInt32);
  s.U8(kMemberReference);
  s.I32(kItemsId);
  s.I32(count);
  s.I32(list.version);

  s.U8(kBinaryArray);
  s.I32(kItemsId);
  s.U8(kArraySingle);
  s.I32(1);
  s.I32(capacity);
  s.U8(kClass);
  s.Str({kBoxClass});
  s.I32(kLibraryId);
  for (int32_t i = 0; i < count; ++i) {
    s.U8(kMemberReference);
    s.I32(kFirstBoxId + i);
  }
  // Unused capacity is written as nulls: 3 boxes in a capacity of 8 leave 5, stored as one run of
  // two bytes. The short form counts to 255, so longer runs take a 32-bit count. With none left
  // nothing is written, since a run of 0 is refused on reading.
  if (const int32_t nulls = capacity - count; nulls == 1) {
    s.U8(kObjectNull);
  } else if (nulls > 1 && nulls < 256) {
    s.U8(kObjectNullMultiple256);
    s.U8(uint8_t(nulls));
  } else if (nulls >= 256) {
    s.U8(kObjectNullMultiple);
    s.I32(nulls);
  }

  for (int32_t i = 0; i < count; ++i) {
    const Box& b = list.boxes[size_t(i)];
    // The first box carries the class description and the others point back to it by id, which
    // brings each of them down to 17 bytes. An empty list has no Box record at all.
    if (i == 0) {
      s.U8(kClassWithMembersAndTypes);
      s.I32(kFirstBoxId);
      s.Str({kBoxClass});
      s.I32(4);
      for (auto m : kBoxMembers) s.Str({m});
      s.U8(kPrimitive);
      s.U8(kPrimitive);
      s.U8(kPrimitive);
      s.U8(kPrimitiveArray);
      s.U8(kBoolean);
      s.U8(kBoolean);
      s.U8(kBoolean);
      s.U8(kSingle);
      s.I32(kLibraryId);
    } else {
      s.U8(kClassWithId);
      s.I32(kFirstBoxId + i);
      s.I32(kFirstBoxId);
    }
    // The values must follow the order of kBoxMembers, as that is the order of the names written
    // with the first box.
    s.U8(b.unlocked);
    s.U8(b.painted);
    s.U8(b.selected);
    s.U8(kMemberReference);
    s.I32(firstColorId + i);
  }
  for (int32_t i = 0; i < count; ++i) {
    s.U8(kArraySinglePrimitive);
    s.I32(firstColorId + i);
    s.I32(4);
    s.U8(kSingle);
    uint32_t bits[4];
    std::memcpy(bits, list.boxes[size_t(i)].colorValue.data(), sizeof bits);
    for (uint32_t u : bits) s.U32(u);
  }
  s.U8(kMessageEnd);
}

}  // namespace

void ShopList::Add(const Box& box) {
  // Follows the growth of a .NET list: the first box makes the capacity 4, the fifth 8, the ninth
  // 16. Doubling in 64 bits cannot overflow before the limit is applied. This is the number stored
  // in the file; the vector manages its own memory.
  if (int32_t(boxes.size()) >= capacity)
    capacity = capacity == 0 ? 4 : int32_t(std::min<int64_t>(int64_t(capacity) * 2, ShopFile::kMaxCapacity));
  boxes.push_back(box);
  ++version;
}

ShopDecodeResult ShopFile::Decode(const unsigned char* data, size_t size) {
  ShopDecodeResult out;
  Reader reader(data, size);
  out.ok = reader.Run(out);
  // Resolve may have copied some boxes before it met a fault, so the result is emptied and a
  // caller never sees half a list.
  if (!out.ok) {
    out.reason = reader.reason();
    out.list = ShopList{};
    out.boxLibrary.clear();
  }
  return out;
}

std::vector<unsigned char> ShopFile::Encode(const ShopList& list, std::string_view boxLibrary) {
  Sink count(nullptr);
  Write(count, list, boxLibrary);
  std::vector<unsigned char> bytes(count.size());
  Sink fill(bytes.data());
  // Both passes must get the same list and library name, because the buffer is exactly as long as
  // the first pass counted.
  Write(fill, list, boxLibrary);
  return bytes;
}

// Colours are compared by bit pattern, unlike ==: 0.0 and -0.0 count as different, while a NaN
// equals a NaN with the same bits.
bool SameBits(const Box& a, const Box& b) {
  return a.unlocked == b.unlocked && a.painted == b.painted && a.selected == b.selected &&
         std::memcmp(a.colorValue.data(), b.colorValue.data(), sizeof a.colorValue) == 0;
}

}  // namespace hm
