// The per-user part of a package installation. A system package puts the
// programs and the shipped resource files in shared folders; each user's
// data folder (and so each user's store) is filled by the assistant itself:
// at the first start, and at the first start after each upgrade, the
// package's resource files are copied into the data folder, where the
// import of the same start-up takes them into the store.
#pragma once

// The name of the file in the data folder that records which package
// version was copied there last (its text, e.g. "4.1.0").
constexpr const char* package_stamp_name = "Quorvan Assistant Package Version";

// Copies `package_folder`/rsc/*.rsc into the data folder when the data
// folder's stamp differs from `package_folder`/package-version, then writes
// the stamp. Returns the number of files copied (0 when the stamp was
// current or `package_folder` is empty), or -1 when a file could not be
// copied: the user is told, and the stamp is left so the next start tries
// again.
int package_resources_refresh(const char* package_folder);
