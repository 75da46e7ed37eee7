#include "core/NumberText.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace NumberText {

namespace {

// Rounds a non-negative value to `decimals` places, halves away from zero. glibc prints the
// exact binary value, so the decision is made on the true digits, not on a rounded copy.
std::string roundedDigits(double magnitude, int decimals)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.60f", magnitude);
    std::string s(buf);
    const std::size_t point = s.find('.');
    std::string intPart = s.substr(0, point);
    std::string frac = s.substr(point + 1);
    std::string kept = intPart + frac.substr(0, decimals);
    const bool roundUp = frac[decimals] >= '5';
    if (roundUp) {
        int i = int(kept.size()) - 1;
        while (i >= 0 && kept[i] == '9') {
            kept[i] = '0';
            --i;
        }
        if (i < 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[i];
    }
    const std::size_t intDigits = kept.size() - decimals;
    std::string result = kept.substr(0, intDigits);
    if (decimals > 0) {
        result += '.';
        result.append(kept, intDigits);
    }
    return result;
}

QString signedRounded(double value, int decimals)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    std::string digits = roundedDigits(std::fabs(value), decimals);
    const bool allZero = digits.find_first_not_of("0.") == std::string::npos;
    if (value < 0 && !allZero)
        digits.insert(digits.begin(), '-');
    return QString::fromStdString(digits);
}

} // namespace

QString general(float value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (value == 0)
        return QStringLiteral("0");
    // Seven significant digits, then written out in decimal however large or small the value.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6e", std::fabs(double(value)));
    const std::string s(buf);
    const std::size_t e = s.find('e');
    std::string digits = s.substr(0, 1) + s.substr(2, e - 2);
    digits.erase(digits.find_last_not_of('0') + 1);
    const int integerDigits = std::stoi(s.substr(e + 1)) + 1;
    std::string text;
    if (integerDigits <= 0)
        text = "0." + std::string(std::size_t(-integerDigits), '0') + digits;
    else if (std::size_t(integerDigits) >= digits.size())
        text = digits + std::string(integerDigits - digits.size(), '0');
    else
        text = digits.substr(0, integerDigits) + "." + digits.substr(integerDigits);
    if (value < 0)
        text.insert(text.begin(), '-');
    return QString::fromStdString(text);
}

QString fixed2(double value) { return signedRounded(value, 2); }

QString percent2(double value) { return signedRounded(value * 100.0, 2) + QLatin1Char('%'); }

QString twoDigits(double value)
{
    QString text = signedRounded(value, 0);
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        text.remove(0, 1);
    if (text.size() < 2)
        text.prepend(QLatin1Char('0'));
    return negative ? QLatin1Char('-') + text : text;
}

double numericPrefixValue(const QString& text)
{
    std::string number;
    bool seenDigit = false, seenPoint = false, seenExponent = false;
    for (const QChar qc : text) {
        if (qc == QLatin1Char(' ') || qc == QLatin1Char('\t') || qc == QLatin1Char('\n') ||
            qc == QLatin1Char('\r'))
            continue;
        const char c = qc.toLatin1();
        const bool atStart = number.empty();
        const bool afterExponent = !number.empty() && (number.back() == 'e');
        if (c >= '0' && c <= '9') {
            number += c;
            if (!seenExponent)
                seenDigit = true;
        } else if ((c == '+' || c == '-') && (atStart || afterExponent)) {
            number += c;
        } else if (c == '.' && !seenPoint && !seenExponent) {
            number += c;
            seenPoint = true;
        } else if ((c == 'e' || c == 'E') && seenDigit && !seenExponent) {
            number += 'e';
            seenExponent = true;
        } else {
            break;
        }
    }
    // An exponent marker without digits does not belong to the number.
    while (!number.empty() &&
           (number.back() == 'e' || number.back() == '+' || number.back() == '-')) {
        const char last = number.back();
        number.pop_back();
        if (last == 'e')
            break;
    }
    if (!seenDigit)
        return 0.0;
    return std::strtod(number.c_str(), nullptr);
}

} // namespace NumberText
