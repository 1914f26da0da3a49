// Dynamic libraries through dlopen.
#include "platform/dynlib.h"

#include <dlfcn.h>

plat_library* plat_library_load(const char* path) {
  if (!path || !*path) return nullptr;
  // Everything the library needs is bound at once, so a library that cannot
  // work fails here instead of at its first call.
  return static_cast<plat_library*>(::dlopen(path, RTLD_NOW | RTLD_LOCAL));
}

void* plat_library_symbol(plat_library* library, const char* name) {
  if (!library || !name) return nullptr;
  return ::dlsym(library, name);
}

void plat_library_unload(plat_library* library) {
  if (library) ::dlclose(library);
}
