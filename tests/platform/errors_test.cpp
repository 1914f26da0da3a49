// The system's error numbers the finisher and its tests name through the
// platform layer (plat_error_in_use and the others) are this system's own:
// a file another program holds for a moment is EBUSY or ETXTBSY here, and
// only those pass by themselves.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/files.h"

TEST(SystemErrors, TheNamedNumbersAreThisSystemsAndOnlyBusyOnesPass) {
  EXPECT_EQ(plat_error_in_use, EBUSY);
  EXPECT_EQ(plat_error_locked, ETXTBSY);
  EXPECT_EQ(plat_error_access_denied, EACCES);
  EXPECT_EQ(plat_error_not_a_folder, ENOTDIR);
  struct row {
    int error;
    bool passes;
  } rows[] = {{EBUSY, true}, {ETXTBSY, true}, {EACCES, false}, {ENOENT, false}, {ENOTDIR, false}, {EIO, false}, {0, false}};
  for (const row& r : rows) EXPECT_EQ(plat_error_transient(r.error), r.passes) << r.error;
}
