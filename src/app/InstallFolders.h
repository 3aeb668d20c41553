#pragma once
// Where the client finds its own files: relative to the running program, so
// that the build tree (build/bin, build/share) and an installed tree
// (PREFIX/bin, PREFIX/share) both work.
#include <string>

namespace balvek::app {

// The client's application id: the name of its desktop entry, its icon and
// its AppStream description.
const char* AppId();

// PREFIX/share beside the running program's PREFIX/bin; empty when the
// system cannot tell where the program is.
std::string SharedDataFolder();

}  // namespace balvek::app
