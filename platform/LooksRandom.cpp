#include "platform/LooksRandom.h"

#include "platform/Pcg32.h"

namespace hm {
namespace {
Pcg32 g_rng;
constexpr uint64_t kStream = 0x4c4f4f4b53ULL;  // never a seed's own stream selector by accident of use
}  // namespace

void LooksRandom::Seed(uint64_t seed) { g_rng.Seed(seed, kStream); }
float LooksRandom::Value() { return g_rng.Value(); }
float LooksRandom::Range(float min, float max) { return g_rng.Range(min, max); }
int LooksRandom::Range(int min, int max) { return g_rng.Range(min, max); }

}  // namespace hm
