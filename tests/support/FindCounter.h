// A sink that counts a source's finds and never stops it: the number of divisors a
// slice reports, for the tests and the bench alike.
#pragma once

#include "numbertheory/ScanSink.h"

class FindCounter : public DivisorScanSink {
public:
    bool KeepScanning() override { return true; }
    void ProgressPoint(const Whole&) override {}
    void DivisorFound(const Whole&, Extended) override { ++finds; }

    long finds = 0;
};
