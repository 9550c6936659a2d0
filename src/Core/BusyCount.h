#pragma once
// Whether any instant run is working. Runs report busy and idle through the coordinator's
// onBusyChanged; a cancelled run reports idle while the newer run that cancelled it still works,
// so the indicator counts the reports instead of showing the last one.

#include <QObject>

class BusyCount final : public QObject {
    Q_OBJECT

public:
    // One report of onBusyChanged: true when a run starts, false when one ends.
    void report(bool busy);
    // While more runs have started than ended.
    bool isBusy() const { return working > 0; }

signals:
    // Only when isBusy() changes.
    void busyChanged(bool busy);

private:
    int working = 0;
};
