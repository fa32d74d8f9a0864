#pragma once

#include "outcome.h"

#include <filesystem>
#include <string_view>
#include <utility>

namespace zelq {

// A whole file mapped into memory for reading. Reading a package through the mapping spares
// the archive library a seek and a read call for every entry.
class MappedFile {
public:
    static Outcome<MappedFile> Open(const std::filesystem::path &file);

    MappedFile(MappedFile &&other) noexcept
        : address_(std::exchange(other.address_, nullptr)), size_(std::exchange(other.size_, 0))
    {
    }
    MappedFile &operator=(MappedFile &&other) noexcept
    {
        if (this != &other) {
            Unmap();
            address_ = std::exchange(other.address_, nullptr);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;
    ~MappedFile() { Unmap(); }

    std::string_view Bytes() const { return {static_cast<const char *>(address_), size_}; }

private:
    MappedFile(void *address, std::size_t size) : address_(address), size_(size) {}
    void Unmap(); // by the platform's own call; nothing when nothing is mapped

    void *address_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace zelq
