#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace zelq {

// Writes the demo packages into the folder: a few hundred files in a game's layout (gui,
// scripts, maps, sounds, text; nested folders, mixed-case and non-ASCII names), spread over
// base.pkg, maps.pkg and patch_01.pkg, the patch replacing some files of the others. The
// same every time. Returns why it failed, or an empty text.
std::string WriteDemoPackages(const std::filesystem::path &folder);

// Writes packages for timing runs: `smallFiles` small scripts and tables in nested folders,
// 50,000 to a package, and media.pkg with about `megabytes` MB of mixed media (text, tables
// and incompressible data in files of 0.25 to 4 MB). Returns why it failed, or an empty text.
std::string WriteTimingPackages(const std::filesystem::path &folder, std::uint64_t smallFiles, std::uint64_t megabytes);

} // namespace zelq
