#pragma once

#include <QString>

namespace zelq {

// What a long job asks of the window that started it, beside its progress (JobProgress).
class JobWindow {
public:
    virtual ~JobWindow() = default;
    virtual void ShowMessage(const QString &text) = 0;
    // Busy mode: every control of the window but Cancel is off and the progress panel shows,
    // its bar empty and no Cancel pending. A job may enter it again to start a new stage.
    virtual void EnterBusy() = 0;
    // Back to idle; a Cancel that came too late is forgotten.
    virtual void LeaveBusy() = 0;
};

} // namespace zelq
