// The name a person finds a file by on this machine. It sits below the error
// handler, which shows every file it reports this way, so it leans on the
// platform's path mapping alone.
#pragma once

#include <string>

// The host's own path for one of the game's (a name with a separator or a
// drive); any other name, one on a drive the host does not have, and null
// (as "") as they stand. For what is shown; files are opened by the game's
// own names.
std::string HostFileName(const char* path);
