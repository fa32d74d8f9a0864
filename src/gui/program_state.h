#pragma once

#include <QString>

namespace zelq {

// The values that several windows share while the program runs. They live for the whole
// run; ResetProgramState brings them back to their values at program start. Only the windows
// write them; a job in core gets what it needs as its inputs, and Cancel through its progress.
inline QString PackDir;              // packages directory handed to the unpacker
inline QString UnpackDir;            // output directory
inline QString CompDir;              // alternative folder for the comparison
inline bool CancelRequested = false; // Cancel was pressed: the running job stops at its next check
inline bool CompareMode = false;     // the current unpack compares with CompDir
inline bool Busy = false;            // a job runs; changed only by SetBusy
inline bool Starting = false;        // true while the main window starts up
inline bool QuitRequested = false;   // the main window was closed while a job waited
inline int MaxItemWidth = 0;         // widest list entry seen, for the horizontal scroll range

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
