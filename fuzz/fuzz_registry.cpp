// The registry file's reader on any text: it never reads out of bounds, and
// whatever it accepts is written back into a text that reads back to the
// same keys and values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/registry_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  reg_tree tree;
  std::string error;
  if (!reg_parse(reinterpret_cast<const char*>(data), size, tree, error)) return 0;
  const std::string text = reg_format(tree);
  reg_tree back;
  if (!reg_parse(text.data(), text.size(), back, error)) std::abort();
  if (back.keys.size() != tree.keys.size()) std::abort();
  for (size_t k = 0; k < tree.keys.size(); ++k) {
    if (back.keys[k].path != tree.keys[k].path) std::abort();
    if (back.keys[k].values.size() != tree.keys[k].values.size()) std::abort();
    for (size_t v = 0; v < tree.keys[k].values.size(); ++v) {
      const reg_value& a = tree.keys[k].values[v];
      const reg_value& b = back.keys[k].values[v];
      if (a.name != b.name || a.type != b.type || a.data != b.data) std::abort();
    }
  }
  return 0;
}
