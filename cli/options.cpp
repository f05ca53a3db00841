/*
 * Reads an argument list as option and value pairs, handing each to a callback and stopping at the
 * first problem text.
 */
#include "cli/options.h"

namespace vb::cli {

std::string WalkOptions(const std::vector<std::string>& rest,
                        const std::function<std::string(const std::string&, const std::string&)>& take) {
  for (size_t i = 0; i < rest.size(); ++i) {
    std::string option = rest[i];
    std::string value;
    if (!option.starts_with("--")) return "unexpected argument \"" + option + "\"";
    // Splits at the first '=': "--a=b=c" gives "--a" and "b=c", and "--a=" gives an empty value.
    if (const size_t equals = option.find('='); equals != std::string::npos) {
      value = option.substr(equals + 1);
      option.resize(equals);
    } else {
      if (i + 1 >= rest.size()) return option + " needs a value";
      value = rest[++i];
    }
    if (std::string problem = take(option, value); !problem.empty()) return problem;
  }
  return {};
}

}  // namespace vb::cli
