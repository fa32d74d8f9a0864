#include "core/jobs/run_output.h"

#include <QStringDecoder>

#include "core/text/code_page.h"

namespace zelq {

namespace {

const QByteArray kErrorMark = QByteArrayLiteral("[ERROR]");

// The reference unpacker speaks UTF-8; an unpacker that writes for the console may not.
QString DecodeLine(const QByteArray &line)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(line);
    if (utf8.hasError())
        text = CodePage::FromAnsi(line);
    return text.trimmed();
}

} // namespace

void RunOutput::Read(QByteArrayView bytes)
{
    for (const char byte : bytes) {
        if (byte == '\n' || byte == '\r')
            EndLine();
        else if (line_.size() < kLineLimit)
            line_.append(byte);
    }
}

void RunOutput::EndLine()
{
    if (errorLine_.isEmpty() && line_.contains(kErrorMark))
        errorLine_ = line_;
    if (!line_.trimmed().isEmpty())
        lastLine_ = line_;
    line_.clear();
}

bool RunOutput::ReportedError() const { return !errorLine_.isEmpty() || line_.contains(kErrorMark); }

QString RunOutput::Words() const
{
    // A line the run ended in the middle of counts as its last.
    RunOutput ended = *this;
    ended.EndLine();
    return DecodeLine(ended.errorLine_.isEmpty() ? ended.lastLine_ : ended.errorLine_);
}

QString RunFailure(const RunOutput &output, const QString &endFailure)
{
    if (endFailure.isEmpty() && !output.ReportedError())
        return {};
    const QString words = output.Words();
    if (words.isEmpty())
        return endFailure;
    if (endFailure.isEmpty())
        return words;
    return words + QStringLiteral(" (") + endFailure + u')';
}

} // namespace zelq
