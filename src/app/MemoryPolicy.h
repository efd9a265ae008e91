#pragma once

// How the process asks the C library for memory. Snapshots come and go as
// blocks of tens or hundreds of megabytes. Once such a block has been freed,
// glibc by default serves blocks of up to 32 MB from its heap and keeps up to
// 64 MB of freed heap: what one load needed for a moment then stays with the
// process for good. Blocks of a few megabytes and more are mapped on their
// own instead, so that they grow in place and go back to the system when
// freed; smaller ones, such as the pieces a download arrives in, come from
// the heap and are used again, instead of being mapped and faulted in afresh
// for every piece.
namespace MemoryPolicy {

// Call once, first thing in main().
void apply();

} // namespace MemoryPolicy
