// The accessory projects in the store (the Main page lists them).
#pragma once
#include <cstdint>

constexpr int project_list_size = 18;
extern char project_list[project_list_size][32];
extern int16_t project_list_count;

// Rebuilds project_list from the store's "Acc. Project" files, in directory
// order; returns the count.
int project_list_refresh();
