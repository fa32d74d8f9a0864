#include "core/base/huge_pages.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <sys/mman.h>

#include <cstdint>
#endif

namespace zelq {

#ifdef Q_OS_LINUX

void AskForHugePages(const void *data, std::size_t bytes)
{
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    // Below this, the few huge pages inside aren't worth a system call.
    constexpr std::size_t kWorthAsking = 4 * kHugePage;
    if (bytes < kWorthAsking)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (start + bytes) & ~(kHugePage - 1);
    if (end > first)
        madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE); // advice only: a refusal is harmless
}

#else

void AskForHugePages(const void *, std::size_t) {}

#endif

} // namespace zelq
