// Each pass is launched as the timer's tick launches it and runs to its verdict on
// the event loop. At every progress report the window's estimate of the time left
// (PassProgress::remaining) is kept with the report's time on the clock, and, from
// the same moment's PassMoment, the estimate all the finds would give at the pass's
// one rate, for comparison. Once the verdict gives the pass's real length T, the
// report nearest each of T/4, T/2 and 3T/4 is compared with the real time left:
// the error is (estimate − real) / real.
#include "EstimateBench.h"

#include "OffscreenApplication.h"
#include "numbertheory/FactorisationCache.h"
#include "search/PassMoment.h"
#include "tests/support/OnePass.h"
#include "ui/Orvalis.h"

#include <QEventLoop>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

constexpr int kWorkers = 2;

struct Report {
    double seconds;     // since the pass's launch
    double estimate;    // the window's time left, seconds
    double oneRate;     // all the finds at the pass's rate, seconds; negative: none
};

// All finds to come at the rate of all those shown since the first listing began.
double OneRateEstimate(const PassMoment& moment)
{
    if (!moment.findsToCome || moment.findsReported <= 0) return -1;
    return (moment.now - moment.listingBegan) * kSecondsPerDay
         * static_cast<double>(*moment.findsToCome - moment.findsReported)
         / static_cast<double>(moment.findsReported);
}

const Report* Nearest(const std::vector<Report>& reports, double seconds)
{
    const Report* nearest = nullptr;
    for (const Report& report : reports)
        if (!nearest || std::fabs(report.seconds - seconds) < std::fabs(nearest->seconds - seconds))
            nearest = &report;
    return nearest;
}

void PrintErrors(const std::vector<Report>& reports, double length)
{
    for (const double share : {0.25, 0.5, 0.75}) {
        const Report* report = Nearest(reports, share * length);
        if (!report) continue;
        const double real = length - report->seconds;
        std::printf("    at %3.0f %% (%6.1f s): real %6.1f s left, shown %6.1f s, error %+6.1f %%", share * 100,
                    report->seconds, real, report->estimate, 100 * (report->estimate - real) / real);
        if (report->oneRate >= 0)
            std::printf("; one rate for all finds %6.1f s, error %+6.1f %%", report->oneRate,
                        100 * (report->oneRate - real) / real);
        std::printf("\n");
    }
}

} // namespace

void BenchEstimate(const std::vector<int>& exponents)
{
    OffscreenApplication();
    {
        TMainForm form;
        MainForm = &form;
        form.show();
        QCoreApplication::processEvents();
        std::printf("the time left shown against the real time left, %d workers:\n", kWorkers);
        for (const int n : exponents) {
            const auto answer = FactorisationCache::Shared().Await(static_cast<unsigned>(n), [] { return true; });
            if (answer.outcome != FactorisationCache::Outcome::Ready) {
                std::printf("  n=%-4d no factorisation, no pass\n", n);
                continue;
            }
            std::vector<Report> reports;
            const auto begin = std::chrono::steady_clock::now();
            const auto since = [&] {
                return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            };
            const QMetaObject::Connection listening =
                QObject::connect(&form, &TMainForm::PassProgressed, &form, [&](const PassProgress& progress) {
                    const PassMoment moment = PassMoment::Of(form, Now());
                    if (moment.findsToCome)
                        reports.push_back({since(), progress.remaining * kSecondsPerDay, OneRateEstimate(moment)});
                });
            LaunchOnePass(form, n, kWorkers);
            while (!form.Result_Shown) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            const double length = since();
            QObject::disconnect(listening);
            std::printf("  n=%-4d %8.1f s, %zu reports with finds to come:\n", n, length, reports.size());
            PrintErrors(reports, length);
        }
    }
    MainForm = nullptr;
}
