#pragma once
// What several benchmarks share: the one Qt application of the binary, the calling thread's
// processor time, and the process's peak resident memory.

#include <QByteArray>
#include <QFile>

namespace BenchSupport {

// One application for the whole binary, offscreen and drawn without a GPU. It is never destroyed:
// at exit, Qt's own globals may already be gone.
void ensureApplication();

// The processor time the calling thread has used, in milliseconds. Unlike the wall clock, it stands
// still while the thread sleeps, also when a loaded machine wakes it late.
double threadTimeMs();

// Peak resident memory, in MiB, since the last reset.
class PeakMemory {
public:
    // Resets the peak the kernel keeps for the process.
    PeakMemory();
    static double mebibytes();
};

} // namespace BenchSupport
