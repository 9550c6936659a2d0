/*
 * Judges a received list of snapshots against those produced, or against itself, and returns a
 * gtest result that describes the first mismatch.
 */
#include "support/Snapshots.h"

testing::AssertionResult coalescedFrom(const QStringList& received, const QStringList& produced) {
    qsizetype next = 0;
    for (const QString& snapshot : received) {
        while (next < produced.size() && produced[next] != snapshot)
            ++next;
        // Stepping past each match makes a repeated snapshot need a second occurrence. With a, ab,
        // abc produced, receiving ab then a moves next to 2, then to 3, the end, and fails.
        if (next++ == produced.size())
            return testing::AssertionFailure() << "\"" << snapshot.left(40).toStdString()
                                               << "\" is out of order or was never produced";
    }
    if (received.isEmpty() != produced.isEmpty() ||
        (!received.isEmpty() && received.last() != produced.last()))
        return testing::AssertionFailure() << "the last snapshot did not arrive";
    return testing::AssertionSuccess();
}

testing::AssertionResult growing(const QStringList& snapshots) {
    for (qsizetype i = 1; i < snapshots.size(); ++i)
        if (!snapshots[i].startsWith(snapshots[i - 1]))
            return testing::AssertionFailure()
                   << "snapshot " << i << " does not extend the one before";
    return testing::AssertionSuccess();
}
