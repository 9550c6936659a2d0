#pragma once
// What a running process has used so far, read from /proc: the CPU time and the wakeups of each of
// its threads, and its resident memory. The difference of two readings is what it used between
// them.

#include <QString>

#include <map>

struct ThreadUsage {
    QString name;
    // Time on a CPU, from /proc/PID/task/TID/schedstat (nanoseconds).
    long long cpuNanoseconds = 0;
    // Times it went to sleep and was woken again (voluntary_ctxt_switches), and times it was
    // taken off a CPU while it still had work (nonvoluntary_ctxt_switches).
    long wakeups = 0;
    long preemptions = 0;
};

struct ProcessUsage {
    // utime + stime of /proc/PID/stat: every thread's, those that ended too, in clock ticks.
    double cpuSeconds = 0;
    // By thread id; a thread that ended between two readings takes its figures with it.
    std::map<long, ThreadUsage> threads;
    // VmRSS, and its anonymous and file-backed parts (RssAnon, RssFile), from /proc/PID/status.
    long residentKiB = 0;
    long anonymousKiB = 0;
    long fileKiB = 0;

    static ProcessUsage of(long pid);

    // What each thread used since `earlier`, for the threads that used anything.
    std::map<long, ThreadUsage> since(const ProcessUsage& earlier) const;
};
