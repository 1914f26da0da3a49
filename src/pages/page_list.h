// Registers every page built so far in the shell's page table, and the
// start-up work that belongs to pages (the setup record).
#pragma once

void pages_register_all();
