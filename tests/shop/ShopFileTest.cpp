/*
 * Checks that the shop file's decoder accepts a serialized list of boxes in the varied forms the
 * format allows and refuses other object graphs with a reason, and that the encoder reproduces the
 * formatter's bytes. Fixtures are read from disk beside a manifest giving the verdict and, for
 * accepted files, the content; other streams are built record by record with ShopStream. Both
 * kinds go through ShopFile::Decode, and whole lists are compared by ExpectSameList, which goes by
 * the bits of each float. The manifest is parsed once and each Fixture points into it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <set>

#include "ShopStreamBuilder.h"
#include "TestSupport.h"
#include "apps/shop/ShopJson.h"
#include "platform/FileIO.h"
#include "shop/ShopFile.h"

namespace hm {
namespace {

const std::string kFixtures = std::string(HM_FIXTURES_DIR) + "/shop/";
// The library name expected from each accepted fixture, and the one most hand-built streams
// declare for their Box class.
constexpr std::string_view kLib = "ShopFixtures, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// Copies the bytes instead of comparing floats, because == finds a NaN unequal to itself and takes
// 0 and -0 for equal. FromBits is the inverse.
uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
float FromBits(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

void ExpectSameList(const ShopList& got, const ShopList& want, const std::string& what) {
  EXPECT_EQ(got.capacity, want.capacity) << what;
  EXPECT_EQ(got.version, want.version) << what;
  // A fatal failure leaves only this helper, not the calling test. It is fatal here so that the
  // loop never indexes past the end of a shorter got.boxes.
  ASSERT_EQ(got.boxes.size(), want.boxes.size()) << what;
  for (size_t i = 0; i < want.boxes.size(); ++i) {
    const Box& g = got.boxes[i];
    const Box& w = want.boxes[i];
    EXPECT_TRUE(SameBits(g, w)) << what << " box " << i << ": got " << g.unlocked << g.painted << g.selected << " "
                                << std::hex << Bits(g.colorValue[0]) << " " << Bits(g.colorValue[1]) << " "
                                << Bits(g.colorValue[2]) << " " << Bits(g.colorValue[3]);
  }
}

// content points into the static manifest, so it stays valid for the whole run; it is null when
// the entry has no content.
struct Fixture {
  std::string file;
  std::string expect;
  const nlohmann::json* content = nullptr;
};

// The lambda runs on the first call only, so a manifest that cannot be read or parsed is reported
// in whichever test asks first. If the file is missing, the && skips the parsing and error stays
// empty.
const nlohmann::json& Manifest() {
  static nlohmann::json manifest = [] {
    nlohmann::json m;
    std::string error;
    auto text = test::ReadAll(kFixtures + "manifest.json");
    EXPECT_TRUE(text && ParseJson(std::string(text->begin(), text->end()), m, error)) << error;
    return m;
  }();
  return manifest;
}

std::vector<Fixture> Fixtures() {
  std::vector<Fixture> out;
  const auto files = Manifest().find("files");
  // Without a files array the result is empty rather than a crash; the test's minimum fixture
  // count then turns that into a failure.
  if (files == Manifest().end() || !files->is_array()) return out;
  for (const nlohmann::json& f : *files) {
    const auto content = f.find("content");
    out.push_back({f.value("file", ""), f.value("expect", ""), content == f.end() ? nullptr : &*content});
  }
  return out;
}

// A file that cannot be read marks the test as failed but still yields an empty vector, so the
// caller carries on with zero bytes.
std::vector<unsigned char> Read(const std::string& name) {
  auto bytes = test::ReadAll(kFixtures + name);
  EXPECT_TRUE(bytes) << name;
  return bytes ? *bytes : std::vector<unsigned char>{};
}

// ---- Fixtures written by a real BinaryFormatter, and damaged copies ------------------------------

TEST(ShopFile, EveryFixtureIsListedAndJudgedAsTheManifestSays) {
  const auto fixtures = Fixtures();
  // Without a minimum, an empty manifest would let the loop below pass with nothing checked.
  ASSERT_GE(fixtures.size(), 10u);
  std::set<std::string> listed;
  for (const Fixture& f : fixtures) listed.insert(f.file);
  // Catches the opposite mismatch, a .dat file on disk that the manifest forgot. A listed file
  // that is absent from the disk fails in Read.
  for (const auto& e : std::filesystem::directory_iterator(kFixtures))
    if (e.path().extension() == ".dat") {
      EXPECT_TRUE(listed.count(e.path().filename().string())) << e.path() << " not in the manifest";
    }

  int accepted = 0, rejected = 0;
  for (const Fixture& f : fixtures) {
    const auto bytes = Read(f.file);
    const ShopDecodeResult r = ShopFile::Decode(bytes);
    // An accepted file is checked three ways: the decoded list against the manifest's JSON, the
    // library name, and the re-encoded bytes against the file itself.
    if (f.expect == "accept") {
      ++accepted;
      ASSERT_TRUE(r.ok) << f.file << ": " << r.reason;
      ASSERT_NE(f.content, nullptr) << f.file;
      ShopList want;
      std::string error;
      ASSERT_TRUE(ShopListFromJsonValue(*f.content, want, error)) << f.file << ": " << error;
      ExpectSameList(r.list, want, f.file);
      EXPECT_EQ(r.boxLibrary, kLib) << f.file;
      // Our writer makes what the BinaryFormatter made, byte for byte, given the same library name.
      EXPECT_EQ(ShopFile::Encode(r.list, r.boxLibrary), bytes) << f.file;
    } else if (f.expect == "reject") {
      ++rejected;
      EXPECT_FALSE(r.ok) << f.file << " was accepted";
      EXPECT_FALSE(r.reason.empty()) << f.file;
      // A refusal must not hand back the boxes read before the fault was found.
      EXPECT_TRUE(r.list.boxes.empty()) << f.file;
    } else {
      (void)r;  // an edge file only has to be survived
    }
  }
  // A misspelt verdict would fall into the lenient last branch, so both strict branches must have
  // run at least five times.
  EXPECT_GE(accepted, 5);
  EXPECT_GE(rejected, 5);
}

// The reason only has to contain the given words, so its wording around them may change. What must
// remain is the fact that locates the fault, such as the id, the count or the type name.
TEST(ShopFile, ReasonsPointAtWhatIsWrong) {
  const struct {
    const char* file;
    const char* words;
  } cases[] = {
      {"flip_unknown_record_type.dat", "record type 23"},
      {"flip_items_length_huge.dat", "2147483647"},
      {"flip_dangling_ref.dat", "id 99, which is never defined"},
      {"flip_size_gt_capacity.dat", "_size 5"},
      {"wrong_root_int_list.dat", "'System.Int32'"},
      {"wrong_root_other_class.dat", "'Other'"},
      {"trunc_413.dat", "file ends inside a colour"},
      {"trunc_000.dat", "file ends inside the header"},
  };
  for (const auto& c : cases) {
    const ShopDecodeResult r = ShopFile::Decode(Read(c.file));
    EXPECT_FALSE(r.ok) << c.file;
    EXPECT_NE(r.reason.find(c.words), std::string::npos) << c.file << ": " << r.reason;
  }
}

TEST(ShopFile, EveryCutAndEveryBitFlipOfARealFileIsSurvived) {
  for (const char* name : {"default3.dat", "five_fourth_selected.dat"}) {
    const auto good = Read(name);
    // The cuts run from 0 bytes to one byte short of the file, so each is a true prefix and must
    // be refused, even when only the last byte is gone.
    for (size_t cut = 0; cut < good.size(); ++cut) {
      std::vector<unsigned char> part(good.begin(), good.begin() + long(cut));
      EXPECT_FALSE(ShopFile::Decode(part).ok) << name << " cut at " << cut;
    }
    size_t stillAccepted = 0;
    for (size_t i = 0; i < good.size(); ++i)
      for (int bit = 0; bit < 8; ++bit) {
        // Copies the intact file for each bit, so exactly one bit is wrong at a time. For bit 3
        // the mask is 1 << 3 = 8, which the XOR toggles whatever its value was.
        auto bad = good;
        bad[i] ^= uint8_t(1 << bit);
        const ShopDecodeResult r = ShopFile::Decode(bad);
        if (r.ok) {
          ++stillAccepted;  // a flag, a colour bit, a counter or a library letter: still a list of boxes
          // A flip that hits a size or capacity byte may be accepted only while the boxes still
          // fit the capacity.
          EXPECT_EQ(r.list.boxes.size() <= size_t(r.list.capacity), true);
        } else {
          EXPECT_FALSE(r.reason.empty());
        }
      }
    // Shows that the accepting branch was reached; a decoder that refused everything would
    // otherwise pass.
    EXPECT_GT(stillAccepted, 0u) << name;
  }
}

// ---- The writer ------------------------------------------------------------------------------------

TEST(ShopFile, CapacitySlackRoundTripsWithTheNullRecordABinaryFormatterPicks) {
  // Past the count: one null is an ObjectNull (1 byte), up to 255 an ObjectNullMultiple256 (2 bytes),
  // more an ObjectNullMultiple (5 bytes).
  ShopList base;
  base.Add(Box{});
  base.Add(Box{});
  // With the capacity equal to the count no null record is needed, so tight is the size that each
  // extraBytes is measured from.
  base.capacity = 2;
  const size_t tight = ShopFile::Encode(base).size();
  // The nulls are the capacity less the two boxes: 3 leaves one null (1 byte), 257 leaves 255 (2
  // bytes), and 258 leaves 256, the first run too long for the short form (5 bytes).
  const struct {
    int32_t capacity;
    size_t extraBytes;
  } cases[] = {{2, 0}, {3, 1}, {4, 2}, {257, 2}, {258, 5}, {100000, 5}, {ShopFile::kMaxCapacity, 5}};
  for (const auto& c : cases) {
    ShopList list = base;
    list.capacity = c.capacity;
    list.version = -7;
    const auto bytes = ShopFile::Encode(list);
    EXPECT_EQ(bytes.size(), tight + c.extraBytes) << c.capacity;
    const ShopDecodeResult r = ShopFile::Decode(bytes);
    ASSERT_TRUE(r.ok) << c.capacity << ": " << r.reason;
    ExpectSameList(r.list, list, "capacity " + std::to_string(c.capacity));
    // Encode was given no library name here, so its default must come back.
    EXPECT_EQ(r.boxLibrary, ShopFile::kBoxLibrary);
  }
  ShopList empty;
  const ShopDecodeResult r = ShopFile::Decode(ShopFile::Encode(empty));
  ASSERT_TRUE(r.ok) << r.reason;
  EXPECT_TRUE(r.list.boxes.empty());
  EXPECT_EQ(r.list.capacity, 0);
}

TEST(ShopFile, RandomListsRoundTripBitForBit) {
  // The fixed seed makes each run draw the same lists, so the iteration number in a failure
  // message is enough to find the list again.
  std::mt19937 rng(20261223);
  // Bit patterns that a conversion or a float comparison could lose: NaNs with differing payloads,
  // both infinities, both zeros and denormals, beside ordinary values.
  const uint32_t special[] = {0x7fc00000, 0xffc00000, 0x7f800001, 0x7fbfffff, 0x7f800000, 0xff800000,
                              0x80000000, 0x00000000, 0x00000001, 0x807fffff, 0x3f800000, 0xdeadbeef};
  for (int iteration = 0; iteration < 400; ++iteration) {
    ShopList list;
    const int n = int(rng() % 40);
    for (int i = 0; i < n; ++i) {
      Box b;
      b.unlocked = rng() & 1;
      b.painted = rng() & 1;
      b.selected = rng() & 1;
      // About one value in four comes from the special table; the others are any 32 bits, which
      // may be NaNs as well.
      for (float& f : b.colorValue) f = FromBits(rng() % 4 == 0 ? special[rng() % std::size(special)] : uint32_t(rng()));
      list.boxes.push_back(b);
    }
    // Never below n, because a count above the capacity is refused. A third of the lists have no
    // slack; the others have 0 to 599 free slots, enough to reach each of the three null records.
    list.capacity = n + int32_t(rng() % 3 == 0 ? 0 : rng() % 600);
    list.version = int32_t(rng());
    const ShopDecodeResult r = ShopFile::Decode(ShopFile::Encode(list));
    ASSERT_TRUE(r.ok) << "iteration " << iteration << ": " << r.reason;
    ExpectSameList(r.list, list, "iteration " + std::to_string(iteration));
  }
}

// ---- Hand-built streams: record forms and orders a BinaryFormatter or another writer may use ----------

using test::ShopStream;

// Ids need not be positive, ordered or defined before use, so references can be settled only once
// the whole stream is read. The class layout is the exception: box 33 borrows its members from
// object 70, which must come first.
TEST(ShopFile, AcceptsAnyIdOrderForwardAndBackwardReferencesAndAnotherLibrary) {
  const std::string lib = "Game.Scripts, Version=2.1.0.0, Culture=neutral, PublicKeyToken=0123456789abcdef";
  ShopStream s;
  s.Header(900).Library(-5, lib);
  s.White(40);                                  // a colour before anything refers to it
  s.BoxFull(70, -5, true, true, false).Ref(40);  // a box before the array that holds it
  s.List(900, -5, lib).Ref(12).Int(3).Int(77);   // the root in the middle
  // The slots add up to the array's five: boxes 70, 33 and 70 again, then two nulls. The list's
  // count of 3 covers just the boxes.
  s.Items(12, 5, -5).Ref(70).Ref(33).Ref(70).Nulls256(2);  // the same box in two slots; 33 comes later
  s.BoxWithId(33, 70, true, false, true).Ref(40);           // shares box 70's colour
  s.End();
  const ShopDecodeResult r = ShopFile::Decode(s.bytes);
  ASSERT_TRUE(r.ok) << r.reason;
  EXPECT_EQ(r.boxLibrary, lib);
  ASSERT_EQ(r.list.boxes.size(), 3u);
  EXPECT_EQ(r.list.capacity, 5);
  EXPECT_EQ(r.list.version, 77);
  EXPECT_TRUE(r.list.boxes[0].painted && !r.list.boxes[0].selected);
  EXPECT_TRUE(r.list.boxes[1].selected && !r.list.boxes[1].painted);
  // Slots 0 and 2 name the same object, and each gets its own equal Box in the decoded list.
  EXPECT_TRUE(SameBits(r.list.boxes[0], r.list.boxes[2]));
}

TEST(ShopFile, AcceptsObjectsWrittenInlineAndLibrariesBetweenRecords) {
  ShopStream t;  // _items, the boxes and a colour written in place of references
  t.Header(1).Library(2, kLib).List(1, 2, kLib).Items(3, 4, 2);
  t.Library(9, "Unused, Version=1.0.0.0").BoxFull(4, 2, true, true, true).Color(5, 0x00000001, 0x80000000, 0x7f800001, 0xff800000);
  // Finishes the nested records from the inside out: the second box and two nulls fill the four
  // slots, and only then come the list's remaining members, a count of 2 and a version of 9.
  t.BoxWithId(6, 4, false, false, false).White(7).Nulls256(2).Int(2).Int(9).End();
  const ShopDecodeResult r = ShopFile::Decode(t.bytes);
  ASSERT_TRUE(r.ok) << r.reason;
  ASSERT_EQ(r.list.boxes.size(), 2u);
  EXPECT_EQ(Bits(r.list.boxes[0].colorValue[0]), 0x00000001u);
  EXPECT_EQ(Bits(r.list.boxes[0].colorValue[1]), 0x80000000u);
  EXPECT_EQ(Bits(r.list.boxes[0].colorValue[2]), 0x7f800001u) << "a signalling NaN keeps its bits";
  EXPECT_EQ(Bits(r.list.boxes[0].colorValue[3]), 0xff800000u);
}

TEST(ShopFile, AcceptsMembersInAnyOrderABinaryArrayColourAndAHugeNullRun) {
  ShopStream s;
  s.Header(1).Library(2, kLib);
  // Written byte by byte because the member order differs from the one in ShopStream's List.
  // Record 4 is a system class with its members and types: id, class name and member count,
  // followed by the names.
  s.U8(4).I32(1).Str("System.Collections.Generic.List`1[[Box, " + std::string(kLib) + "]]").I32(3);
  // After the names come all the type bytes, then the extra details of each member in the same
  // order: 8 (Int32) for _version, the class name and library for _items, and 8 for _size.
  s.Str("_version").Str("_items").Str("_size").U8(0).U8(4).U8(0).U8(8).Str("Box[]").I32(2).U8(8);
  // The values follow the order of the names above: version 4, the reference to array 3, then a
  // count of 1.
  s.Int(4).Ref(3).Int(1);
  // One reference and kMaxCapacity - 1 nulls fill the array exactly. The run takes a single
  // record, so the stream stays tiny although the array is as large as allowed.
  s.Items(3, ShopFile::kMaxCapacity, 2).Ref(4).Nulls(ShopFile::kMaxCapacity - 1);
  s.U8(5).I32(4).Str("Box").I32(4).Str("colorValue").Str("selected").Str("unlocked").Str("painted");
  s.U8(7).U8(0).U8(0).U8(0).U8(11).U8(1).U8(1).U8(1).I32(2);
  // The array stands where the value of colorValue belongs, so its four floats come before the
  // three flags. Its fields are the record type, id 5, a single-dimension array of rank 1, length
  // 4, and the element type, primitive Single.
  s.U8(7).I32(5).U8(0).I32(1).I32(4).U8(0).U8(11);  // float[4] as a BinaryArray
  // 0x3e800000 is the bit pattern of 0.25f, the value checked at the end.
  for (int i = 0; i < 4; ++i) s.I32(0x3e800000);
  s.U8(1).U8(0).U8(1).End();  // selected, unlocked, painted
  const ShopDecodeResult r = ShopFile::Decode(s.bytes);
  ASSERT_TRUE(r.ok) << r.reason;
  ASSERT_EQ(r.list.boxes.size(), 1u);
  EXPECT_EQ(r.list.capacity, ShopFile::kMaxCapacity);
  EXPECT_EQ(r.list.version, 4);
  EXPECT_TRUE(r.list.boxes[0].selected && !r.list.boxes[0].unlocked && r.list.boxes[0].painted);
  EXPECT_EQ(r.list.boxes[0].colorValue[3], 0.25f);
}

TEST(ShopFile, RefusesEveryGraphButAListOfBoxes) {
  // Each case is a small, otherwise valid stream with one thing wrong.
  auto head = [](ShopStream& s, int32_t size = 1, int32_t capacity = 1) {
    // Writes everything up to the first slot of array 3: root list 1 with its reference, count and
    // version 0, then the array's own head. Each case continues with the slots, so what it appends
    // first is slot 0.
    s.Header(1).Library(2, kLib).List(1, 2, kLib).Ref(3).Int(size).Int(0).Items(3, capacity, 2);
  };
  const struct {
    const char* what;
    // Many builders stop at the faulty record without an end record. The fault must then be
    // reported as soon as it is met, or the reason would speak of the file's end instead of the
    // expected words.
    std::function<void(ShopStream&)> build;
    const char* words;
  } cases[] = {
      {"_items slot refers to the list (a cycle)", [&](ShopStream& s) { head(s); s.Ref(1).End(); }, "is the list, not a Box"},
      {"colour refers to its own box (a cycle)",
       [&](ShopStream& s) { head(s); s.Ref(4).BoxFull(4, 2, 1, 1, 1).Ref(4).End(); }, "is a Box, not a float[]"},
      {"_items refers to a box", [&](ShopStream& s) {
         // Box 4 and its colour are well formed; only the kind of object that _items points to is
         // wrong.
         s.Header(1).Library(2, kLib).List(1, 2, kLib).Ref(4).Int(1).Int(0).BoxFull(4, 2, 1, 1, 1).Ref(5).White(5).End();
       }, "_items refers to id 4"},
      {"inline list where a box belongs", [&](ShopStream& s) { head(s); s.List(8, 2, kLib); }, "expected a Box, found the list"},
      {"two colours with one id",
       [&](ShopStream& s) { head(s); s.Ref(4).BoxFull(4, 2, 1, 1, 1).Ref(5).White(5).White(5).End(); }, "defined twice"},
      {"a box and a colour with one id",
       [&](ShopStream& s) { head(s); s.Ref(4).BoxFull(4, 2, 1, 1, 1).Ref(4).White(4).End(); }, "defined twice"},
      {"the array reuses the list's id", [&](ShopStream& s) {
         s.Header(1).Library(2, kLib).List(1, 2, kLib).Ref(1).Int(0).Int(0).Items(1, 0, 2).End();
       }, "defined twice"},
      {"ClassWithId before its metadata",
       [&](ShopStream& s) { head(s); s.Ref(4).BoxWithId(4, 6, 1, 1, 1).Ref(5).White(5).End(); }, "not defined before"},
      {"negative count", [&](ShopStream& s) { head(s, -1, 0); s.End(); }, "_size -1"},
      {"count above capacity", [&](ShopStream& s) { head(s, 2, 1); s.Ref(4).BoxFull(4, 2, 1, 1, 1).Ref(5).White(5).End(); }, "_size 2"},
      {"null inside the count", [&](ShopStream& s) { head(s, 1, 2); s.Null().Ref(4).BoxFull(4, 2, 1, 1, 1).Ref(5).White(5).End(); }, "within the count is null"},
      {"box past the count", [&](ShopStream& s) { head(s, 0, 1); s.Ref(4).BoxFull(4, 2, 1, 1, 1).Ref(5).White(5).End(); }, "past the count"},
      {"null run beyond the array", [&](ShopStream& s) { head(s, 0, 3); s.Nulls(4).End(); }, "a run of 4 nulls"},
      {"empty null run", [&](ShopStream& s) { head(s, 0, 3); s.Nulls256(0).Nulls256(3).End(); }, "a run of 0 nulls"},
      {"null run in a member", [&](ShopStream& s) {
         // A run of nulls can fill several array slots, but a member takes exactly one value, so
         // even a valid run record is refused here.
         s.Header(1).Library(2, kLib).List(1, 2, kLib).Nulls256(2).End();
       }, "ObjectNullMultiple256 record"},
      {"null colour", [&](ShopStream& s) { head(s); s.Ref(4).BoxFull(4, 2, 1, 1, 1).Null().End(); }, "colorValue is null"},
      {"three-float colour", [&](ShopStream& s) {
         head(s); s.Ref(4).BoxFull(4, 2, 1, 1, 1).Ref(5).U8(15).I32(5).I32(3).U8(11).I32(0).I32(0).I32(0).End();
       }, "3 floats"},
      {"int colour", [&](ShopStream& s) {
         head(s); s.Ref(4).BoxFull(4, 2, 1, 1, 1).Ref(5).U8(15).I32(5).I32(4).U8(8);
       }, "primitive type 8"},
      {"boolean byte 2", [&](ShopStream& s) { head(s); s.Ref(4).BoxFull(4, 2, 1, 2, 1).Ref(5).White(5).End(); }, "not a boolean"},
      {"reference never defined", [&](ShopStream& s) { head(s); s.Ref(4).BoxFull(4, 2, 1, 1, 1).Ref(5).End(); }, "never defined"},
      {"reference to id 0", [&](ShopStream& s) { head(s); s.Ref(0).End(); }, "id 0"},
      {"an unreachable box", [&](ShopStream& s) {
         // Box 6 is well formed and shares colour 5, but no slot refers to it. Dropping it
         // silently would lose a box, so it is an error.
         head(s); s.Ref(4).BoxFull(4, 2, 1, 1, 1).Ref(5).White(5).BoxWithId(6, 4, 0, 0, 0).Ref(5).End();
       }, "box 6 is not in the list"},
      {"an unreachable colour", [&](ShopStream& s) { head(s); s.Ref(4).BoxFull(4, 2, 1, 1, 1).Ref(5).White(5).White(6).End(); }, "colour 6"},
      {"a string object", [&](ShopStream& s) { head(s); s.U8(6).I32(4).Str("hi"); }, "BinaryObjectString"},
      {"a boxed primitive", [&](ShopStream& s) { head(s); s.U8(8).U8(8).I32(4); }, "MemberPrimitiveTyped"},
      {"a class without member types", [&](ShopStream& s) { head(s); s.U8(3).I32(4).Str("Box"); }, "ClassWithMembers"},
      {"an object array", [&](ShopStream& s) { head(s); s.U8(16).I32(4).I32(1); }, "ArraySingleObject"},
      {"an unknown record type", [&](ShopStream& s) { head(s); s.U8(19); }, "record type 19"},
      {"no end record", [&](ShopStream& s) { head(s); s.Ref(4).BoxFull(4, 2, 1, 1, 1).Ref(5).White(5); }, "no end record"},
      {"bytes after the end", [&](ShopStream& s) { head(s); s.Ref(4).BoxFull(4, 2, 1, 1, 1).Ref(5).White(5).End().U8(0); }, "after the end"},
      {"Box with a fifth member", [&](ShopStream& s) {
         // The stream ends right after the member count, so the refusal has to come from the count
         // itself, before any name is read.
         head(s); s.Ref(4).U8(5).I32(4).Str("Box").I32(5);
       }, "5 members"},
      {"Box with an int flag", [&](ShopStream& s) {
         head(s); s.Ref(4).U8(5).I32(4).Str("Box").I32(4).Str("unlocked").Str("painted").Str("selected").Str("colorValue");
         // The type bytes are the usual ones, three primitives and a primitive array; the fault is
         // the detail that follows, 8 (Int32) where a flag needs 1 (Boolean).
         s.U8(0).U8(0).U8(0).U8(7).U8(8);
       }, "member unlocked has primitive type 8"},
      {"Box member named twice", [&](ShopStream& s) {
         head(s); s.Ref(4).U8(5).I32(4).Str("Box").I32(4).Str("unlocked").Str("unlocked");
       }, "appears twice"},
      {"Box from another library than the list's", [&](ShopStream& s) {
         head(s); s.Library(7, "Other, Version=1.0.0.0").Ref(4).BoxFull(4, 7, 1, 1, 1);
       }, "two libraries"},
      {"library used before it is defined", [&](ShopStream& s) {
         s.Header(1).List(1, 2, kLib);
       }, "library id 2 is not defined"},
      {"library defined twice", [&](ShopStream& s) { s.Header(1).Library(2, "A").Library(2, "A"); }, "defined twice"},
      {"a second list", [&](ShopStream& s) { head(s, 0, 0); s.List(8, 2, kLib); }, "a second list"},
      {"a second Box[]", [&](ShopStream& s) { head(s, 0, 0); s.Items(8, 0, 2); }, "a second Box[]"},
      {"multi-dimensional Box[]", [&](ShopStream& s) {
         // The 2 after the id is the array type for a rectangular array, followed by a rank of 2;
         // the record is refused before any lengths are given.
         s.Header(1).Library(2, kLib).List(1, 2, kLib).Ref(3).Int(0).Int(0).U8(7).I32(3).U8(2).I32(2);
       }, "array type 2"},
      {"a root that is a box", [&](ShopStream& s) {
         s.Header(4).Library(2, kLib).BoxFull(4, 2, 1, 1, 1).Ref(5).White(5).End();
       }, "the root (id 4) is a Box"},
      {"a name longer than the file", [&](ShopStream& s) { s.Header(1).U8(12).I32(2).U8(0xFF).U8(0xFF).U8(0xFF).U8(0xFF).U8(0x07); }, "needs 2147483647 bytes"},
      {"a six-byte string length", [&](ShopStream& s) { s.Header(1).U8(12).I32(2).U8(0xFF).U8(0xFF).U8(0xFF).U8(0xFF).U8(0x8F); }, "bad string length"},
      {"format version 2.0", [&](ShopStream& s) { s.U8(0).I32(1).I32(-1).I32(2).I32(0); }, "format version 2.0"},
      {"Box[] of two billion slots", [&](ShopStream& s) { head(s, 0, 0x7FFFFFFF); }, "beyond any list's capacity"},
  };
  for (const auto& c : cases) {
    ShopStream s;
    c.build(s);
    const ShopDecodeResult r = ShopFile::Decode(s.bytes);
    EXPECT_FALSE(r.ok) << c.what;
    // Checking the words as well as the refusal keeps a case from passing because its stream is
    // broken in some other way than the one intended.
    EXPECT_NE(r.reason.find(c.words), std::string::npos) << c.what << ": " << r.reason;
  }
}

}  // namespace
}  // namespace hm
