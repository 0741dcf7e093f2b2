// A main window for one test: created as the program creates it, but with the test
// program's sources of finds, published as MainForm for the workers, and destroyed
// (workers included) at the end of scope.
#pragma once

#include "ui/Orvalis.h"
#include "search/OrvalisThread.h"
#include "tests/support/OnePass.h"
#include "tests/support/TestPassSources.h"

#include <QLocale>
#include <memory>
#include <QtTest>

class FormFixture {
public:
    // listen: as the window's constructor takes it.
    explicit FormFixture(const std::function<void(TMainForm&)>& listen = {})
        : form_(std::make_unique<TMainForm>(listen, TestPassSources()))
    {
        MainForm = form_.get();
    }
    ~FormFixture()
    {
        form_.reset(); // its workers read MainForm until they end
        MainForm = nullptr;
    }
    FormFixture(const FormFixture&) = delete;
    FormFixture& operator=(const FormFixture&) = delete;

    TMainForm* operator->() const { return form_.get(); }
    TMainForm& form() const { return *form_; }

    QStringList log() const { return form_->Memo->Lines(); }

    // The test runs each of the timer's ticks by hand.
    void runTicksByHand() { PutTicksOff(*form_); }

    // Launches one pass for exponent n with k workers inside a running search.
    void launchOnePass(int n, int k) { LaunchOnePass(*form_, n, k); }

    // launchOnePass, then waits for the verdict.
    bool runOnePass(int n, int k)
    {
        launchOnePass(n, k);
        return QTest::qWaitFor([this] { return form_->Result_Shown; }, 120'000);
    }

private:
    std::unique_ptr<TMainForm> form_;
};

// Texts compared in tests do not depend on the machine's locale.
inline void useCLocale()
{
    QLocale::setDefault(QLocale::c());
}
