#pragma once

#include <juce_graphics/juce_graphics.h>

/** Decodes an embedded picture and rescales it once, with high-quality resampling, to
    the given height (width max(1, round(w0 x height / h0)), aspect kept), so painting
    never scales the large source. A null image when it does not decode or has no
    height. Message thread. */
juce::Image loadImageAtHeight (const void* data, size_t sizeInBytes, int height);
