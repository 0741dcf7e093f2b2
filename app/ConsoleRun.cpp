#include "app/ConsoleRun.h"

#include "app/ConsoleCommandLine.h"
#include "ui/Orvalis.h"

#include <QCoreApplication>
#include <QTextDocument>

#include <cerrno>
#include <cstring>

namespace {

constexpr int kProgressInterval = 250; // ms: a lively line at a negligible cost
constexpr int kWriteFailed = 1;
constexpr int kBeyondReach = 3;

std::optional<ConsoleRows> rowsFor(ConsoleCommandLine::Format format)
{
    switch (format) {
    case ConsoleCommandLine::Format::Tsv: return ConsoleRows(ConsoleRows::Style::Tsv, stdout);
    case ConsoleCommandLine::Format::Json: return ConsoleRows(ConsoleRows::Style::Json, stdout);
    case ConsoleCommandLine::Format::Text: break;
    }
    return std::nullopt;
}

} // namespace

ConsoleRun::ConsoleRun(TMainForm& form, const ConsoleCommandLine& commandLine)
    : form_(form),
      commandLine_(commandLine),
      log_(form, stdout),
      rows_(rowsFor(commandLine.format())),
      progress_(stderr)
{
    progressTicker_.setInterval(kProgressInterval);
    connect(&progressTicker_, &QTimer::timeout, this, &ConsoleRun::showProgress);
    const QTextDocument* document = form_.Memo->document();
    connect(document, &QTextDocument::contentsChanged, this, &ConsoleRun::logChanged, Qt::QueuedConnection);
    connect(&form_, &TMainForm::PassOpened, this, [this] { progress_.passOpened(form_); }, Qt::DirectConnection);
    connect(&form_, &TMainForm::PassVerdict, this, &ConsoleRun::verdictShown, Qt::DirectConnection);
    connect(&form_, &TMainForm::PassBeyondReach, this, &ConsoleRun::passBeyondReach, Qt::DirectConnection);
}

void ConsoleRun::start()
{
    choose();
    if (rows_) rows_->printHeader();
    form_.Button1Click(form_.Button1);
    printFinalLines();
    progressTicker_.start();
}

// Selects the items that read the two numbers and runs the change handlers, so the
// window's own rules turn the choices into search state. A start past the window's
// list becomes the first pass's exponent directly, as the list would have made it.
void ConsoleRun::choose()
{
    const int startIndex = form_.Start_Pow_CB->findText(QString::number(commandLine_.from()));
    if (startIndex >= 0) {
        form_.Start_Pow_CB->SetItemIndex(startIndex);
        form_.Start_Pow_CBChange(form_.Start_Pow_CB);
    } else {
        form_.Pow = commandLine_.from();
    }
    form_.Cores_CB->SetItemIndex(form_.Cores_CB->findText(QString::number(commandLine_.workers())));
    form_.Cores_CBChange(form_.Cores_CB);
}

void ConsoleRun::interrupt(int signalNumber)
{
    if (ended_) return;
    stopSignal_ = signalNumber;
    if (!rangeDone_) stopSearch();
    printFinalLines();
    end();
}

void ConsoleRun::fail(const QString& message)
{
    if (ended_ || failure_) return;
    failure_ = message;
    printFinalLines();
    end();
}

int ConsoleRun::exitStatus() const
{
    if (readerGone_) return kReaderGone;
    if (!writeError_.empty() || failure_) return kWriteFailed;
    if (beyondReach_) return kBeyondReach;
    if (commandLine_.to() && !rangeDone_ && stopSignal_ != 0) return 128 + stopSignal_;
    return 0;
}

void ConsoleRun::logChanged()
{
    if (!ended_) printFinalLines();
}

// Runs inside the verdict, on the interface thread.
void ConsoleRun::verdictShown(const PassResult& result)
{
    if (ended_) return;
    if (rows_) {
        progress_.erase();
        rows_->print(result);
        flushOutput();
    }
    const std::optional<int> lastExponent = commandLine_.to();
    if (lastExponent && result.n == *lastExponent) {
        rangeDone_ = true;
        QMetaObject::invokeMethod(this, &ConsoleRun::finish, Qt::QueuedConnection);
    }
}

// Runs inside a worker's synchronized call, on the interface thread. A pass past
// the range asked for, already done, changes nothing.
void ConsoleRun::passBeyondReach(int n)
{
    if (ended_ || rangeDone_ || !commandLine_.to()) return;
    beyondReach_ = n;
    QMetaObject::invokeMethod(this, &ConsoleRun::finish, Qt::QueuedConnection);
}

void ConsoleRun::printFinalLines()
{
    progress_.erase();
    if (!rows_) log_.printFinalLines();
    flushOutput();
}

void ConsoleRun::flushOutput()
{
    if (readerGone_ || !writeError_.empty()) return;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return;
    if (errno == EPIPE)
        readerGone_ = true;
    else
        writeError_ = std::strerror(errno);
    QMetaObject::invokeMethod(this, &ConsoleRun::end, Qt::QueuedConnection);
}

void ConsoleRun::showProgress()
{
    if (log_.hasLiveLine()) progress_.show(form_);
}

void ConsoleRun::stopSearch()
{
    if (form_.Started) form_.Button1Click(form_.Button1);
}

void ConsoleRun::finish()
{
    if (ended_) return;
    printFinalLines();
    end();
}

// The search is stopped here too when the range is done or the output failed, so no
// pass runs on while the window is taken down; the log is not printed again.
void ConsoleRun::end()
{
    if (ended_) return;
    ended_ = true;
    progressTicker_.stop();
    progress_.erase();
    stopSearch();
    QCoreApplication::quit();
}
