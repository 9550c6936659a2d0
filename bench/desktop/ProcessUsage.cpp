/*
 * Turns the text files under /proc into plain numbers. One reading takes the process-wide figures
 * first, then visits each directory under task for the per-thread ones, so the values come from
 * slightly different moments. Subtracting an earlier reading matches threads by id. A file that
 * can't be read counts as empty and its figures stay 0, so a process that is gone yields zeros
 * instead of an error.
 */
#include "ProcessUsage.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The number after `key:` in a /proc status file, or 0.
long field(const QByteArray& status, const char* key) {
    // The colon makes the whole key match; "VmRSS:   5120 kB" leaves "5120 kB" after trimming, and
    // so 5120.
    const QByteArray start = QByteArray(key) + ':';
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith(start))
            return line.mid(start.size()).trimmed().split(' ').front().toLong();
    return 0;
}

} // namespace

ProcessUsage ProcessUsage::of(long pid) {
    ProcessUsage usage;
    const QString process = QStringLiteral("/proc/%1").arg(pid);
    // The command name in the second field may hold spaces; the fields after it do not.
    const QByteArray stat = contentsOf(process + QStringLiteral("/stat"));
    // Skipping the parenthesis and the space after it puts the state, field 3 of the file, at
    // index 0, so utime and stime, fields 14 and 15, are at 11 and 12.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 12)
        usage.cpuSeconds =
            double(fields[11].toLong() + fields[12].toLong()) / double(sysconf(_SC_CLK_TCK));
    const QByteArray status = contentsOf(process + QStringLiteral("/status"));
    usage.residentKiB = field(status, "VmRSS");
    usage.anonymousKiB = field(status, "RssAnon");
    usage.fileKiB = field(status, "RssFile");
    const QString tasks = process + QStringLiteral("/task");
    // A thread can end after being listed; its entry then holds zeros for whatever could not be
    // read.
    for (const QString& id : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString task = tasks + QLatin1Char('/') + id;
        const QByteArray taskStatus = contentsOf(task + QStringLiteral("/status"));
        ThreadUsage thread;
        thread.name = QString::fromUtf8(contentsOf(task + QStringLiteral("/comm")).trimmed());
        thread.cpuNanoseconds =
            contentsOf(task + QStringLiteral("/schedstat")).split(' ').front().toLongLong();
        thread.wakeups = field(taskStatus, "voluntary_ctxt_switches");
        thread.preemptions = field(taskStatus, "nonvoluntary_ctxt_switches");
        usage.threads[id.toLong()] = thread;
    }
    return usage;
}

std::map<long, ThreadUsage> ProcessUsage::since(const ProcessUsage& earlier) const {
    std::map<long, ThreadUsage> used;
    for (const auto& [id, thread] : threads) {
        ThreadUsage difference = thread;
        // A thread absent from the earlier reading keeps its full totals, all of them used since
        // then.
        if (const auto before = earlier.threads.find(id); before != earlier.threads.end()) {
            difference.cpuNanoseconds -= before->second.cpuNanoseconds;
            difference.wakeups -= before->second.wakeups;
            difference.preemptions -= before->second.preemptions;
        }
        if (difference.cpuNanoseconds > 0 || difference.wakeups > 0 || difference.preemptions > 0)
            used[id] = difference;
    }
    return used;
}
