// The options of vellbrook-cli's commands after the settings are taken
// (collect/settings.h): each command walks its own "--option value" and
// "--option=value" pairs through `WalkOptions` and says what it takes.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vb::cli {

// Gives each pair of `rest` to `take`, in order; the first problem (an
// argument that is no option, an option without its value, or what `take`
// returns), or empty when every pair was taken.
std::string WalkOptions(const std::vector<std::string>& rest,
                        const std::function<std::string(const std::string& option, const std::string& value)>& take);

}  // namespace vb::cli
