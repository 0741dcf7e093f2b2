// An integer of ours leaked, which LeakSanitizer must report under the project's
// suppressions: its test expects the report. GMP allocates the integer's limbs, so
// a suppression naming GMP's library would hide it.
//
// The integer is leaked on a thread that then ends, so no stale copy of its limbs'
// address on a live stack can keep them reachable.
#include <gmp.h>

#include <thread>

namespace {

void leakAnInteger()
{
    mpz_t leaked;
    mpz_init_set_ui(leaked, 1);
    mpz_mul_2exp(leaked, leaked, 4096); // limbs enough to need an allocation of GMP's own
}

} // namespace

int main()
{
    std::thread(leakAnInteger).join();
    // Unreported, the leak lets the program end normally, and its test fails.
    return 0;
}
