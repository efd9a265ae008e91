#pragma once

#include <cstddef>

// A large block that is about to be written from its start to its end (a
// download, the parser's tree, a feed's texts) is otherwise faulted in four
// kilobytes at a time, and on a virtual machine each fault costs several
// microseconds: reading a 150 MB document spent most of its time there.
// These ask the kernel to back such a block with huge pages where it offers
// them on request (transparent huge pages in "madvise" or "always" mode);
// elsewhere they cost one system call and change nothing. Nothing is
// written or reserved: a page is still only taken when first touched.
namespace HugePages {

// Below this a block is left alone: it holds at most one whole huge page. The
// application maps blocks from this size up on their own (MemoryPolicy).
inline constexpr std::size_t smallest = std::size_t(4) << 20;

// The whole block [begin, begin + size), which should be all of one
// allocation: only the huge pages wholly inside it are used, but the advice
// is given to every page it touches.
void prefer(void *begin, std::size_t size);

// The same for a whole block as the C library's allocator (malloc, new[]
// of a plain type) handed it out.
void preferForBlock(void *block);

// Gives back the memory of a large block [begin, begin + capacity) after its
// first `used` bytes, which stay as they are: the huge page its use ends in
// is split, and its unused part freed. The rest of the room stays reserved
// and reads as zeros if touched again. For a block that is never written past
// `used` again, whose room was reserved up front.
void releaseUnused(void *begin, std::size_t used, std::size_t capacity);

} // namespace HugePages
