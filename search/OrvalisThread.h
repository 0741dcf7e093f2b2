// The worker of a pass: trial division of the candidate over one slice.
//
// Each worker tries every integer of its slice (Start_Num, End_Num] as a divisor of
// MainForm->Number, records each divisor with its cofactor in its own fixed table,
// and reports through Synchronize: worker 0 at its progress points, every worker at
// each find. At the end of its slice it counts the pass down (ThreadFinished); the
// worker that reaches zero has the verdict written on the interface thread.
#pragma once

#include "AnsiString.h"
#include "Extended.h"
#include "SysUtils.h"
#include "Thread.h"

#include <array>
#include <atomic>
#include <cstdint>

class ThreadClass : public TThread {
public:
    static constexpr std::uint32_t kDelitelCapacity = 100'000;

    ~ThreadClass() override = default;

    Extended Cur = 0;
    std::array<Extended, kDelitelCapacity> Delitel;
    Extended Start_Num = 0;
    Extended End_Num = 0;
    Extended Delitel_Sum = 0;
    std::atomic<std::uint32_t> Delitel_Count{0};
    std::uint8_t Thread_Num = 0;
    std::uint32_t Search_Number = 0; // the search this worker's pass belongs to

    void NameThread();
    void AddDelitel(Extended a, Extended b);
    void ThreadFinished();
    void ShowProgress();
    void ShowDelitel();

    // The gauge percentage for position T in the slice (S, E]: divide, multiply by
    // 100, cut toward zero, in extended precision.
    static int ProgressPercent(Extended T, Extended S, Extended E);
    // Remaining time from the gauge's q and the elapsed time.
    static TDateTime LeftTimeFor(int q, TDateTime pastTime);
    // The verdict text appended to the opening line.
    static AnsiString VerdictText(bool perfect, Extended pow, Extended number,
                                  std::int32_t divisorCount, const AnsiString& finishTime);

protected:
    void Execute() override;

private:
    bool KeepScanning() const;
    void Record(Extended value);
    void ReportProgressPoint();
    void ReportDivisor();
    void ShowVerdict();
};
