// The main window: its controls, their handlers, the search state shared with the
// workers, and the pass launcher.
//
// The search state is plain public fields, read by the workers through MainForm.
// Fields several threads change at once are atomic (Started, All_Delitel_Count,
// Active_Threads) or read whole under a lock (Thread_Pos); the rest are written on
// the interface thread before a pass's workers are resumed and stay fixed while it
// runs.
#pragma once

#include "platform/AnchorLayout.h"
#include "platform/AnsiString.h"
#include "platform/ComboBox.h"
#include "numbertheory/Extended.h"
#include "platform/Form.h"
#include "platform/Gauge.h"
#include "platform/Memo.h"
#include "ui/PassOutlook.h"
#include "ui/PassResult.h"
#include "search/SharedExtended.h"
#include "platform/StaticText.h"
#include "platform/StatusBar.h"
#include "platform/SysUtils.h"
#include "platform/SystemInfo.h"
#include "platform/Timer.h"

#include <QPushButton>

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <vector>

class ThreadClass;

class TMainForm : public TForm {
    Q_OBJECT
public:
    // The starting exponents the window offers, 1 to this.
    static constexpr int kHighestStartExponent = 130;

    TMainForm();
    ~TMainForm() override;

    TMemo* Memo;
    QPushButton* Button1;
    TStatusBar* StatusBar;
    TStaticText* All_Delitel_Count_ST;
    TStaticText* FoundedDelitel_ST;
    TStaticText* Time_ST;
    TStaticText* StaticText2;
    TStaticText* StaticText3;
    TTimer* Timer1;
    TComboBox* Start_Pow_CB;
    TStaticText* StaticText4;
    TStaticText* StaticText5;
    TStaticText* StaticText1;
    TComboBox* Cores_CB;
    TCGauge* ProgressBar1;

    // The search state.
    std::array<ThreadClass*, kMaxWorkers> Threads{};
    std::array<SharedExtended, kMaxWorkers> Thread_Pos;
    Extended Pow = 0;
    Extended Number = 0;
    Extended Sqrt_Number = 0;
    bool Result_Shown = false;
    std::atomic<std::int32_t> All_Delitel_Count{0};
    std::atomic<std::uint8_t> Active_Threads{0};
    AnsiString Result_Str;
    std::atomic<bool> Started{false};
    std::uint16_t Cores_Count = 0;
    std::uint16_t Cores_In_System = 0;
    TDateTime Start_Time = 0.0;
    TDateTime Past_Time = 0.0;
    TDateTime Left_Time = 0.0;
    // Counts the searches started; a pass's workers carry the count of their search,
    // so a verdict can tell that its search was stopped, even if a new one started.
    std::uint32_t Search_Number = 0;
    // What the running pass's workers have told of its end, and the finds shown so
    // far; both kept on the interface thread, where the finds are shown, so a find
    // costs its worker no write to memory that the other workers share.
    PassOutlook Outlook;
    std::int64_t All_Finds_Count = 0;

    void FormCreate(QObject* Sender);
    void FormClose(QObject* Sender);
    void FormDestroy(QObject* Sender);
    void MemoDblClick(QObject* Sender);
    void Button1Click(QObject* Sender);
    void Start_Pow_CBChange(QObject* Sender);
    void Cores_CBChange(QObject* Sender);
    void Timer1Timer(QObject* Sender);
    void ShowNumber();
    // What the tooltips and the console's progress line add about the running pass's
    // end, one sentence an entry; stopWords name what ends a search there.
    std::vector<AnsiString> OutlookWords(const AnsiString& stopWords) const;

signals:
    // Emitted on the interface thread when a pass of exponent n has opened: its
    // opening line is in the log and its workers are about to run.
    void PassOpened(int n);
    // Emitted on the interface thread once a pass's verdict is in the log.
    void PassVerdict(const PassResult& result);
    // Emitted on the interface thread, once a pass, when a slice of the pass of
    // exponent n is found beyond the search's reach: that pass will never end.
    void PassBeyondReach(int n);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateControls();
    void BindEvents();
    void EscapePressed();
    void StartSearch();
    void StopSearch();
    void TerminateWorkers(int slotCount);
    void DisposeWorkers();
    void CreateWorkers();
    void AssignSlices();
    void WorkerFailed(std::uint32_t searchNumber, const std::exception_ptr& error);

    static constexpr QSize kDesignClientSize{753, 401};
    TAnchorLayout Anchors{kDesignClientSize};
};

extern TMainForm* MainForm;
