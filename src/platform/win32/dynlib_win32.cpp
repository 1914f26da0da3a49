// Dynamic libraries through LoadLibraryA.
#include <windows.h>

#include "platform/dynlib.h"

plat_library* plat_library_load(const char* path) {
  if (!path || !*path) return nullptr;
  // No "DLL not found" box from the system: a missing library is only a
  // failed load here, which the caller reports itself.
  const UINT old_mode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE m = ::LoadLibraryA(path);
  ::SetErrorMode(old_mode);
  return reinterpret_cast<plat_library*>(m);
}

void* plat_library_symbol(plat_library* library, const char* name) {
  if (!library || !name) return nullptr;
  return reinterpret_cast<void*>(::GetProcAddress(reinterpret_cast<HMODULE>(library), name));
}

void plat_library_unload(plat_library* library) {
  if (library) ::FreeLibrary(reinterpret_cast<HMODULE>(library));
}
