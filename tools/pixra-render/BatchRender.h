#pragma once
// The batch form of pixra-render: draws every file of the plan (every frame with
// --all-frames) into the output folder, on as many threads as the machine has cores,
// in one process. Progress goes to standard error ("n of N" per file); the files that
// could not be drawn or written are listed at the end with the reason.

#include "tools/pixra-render/RenderOptions.h"

// Needs the overlay fonts loaded. 0 when every picture was written, 1 when any file
// failed or the output folder cannot be made.
int RenderBatch(const CRenderOptions& options);
