/*
 * Finds the package's shared folder from the running program's own file. The answer is non-empty
 * only when the program lies in a folder ending in /lib/quorvan-assistant and the sibling share
 * folder holds a readable package-version file; the answer is that share folder's resolved path,
 * without ".." steps.
 */
#include "platform/package.h"

#if !defined(_WIN32)
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>
#endif

std::string plat_package_folder() {
#if defined(_WIN32)
  return "";
#else
  char exe[PATH_MAX];
  // readlink does not end the name with a NUL, so one byte is kept for it.
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "";
  exe[n] = 0;
  std::string dir(exe);
  const size_t slash = dir.rfind('/');
  if (slash == std::string::npos) return "";
  dir.resize(slash);
  const std::string own = "/lib/quorvan-assistant";
  if (dir.size() < own.size() || dir.compare(dir.size() - own.size(), own.size(), own) != 0) return "";
  // <prefix>/lib/quorvan-assistant -> <prefix>/share/quorvan-assistant
  const std::string candidate = dir + "/../../share/quorvan-assistant";
  // This file tells a package's share folder from any other folder that merely has the same place.
  if (::access((candidate + "/package-version").c_str(), R_OK) != 0) return "";
  char resolved[PATH_MAX];
  if (!::realpath(candidate.c_str(), resolved)) return "";
  return resolved;
#endif
}
