// The default-font choice of kit start-up, apart from the system so that
// its fallbacks can be tried with any set of installed families.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vb {

// The kit's default face: "宋体" when it exists, else the system caption
// face (read as "宋体" when it is "Tahoma" or unknown) when that exists,
// else the first family the system has (`firstInstalled`, empty when it
// has none).
std::string ChooseDefaultFontFace(const std::function<bool(std::string_view)>& exists,
                                  std::optional<std::string> captionFace, std::string_view firstInstalled);

}  // namespace vb
