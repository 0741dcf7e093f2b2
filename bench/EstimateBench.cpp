// Each pass is launched as the timer's tick launches it and runs to its verdict on
// the event loop. At progress reports, at most one each 10 ms, the window's estimate
// of the time left (PassProgress::remaining) is kept with the report's time on the
// clock, and, from the same moment's PassMoment, the estimate all the finds would
// give at the pass's one rate, for comparison. Once the verdict gives the pass's
// real length T, the report nearest each of T/4, T/2 and 3T/4 is compared with the
// real time left: the error is (estimate − real) / real.
//
// On a loaded machine a worker's share of a processor changes during a pass, and
// the clock's errors with it. So the same rule is also judged on worker 0's
// processor time (the first thread named "myThread", the lowest thread id: the
// workers start in order), which the load does not stretch: its finds to come at
// the rate of its finds shown per second of its processor time, against the
// processor time it really went on to use.
#include "EstimateBench.h"

#include "OffscreenApplication.h"
#include "FactoredForPass.h"
#include "search/PassMoment.h"
#include "tests/support/OnePass.h"
#include "ui/Orvalis.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kWorkers = 2;
constexpr double kSampleSeconds = 0.01;

struct Report {
    double seconds;     // since the pass's launch, on the clock
    double estimate;    // the window's time left, seconds
    double oneRate;     // all the finds at the pass's rate, seconds; negative: none
    double cpu;         // worker 0's processor time so far, seconds
    double cpuEstimate; // worker 0's finds to come at its rate per processor second
};

// The kernel's processor time of the task, in seconds, from its schedstat.
double TaskSeconds(const QString& task)
{
    QFile stat(QStringLiteral("/proc/self/task/%1/schedstat").arg(task));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    return stat.readAll().split(' ').value(0).toDouble() * 1e-9;
}

// Worker 0's task: the first of the pass's workers, by thread id.
QString FirstWorkerTask()
{
    QString first;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (!name.open(QIODevice::ReadOnly) || name.readAll().trimmed() != "myThread") continue;
        if (first.isEmpty() || task.toLongLong() < first.toLongLong()) first = task;
    }
    return first;
}

// All finds to come at the rate of all those shown since the first listing began.
double OneRateEstimate(const PassMoment& moment)
{
    if (!moment.findsToCome || moment.findsReported <= 0) return -1;
    return (moment.now - moment.listingBegan) * kSecondsPerDay
         * static_cast<double>(*moment.findsToCome - moment.findsReported)
         / static_cast<double>(moment.findsReported);
}

template <typename Key>
const Report* Nearest(const std::vector<Report>& reports, double value, Key key)
{
    const Report* nearest = nullptr;
    for (const Report& report : reports)
        if (!nearest || std::fabs(key(report) - value) < std::fabs(key(*nearest) - value)) nearest = &report;
    return nearest;
}

double Percent(double estimate, double real)
{
    return 100 * (estimate - real) / real;
}

void PrintErrors(const std::vector<Report>& reports, double length, double cpuLength)
{
    for (const double share : {0.25, 0.5, 0.75}) {
        const Report* report = Nearest(reports, share * length, [](const Report& r) { return r.seconds; });
        if (!report) continue;
        const double real = length - report->seconds;
        std::printf("    at %3.0f %% (%6.1f s): real %6.1f s left, shown %6.1f s, error %+6.1f %%", share * 100,
                    report->seconds, real, report->estimate, Percent(report->estimate, real));
        if (report->oneRate >= 0)
            std::printf("; one rate for all finds %+6.1f %%", Percent(report->oneRate, real));
        const Report* byCpu = Nearest(reports, share * cpuLength, [](const Report& r) { return r.cpu; });
        if (byCpu && byCpu->cpuEstimate >= 0)
            std::printf("; worker 0's processor time: %6.1f s left, error %+6.1f %%", cpuLength - byCpu->cpu,
                        Percent(byCpu->cpuEstimate, cpuLength - byCpu->cpu));
        std::printf("\n");
    }
}

} // namespace

void BenchEstimate(const std::vector<int>& exponents)
{
    OffscreenWindow window;
    TMainForm& form = window.Form();
    std::printf("the time left shown against the real time left, %d workers:\n", kWorkers);
    for (const int n : exponents) {
        if (!FactoredForPass(n)) continue;
        std::vector<Report> reports;
        QString firstWorker;
        double cpuLength = 0; // worker 0's processor time at the last sample
        const auto begin = std::chrono::steady_clock::now();
        const auto since = [&] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        };
        const QMetaObject::Connection listening =
            QObject::connect(&form, &TMainForm::PassProgressed, &form, [&](const PassProgress& progress) {
                const double now = since();
                if (!reports.empty() && now - reports.back().seconds < kSampleSeconds) return;
                const PassMoment moment = PassMoment::Of(form, Now());
                if (!moment.findsToCome) return;
                if (firstWorker.isEmpty()) firstWorker = FirstWorkerTask();
                const double cpu = TaskSeconds(firstWorker);
                cpuLength = std::max(cpuLength, cpu);
                const PassMoment::WorkerFinds& first = moment.workers[0];
                const double cpuEstimate = first.reported > 0 && first.toCome > first.reported
                    ? cpu * static_cast<double>(first.toCome - first.reported) / static_cast<double>(first.reported)
                    : -1;
                reports.push_back({now, progress.remaining * kSecondsPerDay, OneRateEstimate(moment), cpu,
                                   cpuEstimate});
            });
        LaunchOnePass(form, n, kWorkers);
        while (!form.Result_Shown) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double length = since();
        QObject::disconnect(listening);
        std::printf("  n=%-4d %8.1f s on the clock, worker 0 %8.1f s of processor time, %zu samples:\n", n,
                    length, cpuLength, reports.size());
        PrintErrors(reports, length, cpuLength);
    }
}
