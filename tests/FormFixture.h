// A main window for one test: created as the program creates it, published as
// MainForm for the workers, and destroyed (workers included) at the end of scope.
#pragma once

#include "ui/Orvalis.h"
#include "search/OrvalisThread.h"
#include "factoring/FactorisationCache.h"
#include "tests/support/OnePass.h"

#include <QLocale>
#include <QtTest>

class FormFixture {
public:
    // listen: as the window's constructor takes it.
    explicit FormFixture(const std::function<void(TMainForm&)>& listen = {})
    {
        MainForm = form_ = new TMainForm(listen);
    }
    ~FormFixture()
    {
        delete form_;
        MainForm = nullptr;
    }
    FormFixture(const FormFixture&) = delete;
    FormFixture& operator=(const FormFixture&) = delete;

    TMainForm* operator->() const { return form_; }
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
    TMainForm* form_;
};

// Makes every pass of exponent n in this test program scan: the claimed factor
// list is empty, so it fails the product check. A pass of n = 127 then never ends
// within a test (its scan would take years), where its factorisation ends it in
// milliseconds.
inline void WithholdFactorisation(unsigned exponent)
{
    FactorisationCache::Shared().Provide(exponent, {});
}

// Makes every pass of exponent n in this test program wait for its factorisation,
// as for one that takes minutes, until Stop.
inline void KeepFactorisationPending(unsigned exponent)
{
    FactorisationCache::Shared().KeepPending(exponent);
}

// Texts compared in tests do not depend on the machine's locale.
inline void useCLocale()
{
    QLocale::setDefault(QLocale::c());
}
