#include "archive/u_Stream.h"

#include <sys/mman.h>
#include <unistd.h>

void AdviseLargeBlock(void* Block, size_t Size) noexcept {
#ifdef MADV_HUGEPAGE
    // Only the whole pages inside the block; advice is a hint, a refusal changes nothing.
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (uintptr_t(Block) + page - 1) & ~(page - 1);
    const uintptr_t to = (uintptr_t(Block) + Size) & ~(page - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)Block, (void)Size;
#endif
}
