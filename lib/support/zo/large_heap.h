// The memory of a program that fills megabytes of blocks of its own and of
// the libraries it calls (a glTF model's buffers and the reader's values of
// it), most of it taken once and filled at once.
#pragma once

namespace zo {

// For the rest of the program's run, every block of up to 32 MB comes from
// one heap, grown 64 MB at a time, given back only at the end, and backed by
// huge pages where the system offers them to a program that asks: a page
// fault for every 2 MB filled instead of every 4 kB (zoimport of a model of
// 65,535 polygons: 5,300 page faults to 900). Called once, at the program's
// start: it changes the allocator of the whole process, which a library
// leaves to its user.
void takeLargeHeap();

}  // namespace zo
