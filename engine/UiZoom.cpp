#include "UiZoom.h"

#include <cmath>
#include <initializer_list>

float snapUiZoom (float zoom) noexcept
{
    if (! std::isfinite (zoom))
        return 1.0f;

    float best = 1.0f;
    for (const float candidate : { 1.0f, 1.25f, 1.5f })
        if (std::abs (zoom - best) > std::abs (zoom - candidate))
            best = candidate;
    return best;
}
