// The main window: its controls and their handlers, on the search it derives from
// (SearchEngine), which holds the search state, the workers and the launcher.
//
// The window draws what the engine asks to be drawn with its controls, and tells
// what the engine tells with its signals; its handlers are short calls into the
// engine.
#pragma once

#include "platform/AnchorLayout.h"
#include "platform/AnsiString.h"
#include "platform/ComboBox.h"
#include "numbertheory/Extended.h"
#include "platform/Form.h"
#include "platform/Gauge.h"
#include "platform/Memo.h"
#include "search/PassProgress.h"
#include "search/PassResult.h"
#include "ui/SearchEngine.h"
#include "platform/StaticText.h"
#include "platform/StatusBar.h"
#include "platform/SysUtils.h"
#include "platform/SystemInfo.h"
#include "platform/Timer.h"

#include <QAction>
#include <QPushButton>

#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

class TMainForm : public TForm, public SearchEngine {
    Q_OBJECT
public:
    // The starting exponents the window offers, 1 to this.
    static constexpr int kHighestStartExponent = 130;

    // listen: makes the connections of whoever must hear the window from its first
    // log line on; it runs once the controls exist, before the log is written.
    // sources: where every pass's workers take their finds from.
    explicit TMainForm(const std::function<void(TMainForm&)>& listen = {},
                       PassSources sources = PassSources::Program());
    ~TMainForm() override;

    TMemo* Memo;
    QPushButton* Button1;
    TStatusBar* StatusBar;
    TStaticText* All_Delitel_Count_ST;
    TStaticText* FoundedDelitel_ST;
    TStaticText* Time_ST;
    TStaticText* StaticText2;
    TStaticText* StaticText3;
    TComboBox* Start_Pow_CB;
    TStaticText* StaticText4;
    TStaticText* StaticText5;
    TStaticText* StaticText1;
    TComboBox* Cores_CB;
    TCGauge* ProgressBar1;
    // «Сохранить журнал…» in the log's context menu, and Ctrl+S.
    QAction* SaveLogItem;
    // «Пропустить проход…» in the log's context menu, while the running pass is
    // beyond reach and 2^n - 1 proven composite (SkipPass).
    QAction* SkipPassItem;

    void FormCreate(QObject* Sender);
    void FormClose(QObject* Sender);
    void FormDestroy(QObject* Sender);
    void MemoDblClick(QObject* Sender);
    void SaveLogItemClick(QObject* Sender);
    // Writes the log as shown to the file, in UTF-8, one entry a line. The file is
    // replaced only once the whole log is written: when that fails, a message box
    // says why and the file keeps what it held.
    void SaveLog(const QString& fileName);
    void Button1Click(QObject* Sender);
    void Start_Pow_CBChange(QObject* Sender);
    void Cores_CBChange(QObject* Sender);
    void Timer1Timer(QObject* Sender);
    void ShowNumber() override;

signals:
    // Emitted on the interface thread when a pass of exponent n has opened: its
    // opening line is in the log and its workers are about to run.
    void PassOpened(int n);
    // Emitted on the interface thread at each progress report of the running pass,
    // once the gauge and the time panel show it.
    void PassProgressed(const PassProgress& progress);
    // Emitted on the interface thread once a pass's verdict is in the log.
    void PassVerdict(const PassResult& result);
    // Emitted on the interface thread, once a pass, when a slice of the pass of
    // exponent n is found beyond the search's reach: that pass will never end.
    void PassBeyondReach(int n);
    // Emitted on the interface thread, once a pass, when the factorisation of
    // 2^n - 1 cannot be had, for this reason: the pass of exponent n scans.
    void FactorisationUnavailable(int n, FactorisationCache::Reason reason);
    // Emitted on the interface thread when a running search is stopped or its window
    // closed, with the exponent it was testing or was about to test.
    void SearchLeft(int n);
    // Emitted on the interface thread when the window has asked for the user's
    // attention: a perfect number was found while it was not the active window.
    void AttentionAsked();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetGauge(int percent) override;
    int Gauge() const override;
    void RefreshGauge() override;
    void ProgressShown(const PassProgress& progress) override;
    void SetTimeCaption(TDateTime finish, TDateTime past, TDateTime left) override;
    void SetDelitelCountCaption(const AnsiString& caption) override;
    void SetTalliesCaption(const AnsiString& caption) override;
    void DeleteLastLogLine() override;
    void AddLogLine(const AnsiString& line) override;
    void VerdictShown(const PassResult& result) override;
    void AddProvisionalLogLine(const AnsiString& line) override;
    void ShowActiveWorkers(int workers) override;
    void ShowSearchRunning(bool running) override;
    int ChosenStart() const override;
    void PassOpenedTold(int n) override;
    void SearchLeftTold(int n) override;
    void PassBeyondReachTold(int n) override;
    void FactorisationUnavailableTold(int n, FactorisationCache::Reason reason) override;

    void CreateControls();
    void BindEvents();
    void EscapePressed();

    static constexpr QSize kDesignClientSize{753, 401};
    TAnchorLayout Anchors{kDesignClientSize};
};
