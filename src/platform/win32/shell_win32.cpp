// The shell's side of an installation on Windows: shell links made by the
// shell's own IShellLink object, deletion at the next restart through the
// session manager (MoveFileEx), and SHChangeNotify.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/shell.h"

namespace {

std::wstring wide(const std::string& text) {
  const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::vector<wchar_t> out(size_t(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, out.data(), n);
  return std::wstring(out.data());
}

std::string folder_of(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

}  // namespace

bool plat_shortcut_write(const char* link, const char* target, const char* icon, const char* comment) {
  if (!link || !target) return false;
  const std::string link_path = plat_host_path(link);
  const std::string program = plat_host_path(target);
  // The shell's objects want a single-threaded apartment; a thread that has
  // one already keeps it (and its own CoUninitialize).
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const bool own_init = SUCCEEDED(init);
  bool saved = false;
  IShellLinkA* shell_link = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&shell_link));
  if (SUCCEEDED(hr) && shell_link) {
    shell_link->SetPath(program.c_str());
    shell_link->SetWorkingDirectory(folder_of(program).c_str());
    if (icon && *icon) shell_link->SetIconLocation(plat_host_path(icon).c_str(), 0);
    if (comment && *comment) shell_link->SetDescription(comment);
    IPersistFile* file = nullptr;
    hr = shell_link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    if (SUCCEEDED(hr) && file) {
      hr = file->Save(wide(link_path).c_str(), TRUE);
      saved = SUCCEEDED(hr);
      file->Release();
    }
    shell_link->Release();
  }
  if (own_init) CoUninitialize();
  if (!saved) SetLastError(HRESULT_FACILITY(hr) == FACILITY_WIN32 ? DWORD(HRESULT_CODE(hr)) : DWORD(hr));
  return saved;
}

const plat_shortcut_kind plat_shortcut_made = plat_shortcut_kind::shell_link;
const bool plat_delete_waits_for_restart = true;

bool plat_delete_at_restart(const char* win_path) {
  if (!win_path) return false;
  const std::string path = plat_host_path(win_path);
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;  // already gone
  const bool now = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryA(path.c_str()) != 0
                                                           : DeleteFileA(path.c_str()) != 0;
  if (now) return true;
  // Kept by the running program (or not yet empty): the session manager
  // deletes it while Windows restarts, in the order marked. Marking needs
  // the rights of an administrator, as the uninstaller has.
  return MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}

void plat_shell_associations_changed() { SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr); }
