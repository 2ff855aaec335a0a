/*
 * Keeps one process-wide seed source, null until Install sets the pointer.
 */
#include "platform/services/RunSeeds.h"

namespace hm {

namespace {
RunSeeds* g_seeds = nullptr;
}  // namespace

RunSeeds* RunSeeds::Installed() { return g_seeds; }

void RunSeeds::Install(RunSeeds* seeds) { g_seeds = seeds; }

}  // namespace hm
