#include "collect/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>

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

namespace {

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// 10^decimals, from the table where it reaches.
double Scale(int decimals) {
  return decimals >= 0 && decimals < static_cast<int>(std::size(kPowersOfTen)) ? kPowersOfTen[decimals]
                                                                                 : std::pow(10.0, decimals);
}

// Appends `units` / 10^decimals with exactly `decimals` decimals.
void AppendUnits(std::string& out, bool negative, unsigned long long units, int decimals) {
  char digits[24];
  const int count = static_cast<int>(std::to_chars(digits, digits + sizeof digits, units).ptr - digits);
  if (negative) out += '-';
  if (count > decimals) {
    out.append(digits, static_cast<size_t>(count - decimals));
  } else {
    out += '0';
  }
  if (decimals > 0) {
    out += '.';
    if (count < decimals) out.append(static_cast<size_t>(decimals - count), '0');
    out.append(digits + std::max(count - decimals, 0), static_cast<size_t>(std::min(count, decimals)));
  }
}

}  // namespace

double RoundHalfAway(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  const double scale = Scale(decimals);
  const double magnitude = std::floor((std::fabs(value) + 1e-12) * scale + 0.5) / scale;
  if (magnitude == 0) return 0;  // never "-0"
  return value < 0 ? -magnitude : magnitude;
}

std::string NumberText(double value) {
  std::string text;
  AppendNumberText(text, value);
  return text;
}

void AppendNumberText(std::string& out, double value) {
  if (value == 0) {
    out += '0';
    return;
  }
  // A value that is a decimal of at most four places and 13 digits, from
  // 0.0001 up (where "%.13g" writes no exponent), is that decimal: doubles
  // lie far closer together than a unit of its 13th digit. The fewest
  // places that give the value back spell it without trailing zeros.
  const double magnitude = std::fabs(value);
  if (magnitude >= 1e-4 && magnitude < 1e13) {
    for (int decimals = 0; decimals <= 4; ++decimals) {
      const double scaled = magnitude * kPowersOfTen[decimals];
      if (scaled >= 1e13) break;
      const auto units = static_cast<unsigned long long>(scaled + 0.5);
      if (static_cast<double>(units) / kPowersOfTen[decimals] != magnitude) continue;
      AppendUnits(out, value < 0, units, decimals);
      return;
    }
  }
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 13);
  if (error != std::errc()) {
    out += '0';
    return;
  }
  out.append(buffer, end);
}

std::string FixedText(double value, int decimals) {
  std::string text;
  AppendFixedText(text, value, decimals);
  return text;
}

void AppendFixedText(std::string& out, double value, int decimals) {
  const double rounded = RoundHalfAway(value, decimals);
  if (!std::isfinite(rounded)) {
    AppendNumberText(out, rounded);
    return;
  }
  const double units = std::fabs(rounded) * Scale(decimals);
  if (units >= 9.0e15) {  // beyond exact integers: let printf do it
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, rounded);
    out += buffer;
    return;
  }
  // Work in whole units of the last decimal so no binary fraction shows.
  AppendUnits(out, rounded < 0, static_cast<unsigned long long>(std::llround(units)), decimals);
}

std::optional<int> WholeNumber(std::string_view text, int low, int high) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

}  // namespace vb
