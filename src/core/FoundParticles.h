#pragma once

#include <QtGlobal>
#include <vector>

// The particle numbers that the last Find particles recorded and that are still in the record.
// A number leaves the moment its particle is deleted, so that a number handed out again to a
// particle measured by hand is never taken for a found one.
class FoundParticles {
  public:
    // The numbers of a Find that recorded something; they replace those of the Find before.
    void replace(std::vector<qint16> numbers);
    void forget(qint16 number);
    void clear() { m_numbers.clear(); }
    bool empty() const { return m_numbers.empty(); }
    bool contains(qint16 number) const;
    const std::vector<qint16>& numbers() const { return m_numbers; } // ascending

  private:
    std::vector<qint16> m_numbers;
};
