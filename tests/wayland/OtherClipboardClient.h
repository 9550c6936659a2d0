#pragma once
// The clipboard of the private compositor as other applications see it: one holding it from a
// thread of its own, as any application would from its own process, and `wl-paste` reading it.

#include "Platform/Pasteboard.h"
#include "Platform/Platform.h"

#include <QThread>

#include <atomic>
#include <optional>

class OtherClipboardClient : public QThread {
public:
    // Holds `item` until destroyed; waits until it does.
    explicit OtherClipboardClient(const PasteboardItem& item);
    ~OtherClipboardClient() override;

private:
    void run() override;

    PasteboardItem item;
    std::atomic<bool> holding = false;
};

// What `wl-paste` (a client of the data control protocol) reads of `format`; none when it fails.
// The event loop turns meanwhile, so this process serves what it holds.
std::optional<QByteArray> pastedElsewhere(const QString& format);

// The services the clipboard needs: the real main queue alone, whose clock bounds its reads.
PlatformServices mainQueueOnly();
