// Where a system package put the program's shared files. A Linux package
// installs the programs in <prefix>/lib/quorvan-assistant/ and the files
// every user's installation starts from (the resource files and a
// "package-version" file) in <prefix>/share/quorvan-assistant/.
#pragma once
#include <string>

// The host path of the shared folder of the package the running program
// came from; "" when it was not installed by a package (a build tree, or an
// installation made by the installation finisher). The Windows build has no
// such package and always answers "".
std::string plat_package_folder();
