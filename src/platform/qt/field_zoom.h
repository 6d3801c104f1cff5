// How the playfield's own pixels become device pixels on a screen of any scale: each one a
// square block of k x k device pixels, k whole, with black margin taking up whatever a
// fractional device pixel ratio leaves over. Plain arithmetic, so that drawing, pointer positions,
// the window's geometry and the pointer's hold all use the same numbers.
#pragma once

namespace drovik::qt {

// The zoom for a screen with `ratio` device pixels per logical pixel and room for a client area
// of `roomWidth` x `roomHeight` device pixels: the ratio rounded half up, as Qt rounds a
// screen's own scale factor (so 1.5 from the environment zooms as 144 dots an inch do), made
// smaller while the field would not fit, never below 1.
int ZoomFor(double ratio, int roomWidth, int roomHeight);

// The view's logical extent along one axis for `fieldPixels` zoomed by `zoom`: under a
// fractional ratio with at least one spare device pixel, as the view may start between two
// device pixels.
int ViewExtent(int fieldPixels, int zoom, double ratio);

// The first device pixel of the zoomed image along one axis, for a view whose edge stands at
// device coordinate `viewStart` (fractional under a fractional ratio) and spans `viewExtent`
// device pixels: on a whole device pixel inside the view, the spare room split about evenly.
int ImageStart(double viewStart, double viewExtent, int imageExtent);

// The field pixel under device coordinate `device` (fractional, as a logical position times the
// ratio gives it), for an image starting at `imageStart`: the one whose block is drawn there.
int FieldPixelAt(double device, int imageStart, int zoom);

// floor(a / b) for b > 0, for device positions left of or above a screen's origin.
int FloorDiv(int a, int b);

}  // namespace drovik::qt
