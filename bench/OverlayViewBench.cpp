// The preview card as the user watches a rewrite stream in, its changes shown: the cost of one
// snapshot into the open card at 10 KB, from the stream to a laid-out card, and the frames drawn
// while 10 KB or 40 KB arrives at 50 pieces a second; and the cost of opening the card on the
// longest text it takes.

#include "BenchSupport.h"

#include "Overlay/OverlayController.h"
#include "Overlay/OverlayViewModel.h"
#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedMainQueue.h"
#include "support/ScriptedEngine.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using BenchSupport::ensureApplication;
using BenchSupport::threadTimeMs;

QString prose(qsizetype size) {
    const QString paragraph = QStringLiteral(
        "Thanks for the quick turnaround on the release notes. I went through them this morning "
        "and they read well; the only change I would suggest is moving the migration steps up, "
        "since most people will look for those first.\nCould you also add a line about the new "
        "shortcut settings? Let me know if you would like me to draft it.\n\n");
    return paragraph.repeated(size / paragraph.size() + 1).first(size);
}

// A shown card whose run streams what the benchmark yields.
class OpenCard {
public:
    OpenCard() {
        controller.show(model);
        model->run();
        desktop.mainQueue().runUntilIdle();
    }
    void show(const QString& snapshot) {
        provider->requests->back()->producer.yield(snapshot);
        desktop.mainQueue().runUntilIdle();
    }
    QQuickWindow& window() { return controller.panel()->window(); }
    // Settles the layouts of the card, as the next frame would before drawing.
    void layOut() { polish(window().contentItem()); }

private:
    static void polish(QQuickItem* item) {
        item->ensurePolished();
        for (QQuickItem* child : item->childItems())
            polish(child);
    }

    SimulatedDesktop desktop;
    std::shared_ptr<ScriptedEngineProvider> provider = std::make_shared<ScriptedEngineProvider>();
    std::shared_ptr<OverlayViewModel> model =
        std::make_shared<OverlayViewModel>(prose(300), Tone::fixGrammar, provider);
    OverlayController controller;
};

// Each iteration shows the rewrite grown by a few characters at about 10 KB.
void previewUpdate(benchmark::State& state) {
    ensureApplication();
    OpenCard card;
    const QString text = prose(state.range(0) + 4 * 100000);
    qsizetype shown = state.range(0);
    card.show(text.first(shown));
    card.layOut();
    for (auto _ : state) {
        shown += 4;
        card.show(text.first(shown));
        if (state.range(1))
            card.layOut();
    }
}

// Pieces at 50 a second into the open card until it shows range(0) characters, with the frames of
// its spinning progress indicator timed as they are drawn. The offscreen window draws a frame
// 5 ms after the last one asked for the next, so a gap is those 5 ms, any piece handled in them
// and the frame's own work. Reports the median and longest gap between two frames, the share of
// gaps over one frame at 60 Hz, and the most processor time the card took in one gap: its own
// share, which a loaded machine waking the thread late leaves as it is.
void previewStreamingFrames(benchmark::State& state) {
    ensureApplication();
    const qsizetype finalSize = state.range(0);
    constexpr qsizetype pieceSize = 128;
    const QString text = prose(finalSize);
    for (auto _ : state) {
        OpenCard card;
        std::vector<double> gaps;
        double busiestGap = 0;
        QElapsedTimer clock;
        qint64 lastFrame = -1;
        double threadTimeAtLastFrame = 0;
        QObject::connect(&card.window(), &QQuickWindow::frameSwapped, [&] {
            const qint64 now = clock.nsecsElapsed();
            const double threadTime = threadTimeMs();
            if (lastFrame >= 0) {
                gaps.push_back(double(now - lastFrame) / 1e6);
                busiestGap = std::max(busiestGap, threadTime - threadTimeAtLastFrame);
            }
            lastFrame = now;
            threadTimeAtLastFrame = threadTime;
        });
        qsizetype shown = 0;
        QTimer pieces;
        pieces.setInterval(20);
        // Every 20 ms, not give or take a coarse timer's slack of 5 %.
        pieces.setTimerType(Qt::PreciseTimer);
        QEventLoop loop;
        QObject::connect(&pieces, &QTimer::timeout, [&] {
            shown = std::min(shown + pieceSize, finalSize);
            card.show(text.first(shown));
            if (shown == finalSize)
                loop.quit();
        });
        clock.start();
        pieces.start();
        loop.exec();

        std::sort(gaps.begin(), gaps.end());
        const auto late =
            std::count_if(gaps.begin(), gaps.end(), [](double gap) { return gap > 16.7; });
        state.counters["frames"] = double(gaps.size() + 1);
        state.counters["worstGapMs"] = gaps.empty() ? 0 : gaps.back();
        state.counters["medianGapMs"] = gaps.empty() ? 0 : gaps[gaps.size() / 2];
        state.counters["latePercent"] =
            gaps.empty() ? 0 : 100.0 * double(late) / double(gaps.size());
        state.counters["worstBusyMs"] = busiestGap;
    }
}

// The longest texts a preview takes, each 100,000 characters: prose, one word without a space, and
// letters each carrying a combining mark; and a short sentence, for the cost of the card itself.
enum class LongText { prose, oneWord, marked, sentence };

QString longText(LongText kind) {
    constexpr qsizetype characters = 100'000;
    switch (kind) {
    case LongText::prose:
        return prose(characters);
    case LongText::oneWord:
        return QString(characters, u'x');
    case LongText::marked:
        return QStringLiteral(u"e\u0301").repeated(characters);
    case LongText::sentence:
        return prose(80);
    }
    Q_UNREACHABLE();
}

// Opens the card on the text and draws its first frame: the main thread's processor time from the
// call to the frame. With range(1), the whole text then arrives at once as the rewrite, and the
// time is that of the next frame.
void previewLongText(benchmark::State& state) {
    ensureApplication();
    const QString text = longText(LongText(state.range(0)));
    for (auto _ : state) {
        SimulatedDesktop desktop;
        auto provider = std::make_shared<ScriptedEngineProvider>();
        auto model = std::make_shared<OverlayViewModel>(text, Tone::fixGrammar, provider);
        OverlayController controller;
        double start = threadTimeMs();
        controller.show(model);
        model->run();
        desktop.mainQueue().runUntilIdle();
        controller.panel()->window().grabWindow();
        if (state.range(1)) {
            start = threadTimeMs();
            provider->requests->back()->producer.yield(text);
            desktop.mainQueue().runUntilIdle();
            controller.panel()->window().grabWindow();
        }
        state.SetIterationTime((threadTimeMs() - start) / 1e3);
    }
}

} // namespace

BENCHMARK(previewLongText)
    ->ArgNames({"prose0_oneWord1_marked2_sentence3", "rewrite"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(previewUpdate)->Args({10 * 1024, 0})->Args({10 * 1024, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(previewStreamingFrames)
    ->Arg(10 * 1024)
    ->Arg(40 * 1024)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
