#pragma once

#include <QString>

namespace zelq {

// The values that several windows share while the program runs. They live for the whole
// run; ResetProgramState brings them back to their values at program start.
inline QString PackDir;    // packages directory handed to the unpacker
inline QString UnpackDir;  // output directory
inline QString CompDir;    // alternative folder for the comparison
inline bool CancelRequested = false;  // a running job should stop at its next check
inline bool CompareMode = false;      // the current unpack compares with CompDir
inline bool Busy = false;             // a job runs; changed only by SetBusy
inline bool Starting = false;         // true while the main window starts up
inline bool QuitRequested = false;    // the main window was closed while a job waited
inline int MaxItemWidth = 0;          // widest list entry seen, for the horizontal scroll range

inline void ResetProgramState()
{
    PackDir.clear();
    UnpackDir.clear();
    CompDir.clear();
    CancelRequested = false;
    CompareMode = false;
    Busy = false;
    Starting = false;
    QuitRequested = false;
    MaxItemWidth = 0;
}

} // namespace zelq
