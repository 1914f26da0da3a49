// Process-level services: the named single-instance lock, time and sleeping.
#pragma once
#include <cstdint>

// Takes the named lock for this process; false when another holder has it
// (another instance runs). The lock is released by plat_instance_unlock or
// when the process ends.
bool plat_instance_lock(const char* name);
void plat_instance_unlock();

void plat_sleep_ms(uint32_t ms);
uint64_t plat_now_ms();
// CPU time used by this process so far, in microseconds.
uint64_t plat_cpu_time_us();

// Sets (or with nullptr removes) an environment variable of this process.
void plat_set_env(const char* name, const char* value);
