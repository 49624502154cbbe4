#pragma once
// How the process keeps the memory of sample buffers.

// A series holds its decoded samples in buffers of a frame each (512 KB for a 512 x 512
// MR slice), hundreds of megabytes in all, allocated by the decoding threads and freed
// when its window closes. With the C library's defaults each buffer is its own mapping
// or sits in a per-thread heap that is handed back to the system when freed, so every
// series opened afterwards touches fresh pages again: one page fault per 4 KB (about
// 0.3 s for 100 MB on a virtual machine), and faults of several threads contend. Kept
// by the heap instead, freed samples are reused by the next series. Call it once, before
// any thread starts; false where the C library has no such setting.
bool KeepSampleMemoryForReuse();
