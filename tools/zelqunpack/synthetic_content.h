#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zelq {

// The kinds of made-up file content, chosen to compress like real game resources do.
enum class ContentKind {
    Text,    // scripts, markup, configuration: compresses about four to one
    Records, // tables, meshes, height maps: compresses about two to one
    Noise,   // already compressed media such as sound: does not compress
};

struct ContentRecipe {
    ContentKind kind = ContentKind::Text;
    std::uint64_t size = 0;
    std::uint64_t seed = 0;
};

// Produces a recipe's bytes in order; the same recipe always gives the same bytes,
// however they are read.
class ContentGenerator {
public:
    explicit ContentGenerator(const ContentRecipe &recipe);

    // Fills up to `capacity` bytes and returns how many; 0 at the end.
    std::size_t Read(unsigned char *out, std::size_t capacity);

private:
    void FillBlock();
    std::uint64_t NextRandom();

    ContentRecipe recipe_;
    std::uint64_t produced_ = 0;
    std::uint64_t random_;
    std::uint32_t recordNumber_ = 0;
    std::string block_;
    std::size_t blockAt_ = 0;
};

// A stable number for a text (FNV-1a), to derive seeds and sizes from paths.
std::uint64_t StableHash(std::string_view text);

} // namespace zelq
