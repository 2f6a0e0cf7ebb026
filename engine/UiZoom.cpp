#include "UiZoom.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

float snapUiZoom (float zoom) noexcept
{
    if (! std::isfinite (zoom))
        return 1.0f;

    // Outside the steps the nearest is the outer one; without this, a huge value is
    // equally far from all three in float arithmetic and would give 1.0.
    zoom = std::clamp (zoom, 1.0f, 1.5f);

    float best = 1.0f;
    for (const float candidate : { 1.0f, 1.25f, 1.5f })
        if (std::abs (zoom - best) > std::abs (zoom - candidate))
            best = candidate;
    return best;
}
