#pragma once

// Inside the analysis library only.
namespace analysis {

// Where `f` crosses zero between `low` and `high`, at which it takes the values `atLow` and
// `atHigh` of opposite signs: false position in its Illinois form, which halves the weight of
// an end that stays put twice running. A handful of rounds where halving the bracket takes
// dozens. Runs at most `rounds` rounds, and stops once `closeEnough(low, high)`.
template <typename Function, typename CloseEnough>
double falsePosition(const Function& f, double low, double high, double atLow, double atHigh,
                     int rounds, const CloseEnough& closeEnough)
{
    int side = 0;
    for (int round = 0; round < rounds && !closeEnough(low, high); ++round) {
        const double next = (low * atHigh - high * atLow) / (atHigh - atLow);
        const double atNext = f(next);
        if (atNext == 0)
            return next;
        if ((atNext > 0) == (atLow > 0)) {
            low = next;
            atLow = atNext;
            if (side == -1)
                atHigh /= 2;
            side = -1;
        } else {
            high = next;
            atHigh = atNext;
            if (side == 1)
                atLow /= 2;
            side = 1;
        }
    }
    return (low * atHigh - high * atLow) / (atHigh - atLow);
}

} // namespace analysis
