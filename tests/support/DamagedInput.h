#pragma once

// Damaged copies of a good input for the robustness tests of the readers of outside
// formats: every truncation, then seeded copies with one to a few bytes replaced. A reader
// must answer a value or its error for each and never crash; run under AddressSanitizer,
// such a test is the reader's fuzz target.
#include <QByteArray>

#include <random>

struct Damage
{
    int copies = 3000;
    unsigned seed = 1234;
    int maxFlips = 4;
    qsizetype keepHead = 0;       // bytes at the start that stay whole (a magic number, say)
    qsizetype truncationStep = 1; // every truncation, or every n-th for slow readers
};

template <class Read>
void forEachDamagedCopy(const QByteArray &good, Read &&read, const Damage &damage = {})
{
    for (qsizetype n = 0; n < good.size(); n += damage.truncationStep)
        read(good.left(n));
    if (good.size() <= damage.keepHead)
        return;
    std::mt19937 rng(damage.seed);
    const size_t span = size_t(good.size() - damage.keepHead);
    for (int i = 0; i < damage.copies; ++i) {
        QByteArray bad = good;
        int flips = 1 + int(rng() % unsigned(damage.maxFlips));
        for (int f = 0; f < flips; ++f)
            bad[damage.keepHead + qsizetype(rng() % span)] = char(rng());
        read(bad);
    }
}
