#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace zelq {

// What one unpacker run wrote, read piece by piece as it comes and kept within a few lines'
// room however much it writes: whether it reported an error, and its words for it.
class RunOutput {
public:
    // How much of one line is kept; the rest of a longer line is dropped.
    static constexpr qsizetype kLineLimit = 400;

    void Read(QByteArrayView bytes);
    // A line held "[ERROR]" (letter case counts, as in a listing's first line).
    bool ReportedError() const;
    // Why the run failed in the unpacker's own words: its first "[ERROR]" line, else its last
    // line that is not blank; empty when it wrote nothing.
    QString Words() const;

private:
    void EndLine();

    QByteArray line_;      // the line being read, up to kLineLimit bytes
    QByteArray errorLine_; // the first line that held "[ERROR]"
    QByteArray lastLine_;  // the last line that was not blank
};

// What an unpacker run's failure says: the unpacker's words and how the run ended, or the
// one of them there is; empty when the run did not fail. `endFailure` is ChildEnd::failure.
QString RunFailure(const RunOutput &output, const QString &endFailure);

} // namespace zelq
