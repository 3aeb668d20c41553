/*
 * Gives the client's id from the build-time BALVEK_APP_ID and its shared data folder from the
 * running program's location.
 */
#include "app/InstallFolders.h"

#include <filesystem>

#include "app/DataFolder.h"

namespace balvek::app {

const char* AppId() { return BALVEK_APP_ID; }

std::string SharedDataFolder() {
  const std::string program = ProgramPath();
  if (program.empty()) return {};
  // Two levels up from the program file, then "share": /usr/bin/balvek gives /usr/share.
  return (std::filesystem::path(program).parent_path().parent_path() / "share").string();
}

}  // namespace balvek::app
