/*
 * Plain names pass unchanged; names with a drive or separator go through the platform's read
 * mapping, and the given name is kept when that mapping yields nothing.
 */
#include "foundation/HostFileName.h"

#include "platform/File.h"

#include <cctype>
#include <cstring>

std::string HostFileName(const char* path) {
    if (!path) return "";
    const bool drive = std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
    if (!drive && !std::strpbrk(path, "\\/")) return path;
    std::string host = platform::MapPath(path, platform::PathUse::Read);
    return host.empty() ? path : host;
}
