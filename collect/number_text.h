// Numbers to text and back, as every collected cell and progress text
// writes them.
//
//  - A text becomes a number by its leading number (as atof reads it), 0
//    when there is none.
//  - Rounding to n decimals rounds halves away from zero after adding 1e-12
//    to the magnitude, so 7.125 -> 7.13 and 0.12345 x 100 -> 12.35.
//  - A floating-point number becomes the shortest text of at most 13
//    significant digits ("%.13g"): 45.38, 45, 3700.
//  - A fixed-decimal text is padded with zeros: 12.30, 8.00.
//  - A whole number is read strictly: decimal digits only, within bounds.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vb {

double LeadingNumber(std::string_view text);
double RoundHalfAway(double value, int decimals);
std::string NumberText(double value);                     // "%.13g"
std::string FixedText(double value, int decimals);        // rounded, exactly `decimals` decimals
// The same texts appended to `out`, so a run over many records fills one
// buffer instead of making a string per number.
void AppendNumberText(std::string& out, double value);
void AppendFixedText(std::string& out, double value, int decimals);

// `text` as a decimal number from `low` to `high`; nullopt for anything else
// (a sign, spaces, other characters, an empty text, a number out of range).
std::optional<int> WholeNumber(std::string_view text, int low, int high);

}  // namespace vb
