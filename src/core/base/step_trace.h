#pragma once

namespace zelq {

// When the environment variable ZELQ_STEP_TRACE names a file, appends one line to it for each
// step the user waits for: the step's name and the wall-clock time in microseconds since the
// epoch. The end-to-end benchmark (bench/end_to_end) reads it to see from outside when a load
// or a merge is shown; without the variable nothing is written.
void TraceStep(const char *step);

} // namespace zelq
