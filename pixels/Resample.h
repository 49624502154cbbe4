#pragma once
// Classifying a region against a buffer and resampling it for display (zoom) with
// a separable cubic convolution.

#include "pixels/CImageData.h"
#include "pixels/CSampleFormat.h"
#include "pixels/CubicWeightCache.h"
#include "pixels/Rect.h"

// How `rect` (normalised in place) lies against the extent (0, 0, width, height):
//  0 equal, 1 inside and different, 2 overlapping in part, 3 apart (or empty),
// -1 containing the extent and larger. `clipped` receives the part inside the extent.
int ClassifyRegion(CRect& rect, int width, int height, CRect& clipped);

// Zooms the part of `rect` (source pixels, may reach beyond the source) that holds
// image data by `zoom` into `destination`, and answers where the destination's
// top-left corner lies inside the whole zoomed region.
CPoint ResampleRegion(const CImageData& source, CImageData& destination, CRect rect, double zoom,
                      CubicWeightCache& weights, CSampleFormat format = {});

// Resamples region `q` of the source to the destination's current size.
void ResampleCubic(const CImageData& source, CImageData& destination, const CRect& q,
                   CubicWeightCache& weights, CSampleFormat format = {});
