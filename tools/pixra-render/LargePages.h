#pragma once
// The memory of a program that draws one picture. Nearly all of pixra-render's own time
// goes to first touches of fresh memory (the pixel buffers of the image, the cell and
// the encoder): one page fault per 4 KiB, each costing tens of microseconds on a
// virtual machine. Large buffers are therefore taken from the heap, and the heap is
// grown once into a range the kernel may back with 2 MiB pages (transparent huge pages
// on request, the usual setting), which turns hundreds of faults into a few.

// Call first in main, before anything allocates a large buffer. Does nothing where the
// C library or the kernel offers none of this; the program works the same either way.
void UseLargePagesForLargeBuffers();
