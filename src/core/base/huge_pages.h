#pragma once

#include <cstddef>
#include <vector>

namespace zelq {

// Asks the system to back the memory of a large, freshly allocated buffer with huge pages
// where it can: the first touch of each small page costs a fault, and a load of a large
// listing touches hundreds of megabytes. Call it before the buffer is written. Only the
// whole huge pages inside the buffer are affected; small buffers, and systems without the
// feature, are left alone. It changes nothing that the program can observe but its speed.
void AskForHugePages(const void *data, std::size_t bytes);

// Reserves room for `count` elements in an empty vector and asks for huge pages for it while it
// is still untouched. The room is only reserved: memory is taken as the vector grows into it.
template <typename T>
void ReserveLarge(std::vector<T> &vector, std::size_t count)
{
    vector.reserve(count);
    AskForHugePages(vector.data(), vector.capacity() * sizeof(T));
}

} // namespace zelq
