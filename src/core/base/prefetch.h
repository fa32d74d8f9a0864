#pragma once

namespace zelq {

// Asks for memory that a pass will read soon: passes in sorted order read all over memory.
inline void Prefetch(const void *address)
{
#if defined(__GNUC__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

} // namespace zelq
