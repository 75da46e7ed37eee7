#pragma once

#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>

// The eight named colours offered for marker lines and number labels, in list order.
namespace MarkColors {

struct NamedColor {
    const char* name;
    qint32 value; // red in the low byte
};

inline constexpr std::array<NamedColor, 8> kTable{{{"Black", 0x000000},
                                                   {"White", 0xFFFFFF},
                                                   {"Yellow", 0x00FFFF},
                                                   {"Blue", 0xFF0000},
                                                   {"Green", 0x00FF00},
                                                   {"Cyan", 0xFFFF00},
                                                   {"Red", 0x0000FF},
                                                   {"Magenta", 0xFF00FF}}};

// The colour of a name, blanks around it ignored; none for any other text.
std::optional<qint32> valueOf(const QString& name);

// 0-based position of a colour value in the table, or -1.
int indexOf(qint32 value);

} // namespace MarkColors
