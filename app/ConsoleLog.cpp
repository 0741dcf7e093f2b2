#include "app/ConsoleLog.h"

#include "ui/Orvalis.h"

ConsoleLog::ConsoleLog(const TMainForm& form, std::FILE* out) : form_(form), out_(out) {}

// A pass's opening line is the search state's Result_Str until its verdict is shown
// (Result_Shown); a Stop adds its own line after it, and then it is final.
bool ConsoleLog::lastLineIsLive(const QStringList& lines) const
{
    return form_.Started && !form_.Result_Shown && !lines.isEmpty()
        && lines.last() == form_.Result_Str.toQString();
}

bool ConsoleLog::hasLiveLine() const
{
    return lastLineIsLive(form_.Memo->Lines());
}

void ConsoleLog::printFinalLines()
{
    const QStringList lines = form_.Memo->Lines();
    const qsizetype finalCount = lastLineIsLive(lines) ? lines.size() - 1 : lines.size();
    for (; printed_ < finalCount; ++printed_) {
        const QByteArray line = lines[printed_].toUtf8();
        std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), out_);
        std::fputc('\n', out_);
    }
}
