/*
 * Opens, appends to and closes the trace file on every call, so a line can be read from outside
 * once the call returns.
 */
#include "core/base/step_trace.h"

#include <QByteArray>
#include <QFile>

#include <chrono>

namespace zelq {

void TraceStep(const char *step)
{
    // Read once, at the first call.
    static const QByteArray file = qgetenv("ZELQ_STEP_TRACE");
    if (file.isEmpty())
        return;
    const auto now =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch());
    QFile trace(QString::fromLocal8Bit(file));
    if (trace.open(QIODevice::WriteOnly | QIODevice::Append))
        trace.write(QByteArray(step) + ' ' + QByteArray::number(qint64(now.count())) + '\n');
}

} // namespace zelq
