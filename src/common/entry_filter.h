#pragma once

#include <string>
#include <string_view>

namespace zelq {

// Which entries an extraction takes, from a filter relative to res/ with '/' between parts.
// A wildcard ('*' any run, '?' one character) in the last part makes the parts before it a
// folder and the last part a pattern for the names of files at any depth below it; "*.*"
// takes every name, with or without a dot. Without a wildcard the filter names one file or
// a folder and everything below it. Letters A-Z match either case.
class EntryFilter {
public:
    explicit EntryFilter(std::string_view text);

    bool IsEmpty() const { return target_.empty() && pattern_.empty(); }
    bool Matches(std::string_view path) const;

    // The folder before the pattern, or the named file or folder; empty for the top folder.
    const std::string &Target() const { return target_; }
    // The pattern for the names below Target(); empty when the filter has no wildcard.
    const std::string &Pattern() const { return pattern_; }

private:
    std::string target_;  // the folder before the pattern, or the named file or folder
    std::string pattern_; // empty when the filter has no wildcard
};

// Whether `name` matches the wildcard pattern, letters A-Z in either case. A pattern ending
// in ".*" also takes names that stop where the dot would be, as "*.*" takes "Makefile".
bool MatchesWildcard(std::string_view pattern, std::string_view name);

// Whether the pattern takes every name, as "*" and "*.*" do.
bool MatchesEveryName(std::string_view pattern);

} // namespace zelq
