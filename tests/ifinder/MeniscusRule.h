// Where the meniscus finder's rule puts the meniscus of a rendered tube.
#pragma once

// The rule's threshold fraction (a, b: 0.4, 0.6) or meniscus width in millimetres (0.3, 0.36) at
// column x: a up to 8.9 mm before the first fill line, b from 8.0 mm before it, linear between.
inline double meniscusValue(double x, double fillLine1, double a, double b, double ppm)
{
    const double aPos = fillLine1 - 8.9 * ppm;
    const double bPos = fillLine1 - 8.0 * ppm;
    if (x <= aPos)
        return a;
    if (x >= bPos)
        return b;
    return a + (x - aPos) * (b - a) / (bPos - aPos);
}

// The meniscus of a plasma start drawn at `meniscus` with a blur ramp of `ramp` columns: the walk
// stops at the first whole column past the threshold fraction f of the rise, (f - 0.5) × ramp past
// the drawn boundary, and adds the meniscus width there. `fillLine1` is the first fill line as the
// finder finds it (half a column before the drawn one).
inline double meniscusRuleColumn(double meniscus, double ramp, double fillLine1, double ppm)
{
    const double fraction = meniscusValue(meniscus, fillLine1, 0.4, 0.6, ppm);
    const double stop = meniscus + (fraction - 0.5) * ramp + 0.5;
    return stop + meniscusValue(stop, fillLine1, 0.3, 0.36, ppm) * ppm;
}
