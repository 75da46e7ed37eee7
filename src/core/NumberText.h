#pragma once

#include <QString>

// The number texts every window and report shares. All use "." as the decimal point,
// whatever the locale.
namespace NumberText {

// Shortest decimal text of a single value with at most 7 significant digits: 2.5, 3, 0.25,
// 8.099999; never an exponent form (12345678 gives 12345680, 0.000001 gives 0.000001).
QString general(float value);

// "###0.00", "#0.00" and "0.00": at least one integer digit, exactly two decimals, no grouping.
// Halves are rounded away from zero, on the exact binary value.
QString fixed2(double value);

// "0.00%": the value times 100 with two decimals and a percent sign (0.125 gives 12.50%).
QString percent2(double value);

// "00": a whole number with at least two digits.
QString twoDigits(double value);

// The value of the leading part of a text that reads as a decimal number. Blanks are
// ignored, reading stops at the first other character, no number gives 0 (1.2.3 gives 1.2).
double numericPrefixValue(const QString& text);

} // namespace NumberText
