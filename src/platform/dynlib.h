// Dynamic libraries loaded at run time: load by name or path, look up an
// entry point by name, unload.
#pragma once

struct plat_library;

// A name without a slash is searched where the system looks for libraries;
// nullptr when the library cannot be loaded.
plat_library* plat_library_load(const char* path);
// The address of the named entry point, or nullptr when the library has none.
void* plat_library_symbol(plat_library* library, const char* name);
// Null is allowed. The library stays in memory while another load of it is
// held.
void plat_library_unload(plat_library* library);
