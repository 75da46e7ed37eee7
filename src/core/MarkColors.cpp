#include "core/MarkColors.h"

namespace MarkColors {

std::optional<qint32> valueOf(const QString& name)
{
    const QString trimmed = name.trimmed();
    for (const NamedColor& c : kTable)
        if (trimmed == QLatin1String(c.name))
            return c.value;
    return std::nullopt;
}

int indexOf(qint32 value)
{
    for (std::size_t i = 0; i < kTable.size(); ++i)
        if (kTable[i].value == value)
            return int(i);
    return -1;
}

} // namespace MarkColors
