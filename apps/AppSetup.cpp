#include "apps/AppSetup.h"

#include "platform/DataDir.h"
#include "platform/FileIO.h"
#include "platform/Log.h"

namespace hm {

std::string AppData::PrepareFolder(const std::string& flag) {
  DataDir::Set(DataDir::Resolve(flag));
  if (!FileIO::MakeDirs(DataDir::Path())) Log::Write("Data folder not usable: " + DataDir::Path());
  return DataDir::Path() + "/" + Prefs::kFileName;
}

AppData::AppData(const std::string& dataDirFlag) : prefs_(PrepareFolder(dataDirFlag)) { Prefs::Install(&prefs_); }

AppData::~AppData() { Prefs::Install(nullptr); }

}  // namespace hm
