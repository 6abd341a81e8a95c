#pragma once
// Text-frame data shown by a frame that does not own it: drawing lays out the frames its text
// anchors, which must not reach the frames sharing the data, so drawing works on copies.

#include <cstdint>

struct LFPB;

// When hfrh does not own pl's text-frame data and the text anchors frames, pl's text (as top
// object) and lines (whole) are replaced by copies, returned in *pctxt and *pclds; else both 0.
int32_t pgo_textcopies(LFPB* pl, int32_t hfrh, int32_t* pctxt, int32_t* pclds);
// Deletes what pgo_textcopies made (0 skipped); EMM_ECLEANUP when a copy would not go.
int32_t pgo_dropcopies(int32_t ctxt, int32_t clds);
