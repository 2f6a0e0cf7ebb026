#pragma once

/** The editor's zoom steps: the nearest of 1.0, 1.25 and 1.5, the smaller on an exact
    tie; a non-finite value gives 1.0. */
float snapUiZoom (float zoom) noexcept;
