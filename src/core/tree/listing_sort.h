#pragma once

#include "core/base/job_progress.h"
#include "core/tree/listing.h"

namespace zelq {

// Sorts the lines once, ascending by Collation (the user locale's order, letter case ignored).
// Lines that compare equal keep their order in the file; duplicates stay. Cancel stops it at
// once and leaves the order unspecified: the build that follows then adds nothing.
void SortListing(Listing &listing, JobProgress &progress);
// The same, sharing the event throttle of the load it is a step of.
void SortListing(Listing &listing, JobProgress &progress, EventThrottle &pump);

} // namespace zelq
