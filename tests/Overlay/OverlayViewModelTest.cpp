/*
 * Takes the overlay's view model through runs of a scripted engine and checks its text, error,
 * working flag and marked changes at each step. Calls such as run() and select() change the
 * visible state at once, but the request is made later on the simulated main queue, so tests
 * settle before they use latest(). They then feed or end the stream through the request's producer
 * and settle again to let the result arrive. The number of requests tells how many runs got as far
 * as opening a stream.
 */
#include "Overlay/OverlayViewModel.h"
#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedMainQueue.h"
#include "support/ScriptedEngine.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Snapshots as a model sends them: each the whole reply so far, behind a lead-in the cleaner drops.
const QStringList snapshots{"Here is the text: The", "Here is the text: The cat",
                            "Here is the text: The cat sat."};

class OverlayViewModelTest : public testing::Test {
protected:
    void settle() { desktop.mainQueue().runUntilIdle(); }
    ScriptedRequests& requests() { return *provider->requests; }
    // Needs at least one request: before the first run has settled the list is empty and has no
    // last element.
    ScriptedRequest& latest() { return *requests().back(); }

    // Runs and streams the first two snapshots.
    void startStreaming() {
        // Leaves the text at "The cat" with the stream still open; the caller finishes, fails or
        // supersedes it.
        model.run();
        settle();
        latest().producer.yield(snapshots[0]);
        latest().producer.yield(snapshots[1]);
        settle();
    }

    // From now on, every change notification goes to `recorded`, in order, by property name.
    void recordChanges() {
        const auto record = [&](auto signal, const char* name) {
            // The name is captured by value because record's own parameter is gone by the time a
            // signal fires; the model as context ends the connection with it.
            QObject::connect(&model, signal, &model, [this, name] { recorded << name; });
        };
        record(&OverlayViewModel::polishedTextChanged, "polishedText");
        record(&OverlayViewModel::isWorkingChanged, "isWorking");
        record(&OverlayViewModel::toneChanged, "tone");
        record(&OverlayViewModel::errorMessageChanged, "errorMessage");
        record(&OverlayViewModel::engineNameChanged, "engineName");
        record(&OverlayViewModel::canAcceptChanged, "canAccept");
    }

    // Declared before the model, so that the main queue is still there while the model is
    // destroyed.
    SimulatedDesktop desktop;
    std::shared_ptr<ScriptedEngineProvider> provider = std::make_shared<ScriptedEngineProvider>();
    OverlayViewModel model{"teh cat sat", Tone::fixGrammar, provider};
    QStringList recorded;
};

TEST_F(OverlayViewModelTest, StreamsEveryCleanedSnapshotAndFinishes) {
    EXPECT_FALSE(model.isWorking());
    EXPECT_FALSE(model.canAccept());

    QStringList shown;
    // Keeps each notification, not just the last text. Since run() finds the text already empty,
    // it announces no change, and the list starts with "The".
    QObject::connect(&model, &OverlayViewModel::polishedTextChanged,
                     [&] { shown << model.polishedText(); });
    model.run();
    EXPECT_TRUE(model.isWorking());
    EXPECT_TRUE(requests().empty()) << "the run starts on the main queue, not inside run()";
    EXPECT_EQ(model.engineName(), "");

    settle();
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(latest().text, "teh cat sat");
    EXPECT_EQ(latest().tone, Tone::fixGrammar);
    EXPECT_EQ(model.engineName(), "Scripted");

    for (const QString& snapshot : snapshots) {
        latest().producer.yield(snapshot);
        settle();
        EXPECT_TRUE(model.isWorking());
        EXPECT_FALSE(model.canAccept());
    }
    EXPECT_EQ(shown, (QStringList{"The", "The cat", "The cat sat."}));

    latest().producer.finish();
    settle();
    EXPECT_FALSE(model.isWorking());
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    EXPECT_EQ(model.polishedText(), "The cat sat.");
    EXPECT_TRUE(model.canAccept());
}

TEST_F(OverlayViewModelTest, FinishingWithoutAPieceLeavesNothingToAccept) {
    model.run();
    settle();
    latest().producer.finish();
    settle();
    EXPECT_FALSE(model.isWorking());
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    // The run has ended without an error, so the empty text alone keeps accepting off.
    EXPECT_FALSE(model.canAccept());
}

TEST_F(OverlayViewModelTest, AFailedRunKeepsThePartialRewriteAndShowsTheErrorsText) {
    // An error that is not an EngineError: its description is shown word for word.
    struct PlainError final : Error {
        QString description() const override { return "The network connection was lost."; }
    };
    const std::pair<ErrorPtr, std::optional<QString>> failures[] = {
        {EngineError::http(503), "The local model request failed (HTTP 503)."},
        {EngineError::unavailable("No response from Ollama. Is it running?"),
         "No response from Ollama. Is it running?"},
        {std::make_shared<PlainError>(), "The network connection was lost."},
        // Never shown; the run still ends instead of spinning on.
        {std::make_shared<CancellationError>(), std::nullopt},
    };
    for (const auto& [failure, message] : failures) {
        SCOPED_TRACE(failure->description().toStdString());
        // One model goes through all the failures; the new run clears the text and error left by
        // the one before.
        startStreaming();
        latest().producer.fail(failure);
        settle();
        EXPECT_EQ(model.polishedText(), "The cat");
        EXPECT_EQ(model.errorMessage(), message);
        EXPECT_FALSE(model.isWorking());
        // Only the cancellation leaves no message, and so its partial "The cat" may be accepted;
        // after the other failures it may not.
        EXPECT_EQ(model.canAccept(), !message);
    }
}

TEST_F(OverlayViewModelTest, ANewRunResetsTextThenErrorThenWorkingAndKeepsTheEngineName) {
    startStreaming();
    latest().producer.fail(EngineError::empty());
    settle();
    provider->engineName = "Ollama (local)";

    recordChanges();
    model.run();
    // The order is part of what is checked. canAccept is missing because the failed run had
    // already left it false, and engineName because the engine is not chosen yet.
    EXPECT_EQ(recorded, (QStringList{"polishedText", "errorMessage", "isWorking"}));
    EXPECT_EQ(model.engineName(), "Scripted") << "kept until the new run has chosen its engine";
    settle();
    EXPECT_EQ(model.engineName(), "Ollama (local)");
}

TEST_F(OverlayViewModelTest, PickingAnotherToneSupersedesTheRunningOne) {
    startStreaming();
    // Held across the next request, so the list must not move its elements when it grows.
    ScriptedRequest& first = latest();

    model.select(Tone::concise);
    // No settle() comes before this check: picking a tone stops the old stream within the call.
    EXPECT_TRUE(first.terminated);
    EXPECT_EQ(model.tone(), Tone::concise);
    EXPECT_EQ(model.polishedText(), "");
    EXPECT_TRUE(model.isWorking());

    // The superseded stream still sends a piece and its end. Neither may reach the model: the
    // piece would overwrite the cleared text, the end would switch off isWorking for the new run.
    first.producer.yield("Here is the text: stale");
    first.producer.finish();
    settle();
    ASSERT_EQ(requests().size(), 2u);
    EXPECT_EQ(latest().tone, Tone::concise);
    EXPECT_EQ(model.polishedText(), "");
    EXPECT_TRUE(model.isWorking());

    latest().producer.yield("Cat sat.");
    settle();
    EXPECT_EQ(model.polishedText(), "Cat sat.");
}

TEST_F(OverlayViewModelTest, ARunSupersededWhileItsEngineIsChosenStartsNoStream) {
    model.run();
    // Queued behind the run's first turn, so it lands while the provider is choosing the engine.
    desktop.mainQueue().post([this] { model.select(Tone::friendly); });
    settle();
    // One request and not two: the first run found itself superseded before it opened a stream.
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(latest().tone, Tone::friendly);
}

TEST_F(OverlayViewModelTest, PickingTheCurrentToneRetriesOnlyAfterAnError) {
    // The model starts with this tone, so picking it changes nothing, even though no run has taken
    // place yet.
    model.select(Tone::fixGrammar);
    settle();
    EXPECT_TRUE(requests().empty());
    EXPECT_FALSE(model.isWorking());

    startStreaming();
    latest().producer.finish();
    settle();
    recordChanges();
    model.select(Tone::fixGrammar);
    settle();
    EXPECT_EQ(requests().size(), 1u);
    // Not a single notification, so a view bound to the model has nothing to redraw.
    EXPECT_TRUE(recorded.isEmpty());

    model.run(); // Regenerate runs again without an error
    settle();
    EXPECT_EQ(requests().size(), 2u);

    latest().producer.fail(EngineError::empty());
    settle();
    // The same call that did nothing above now starts a third run, because the last one ended in
    // an error.
    model.select(Tone::fixGrammar);
    settle();
    EXPECT_EQ(requests().size(), 3u);
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    EXPECT_TRUE(model.isWorking());
}

TEST_F(OverlayViewModelTest, AcceptHandsOverTheFinishedRewriteOnly) {
    QStringList accepted;
    model.onAccept = [&](const QString& text) { accepted << text; };

    startStreaming();
    // There is text to hand over, "The cat", but the stream is still open.
    model.accept();
    EXPECT_TRUE(accepted.isEmpty()) << "not while working";

    latest().producer.fail(EngineError::empty());
    settle();
    model.accept();
    EXPECT_TRUE(accepted.isEmpty()) << "not with an error";

    model.run();
    settle();
    latest().producer.yield(snapshots[2]);
    latest().producer.finish();
    settle();
    model.accept();
    // Exactly one entry, with the lead-in cleaned away: the two earlier calls left nothing behind
    // to be delivered later.
    EXPECT_EQ(accepted, QStringList{"The cat sat."});
    EXPECT_EQ(model.polishedText(), "The cat sat.");
}

TEST_F(OverlayViewModelTest, CancelStopsTheRunAndTellsTheOwnerOnce) {
    int cancels = 0;
    model.onCancel = [&] { ++cancels; };
    startStreaming();

    model.cancel();
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(latest().terminated);
    EXPECT_TRUE(model.isWorking()) << "the owner closes the panel; the state stays";
    // The cancelled stream's piece is dropped, so the text stays as it was at the moment of
    // cancelling.
    latest().producer.yield("Here is the text: late");
    settle();
    EXPECT_EQ(model.polishedText(), "The cat");

    // Also covers an owner that has set no callback: cancel() then only stops the run.
    model.onCancel = nullptr;
    model.run();
    model.cancel();
    settle();
    EXPECT_EQ(requests().size(), 1u) << "a run cancelled before it began asks for no engine";
}

TEST(OverlayViewModel, ReleasingTheViewModelStopsItsRun) {
    SimulatedDesktop desktop;
    auto provider = std::make_shared<ScriptedEngineProvider>();

    auto streaming = std::make_unique<OverlayViewModel>("text", Tone::friendly, provider);
    streaming->run();
    desktop.mainQueue().runUntilIdle();
    ASSERT_EQ(provider->requests->size(), 1u);
    // The request list belongs to the provider, so the stream's end can still be read after the
    // model is gone.
    streaming.reset();
    EXPECT_TRUE(provider->requests->back()->terminated);

    auto waiting = std::make_unique<OverlayViewModel>("text", Tone::friendly, provider);
    waiting->run();
    // The run's first turn is still queued when its model is destroyed; running the queue must
    // then neither touch the model nor ask for an engine.
    waiting.reset();
    desktop.mainQueue().runUntilIdle();
    EXPECT_EQ(provider->requests->size(), 1u) << "a run that had not begun ends at once";
}

// The kinds and texts of the changes, as one line: "kept:The |inserted:cat".
QString changes(const OverlayViewModel& model) {
    // A model without changes gives an empty string, which the tests read as no marks.
    QStringList pieces;
    for (const QVariant& piece : model.changes()) {
        const QVariantMap map = piece.toMap();
        pieces << map["kind"].toString() + ":" + map["text"].toString();
    }
    return pieces.join('|');
}

// While the rewrite streams, its changes follow at most ten times a second and the original's end,
// not yet rewritten, is not marked removed; the end of the stream shows them at once.
TEST_F(OverlayViewModelTest, WorksTheChangesOutAtMostTenTimesASecondWhileStreaming) {
    // Time is moved by hand here, since settle() also runs work that is due later and would bring
    // the next comparison forward.
    auto& queue = desktop.mainQueue();
    // Runs what is due now, leaving virtual time where it is.
    const auto now = [&] { queue.advance(0); };
    model.run();
    now();
    latest().producer.yield("Here is the text: The");
    now();
    EXPECT_EQ(changes(model), "") << "within a tenth of a second of the run's start";
    queue.advance(OverlayViewModel::changesInterval);
    // With only "The" written, nothing matches the original "teh cat sat" yet, so the whole of it
    // counts as not yet rewritten.
    EXPECT_EQ(changes(model), "inserted:The") << "the original's unwritten end is not removed";
    latest().producer.yield("Here is the text: The cat");
    now();
    EXPECT_EQ(changes(model), "inserted:The");
    // Two halves make one interval: after the first the old marks still stand, after the second
    // the new comparison is due.
    queue.advance(OverlayViewModel::changesInterval / 2);
    EXPECT_EQ(changes(model), "inserted:The");
    queue.advance(OverlayViewModel::changesInterval / 2);
    // Now that " cat" matches, the "teh" before it is known to be replaced and is marked removed,
    // while " sat" is still left out as unwritten.
    EXPECT_EQ(changes(model), "removed:teh|inserted:The|kept: cat");
    latest().producer.yield("Here is the text: The cat sat.");
    latest().producer.finish();
    now();
    // The original has no full stop, so just that is inserted at the end. No time has passed since
    // the last comparison.
    EXPECT_EQ(changes(model), "removed:teh|inserted:The|kept: cat sat|inserted:.")
        << "the end of the stream shows the changes at once";

    model.setShowChanges(false);
    EXPECT_EQ(changes(model), "");
    // Switching the marks back on works them out again from the finished text; no new run is
    // needed.
    model.setShowChanges(true);
    EXPECT_EQ(changes(model), "removed:teh|inserted:The|kept: cat sat|inserted:.");
}

// Past the word limit a streaming rewrite is not compared until it has finished.
TEST_F(OverlayViewModelTest, ComparesALongRewriteOnlyOnceItHasFinished) {
    // One word more than a streaming rewrite may have to be compared.
    const QString longRewrite =
        QString("word ").repeated(OverlayViewModel::largestStreamedChanges + 1);
    model.run();
    settle();
    // A short piece gets its marks first, so the later check shows that they are cleared and not
    // merely never made.
    latest().producer.yield("The cat");
    settle();
    EXPECT_NE(changes(model), "");
    latest().producer.yield(longRewrite);
    settle();
    // Lets time pass as well, so a comparison that was only put off would show up here.
    desktop.mainQueue().advance(1);
    EXPECT_EQ(changes(model), "") << "no marks while a long rewrite streams";
    latest().producer.finish();
    settle();
    // The two texts share no word, and the stream is over, so the whole original is marked removed
    // ahead of the insertion.
    EXPECT_TRUE(changes(model).startsWith("removed:teh cat sat|inserted:word word"));
}

} // namespace
