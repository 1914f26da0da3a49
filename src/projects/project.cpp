// Placeholder until the project model lands: no projects are listed.
#include "projects/project.h"

char project_list[project_list_size][32] = {};
int16_t project_list_count = 0;

int project_list_refresh() {
  project_list_count = 0;
  return 0;
}
