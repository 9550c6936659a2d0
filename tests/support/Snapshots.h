#pragma once
// Checks on the snapshots a consumer received from a stream that may coalesce them.

#include <QStringList>

#include <gtest/gtest.h>

// Whether `received` is what a consumer may see of the snapshots `produced`: any of them may be
// replaced by a later one before it is delivered, but the last one always arrives.
testing::AssertionResult coalescedFrom(const QStringList& received, const QStringList& produced);

// Whether each snapshot extends the one before it.
testing::AssertionResult growing(const QStringList& snapshots);
