#include "core/FoundParticles.h"

#include <algorithm>

void FoundParticles::replace(std::vector<qint16> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    m_numbers = std::move(numbers);
}

void FoundParticles::forget(qint16 number)
{
    const auto at = std::lower_bound(m_numbers.begin(), m_numbers.end(), number);
    if (at != m_numbers.end() && *at == number)
        m_numbers.erase(at);
}

bool FoundParticles::contains(qint16 number) const
{
    return std::binary_search(m_numbers.begin(), m_numbers.end(), number);
}
