#include "collect/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace vb {

double LeadingNumber(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  if (at < text.size() && text[at] == '+') ++at;
  if (at >= text.size() || text[at] == '+') return 0;
  double value = 0;
  auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) return 0;
  return end == text.data() + at ? 0 : value;
}

double RoundHalfAway(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  const double scale = std::pow(10.0, decimals);
  const double magnitude = std::floor((std::fabs(value) + 1e-12) * scale + 0.5) / scale;
  if (magnitude == 0) return 0;  // never "-0"
  return value < 0 ? -magnitude : magnitude;
}

std::string NumberText(double value) {
  if (value == 0) return "0";
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 13);
  if (error != std::errc()) return "0";
  return std::string(buffer, end);
}

std::string FixedText(double value, int decimals) {
  const double rounded = RoundHalfAway(value, decimals);
  if (!std::isfinite(rounded)) return NumberText(rounded);
  const double scale = std::pow(10.0, decimals);
  const double units = std::fabs(rounded) * scale;
  if (units >= 9.0e15) {  // beyond exact integers: let printf do it
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, rounded);
    return buffer;
  }
  // Work in whole units of the last decimal so no binary fraction shows.
  unsigned long long whole = static_cast<unsigned long long>(std::llround(units));
  std::string digits = std::to_string(whole);
  if (static_cast<int>(digits.size()) <= decimals) digits.insert(0, decimals + 1 - digits.size(), '0');
  std::string text = rounded < 0 ? "-" : "";
  text += digits.substr(0, digits.size() - decimals);
  if (decimals > 0) {
    text += '.';
    text += digits.substr(digits.size() - decimals);
  }
  return text;
}

}  // namespace vb
