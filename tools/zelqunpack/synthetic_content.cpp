/*
 * Produces file content from a recipe in blocks, so that large files never have to be held in
 * memory. Read copies out of the current block and calls FillBlock when it is used up; FillBlock
 * appends whole lines, records or numbers drawn from NextRandom. Only Read knows the wanted size,
 * so the last line or record may be cut short. The state only moves forward, and starting over
 * takes a new generator.
 */
#include "synthetic_content.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace zelq {

namespace {

constexpr std::size_t kBlockSize = 4096;

// The count must stay at 32, because FillBlock picks a word with a five-bit index.
constexpr std::array<std::string_view, 32> kWords{
    "spawn",  "wolf",    "bandit", "river",  "village", "quest",  "stage",   "reward",   "gold",  "sword",  "shield",
    "potion", "trigger", "on",     "enter",  "leave",   "dialog", "npc",     "merchant", "price", "health", "mana",
    "level",  "door",    "key",    "locked", "chest",   "timer",  "weather", "rain",     "night", "light"};

// Byte order fixed, so the same recipe gives the same bytes on every machine.
void AppendLittleEndian(std::string &block, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        block += static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

std::uint64_t StableHash(std::string_view text)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : text) {
        // Through unsigned char, non-ASCII bytes hash alike whether plain char is signed or not.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

ContentGenerator::ContentGenerator(const ContentRecipe &recipe)
    : recipe_(recipe), random_(recipe.seed ^ 0x9E3779B97F4A7C15ull)
{
    // A block ends with the item that crosses kBlockSize. The longest text line is 71 bytes (12
    // spaces, six words of up to nine with their blank, four digits, a newline), so 128 spare
    // bytes avoid a reallocation.
    block_.reserve(kBlockSize + 128);
}

// splitmix64: fast, and good enough to keep the compressor from finding patterns in noise.
std::uint64_t ContentGenerator::NextRandom()
{
    std::uint64_t z = (random_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

void ContentGenerator::FillBlock()
{
    block_.clear();
    blockAt_ = 0;
    switch (recipe_.kind) {
    case ContentKind::Text:
        while (block_.size() < kBlockSize) {
            // One number supplies the whole line from separate bits: 0-1 the indent, 2-3 the word
            // count of three to six, 8-37 the words, 40-49 the closing number.
            const std::uint64_t random = NextRandom();
            block_.append(static_cast<std::size_t>(random & 3) * 4, ' ');
            for (int word = 0; word < 3 + static_cast<int>((random >> 2) & 3); ++word) {
                block_ += kWords[(random >> (8 + word * 5)) & 31];
                block_ += ' ';
            }
            block_ += std::to_string((random >> 40) & 0x3FF);
            block_ += '\n';
        }
        break;
    case ContentKind::Records:
        while (block_.size() < kBlockSize) {
            const std::uint64_t random = NextRandom();
            // The record number is not reset between blocks, so it runs on through the file.
            // Records take 16 bytes, 256 to a block.
            AppendLittleEndian(block_, recordNumber_++, 4);
            AppendLittleEndian(block_, random & 0x3F, 4);
            AppendLittleEndian(block_, 0x3F800000u + ((random >> 8) & 0xFFF), 4);
            AppendLittleEndian(block_, (random >> 20) & 0x7, 4);
        }
        break;
    case ContentKind::Noise:
        while (block_.size() < kBlockSize) {
            AppendLittleEndian(block_, NextRandom(), 8);
        }
        break;
    }
}

std::size_t ContentGenerator::Read(unsigned char *out, std::size_t capacity)
{
    std::size_t filled = 0;
    while (filled < capacity && produced_ < recipe_.size) {
        // Also true on the first call, when the block is still empty.
        if (blockAt_ == block_.size())
            FillBlock();
        // The smallest of three limits: room in `out`, bytes left in the block, bytes left in the
        // recipe. A noise recipe of 5000 bytes takes 4096 from its first block and 904 from the
        // second.
        const std::size_t count = static_cast<std::size_t>(
            std::min<std::uint64_t>({capacity - filled, block_.size() - blockAt_, recipe_.size - produced_}));
        std::memcpy(out + filled, block_.data() + blockAt_, count);
        filled += count;
        blockAt_ += count;
        produced_ += count;
    }
    return filled;
}

} // namespace zelq
