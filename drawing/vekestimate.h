// Estimated font metrics for drivers without fonts: the width tables and the estimator.
#pragma once

// Width in percent of the font size per byte value, for plain, bold, italic and bold italic.
extern const unsigned char vekHelveticaWidths[256][4];
extern const unsigned char vekTimesWidths[256][4];

// Computes the process-wide estimate for a typeface, style and size (positive points, negative
// pixels) on the active canvas's resolution.
void vekEstimateFont(int typeface, int style, int size);
void vekEstimateFontDim(int* max_width, int* height, int* ascent, int* descent);
void vekEstimateTextSize(const char* text, int* width, int* height);
