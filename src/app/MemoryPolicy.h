#pragma once

// How the process asks the C library for memory. Snapshots come and go as
// blocks of tens or hundreds of megabytes. Once such a block has been freed,
// glibc by default serves blocks of up to 32 MB from its heap and keeps up to
// 64 MB of freed heap: a download's growing buffer is then copied on the UI
// thread, and what one load needed for a moment stays with the process for
// good. Large blocks are mapped on their own instead, so that they grow in
// place and go back to the system when freed.
namespace MemoryPolicy {

// Call once, first thing in main().
void apply();

} // namespace MemoryPolicy
