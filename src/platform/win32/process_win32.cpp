// Processes on Windows: the process list from a Toolhelp snapshot, children
// started with CreateProcessA.
#include <windows.h>
#include <tlhelp32.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/process.h"

namespace {
// The backend behind plat_process_find and plat_process_is; null means the system one, and
// plat_process_use swaps it atomically.
std::atomic<const plat_process_backend*> active{nullptr};

const plat_process_backend* backend() {
  const plat_process_backend* b = active.load();
  return b ? b : &plat_process_system_backend;
}

// Only the first plat_process_name_compare characters are compared, so names that agree up to
// there match even if they differ after it.
bool name_matches(const char* exe, const char* wanted) {
  return std::strncmp(exe, wanted, plat_process_name_compare) == 0;
}

// The first match in snapshot order, or 0 when none; 0 can stand for "not found" because entries
// with id 0 are never reported.
int32_t system_find(const char* name) {
  int32_t id = 0;
  return plat_process_find_all(name, &id, 1) > 0 ? id : 0;
}

// A fresh snapshot is searched for the id; the result is true only if that process still exists
// and its executable name matches.
bool system_is(int32_t id, const char* name) {
  if (id <= 0 || !name) return false;
  HANDLE snap = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32 e{};
  e.dwSize = sizeof e;
  bool found = false;
  for (BOOL more = ::Process32First(snap, &e); more; more = ::Process32Next(snap, &e))
    if (e.th32ProcessID == DWORD(id)) {
      found = name_matches(e.szExeFile, name);
      break;
    }
  ::CloseHandle(snap);
  return found;
}

// The children this process started, by id, with their handles.
std::mutex children_lock;
// Each handle stays open until plat_process_done sees the child end or plat_process_kill ends it,
// so the exit code can still be read.
std::map<int32_t, HANDLE> children;

// One argument as CreateProcess's command line parser reads it back.
std::string quoted(const char* arg) {
  std::string out = "\"";
  size_t backslashes = 0;
  for (const char* p = arg; *p; ++p) {
    if (*p == '\\') {
      ++backslashes;
      continue;
    }
    if (*p == '"') out.append(backslashes * 2 + 1, '\\');
    else out.append(backslashes, '\\');
    backslashes = 0;
    out += *p;
  }
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}
}  // namespace

const plat_process_backend plat_process_system_backend = {system_find, system_is};

void plat_process_use(const plat_process_backend* b) { active.store(b); }

int32_t plat_process_find(const char* name) { return name ? backend()->find(name) : 0; }

bool plat_process_is(int32_t id, const char* name) { return name && backend()->is(id, name); }

// At most max ids are written, and the count written is returned.
int plat_process_find_all(const char* name, int32_t* ids, int max) {
  if (!name || !ids || max <= 0) return 0;
  HANDLE snap = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32 e{};
  e.dwSize = sizeof e;
  int count = 0;
  for (BOOL more = ::Process32First(snap, &e); more && count < max; more = ::Process32Next(snap, &e))
    if (e.th32ProcessID != 0 && name_matches(e.szExeFile, name)) ids[count++] = int32_t(e.th32ProcessID);
  ::CloseHandle(snap);
  return count;
}

void plat_process_clock_ahead(uint64_t) {}

int32_t plat_process_self() { return int32_t(::GetCurrentProcessId()); }

// argv[0] is also passed as the application name, so the system does not search the path for it; 0
// means the child was not started.
int32_t plat_process_start(const char* const* argv, const char* output_path) {
  if (!argv || !argv[0]) return 0;
  std::string command;
  for (const char* const* a = argv; *a; ++a) {
    if (a != argv) command += ' ';
    command += quoted(*a);
  }
  STARTUPINFOA si{};
  si.cb = sizeof si;
  HANDLE output = INVALID_HANDLE_VALUE;
  if (output_path) {
    // The handle is made inheritable so the child can write its output and errors to the file,
    // while input stays the parent's.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    output = ::CreateFileA(output_path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE) return 0;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = output;
    si.hStdError = output;
  }
  PROCESS_INFORMATION pi{};
  // CreateProcessA may write into its command line, so it gets a writable copy.
  std::vector<char> line(command.begin(), command.end());
  line.push_back(0);
  const BOOL ok = ::CreateProcessA(argv[0], line.data(), nullptr, nullptr, output_path ? TRUE : FALSE, 0, nullptr,
                                   nullptr, &si, &pi);
  // The child holds its own inherited copy, so the parent's handle is closed whether or not the
  // start succeeded.
  if (output != INVALID_HANDLE_VALUE) ::CloseHandle(output);
  if (!ok) return 0;
  ::CloseHandle(pi.hThread);
  std::lock_guard<std::mutex> hold(children_lock);
  children[int32_t(pi.dwProcessId)] = pi.hProcess;
  return int32_t(pi.dwProcessId);
}

// Never blocks: false while the child runs or for an unknown id; once it ends, its handle is
// closed and its entry removed, so a second call returns false.
bool plat_process_done(int32_t id, int& exit_code) {
  HANDLE h;
  {
    std::lock_guard<std::mutex> hold(children_lock);
    const auto it = children.find(id);
    if (it == children.end()) return false;
    h = it->second;
  }
  if (::WaitForSingleObject(h, 0) != WAIT_OBJECT_0) return false;
  DWORD code = 0;
  ::GetExitCodeProcess(h, &code);
  exit_code = int(code);
  ::CloseHandle(h);
  std::lock_guard<std::mutex> hold(children_lock);
  children.erase(id);
  return true;
}

// The entry is removed under the lock first, so plat_process_done cannot close the same handle;
// the wait makes sure the child is gone on return.
void plat_process_kill(int32_t id) {
  HANDLE h;
  {
    std::lock_guard<std::mutex> hold(children_lock);
    const auto it = children.find(id);
    if (it == children.end()) return;
    h = it->second;
    children.erase(it);
  }
  ::TerminateProcess(h, 1);
  ::WaitForSingleObject(h, INFINITE);
  ::CloseHandle(h);
}
