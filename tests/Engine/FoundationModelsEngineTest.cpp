#include "Engine/FoundationModelsEngine.h"
#include "Engine/PromptBuilder.h"
#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedLanguageModel.h"
#include "Platform/Simulated/SimulatedMainQueue.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <future>
#include <latch>
#include <thread>

namespace {

using Reason = LanguageModel::UnavailableReason;
using Status = FoundationModelsEngine::AppleIntelligenceStatus;

const QString notEligibleMessage = "Apple Intelligence isn't supported on this computer. Switch "
                                   "the engine to Ollama from the tray icon.";

class FoundationModelsEngineTest : public testing::Test {
protected:
    struct Run {
        std::unique_ptr<EngineStream> stream;
        QStringList elements;
        int finished = 0;
        ErrorPtr error;
    };

    SimulatedDesktop desktop;
    SimulatedLanguageModel& model = desktop.languageModel();
    FoundationModelsEngine engine;

    std::unique_ptr<Run> start(const QString& text, Tone tone = Tone::fixGrammar) {
        auto run = std::make_unique<Run>();
        run->stream = engine.stream(text, tone);
        Run* r = run.get();
        QObject::connect(r->stream.get(), &EngineStream::element,
                         [r](const QString& element) { r->elements << element; });
        QObject::connect(r->stream.get(), &EngineStream::finished, [r] { ++r->finished; });
        QObject::connect(r->stream.get(), &EngineStream::failed,
                         [r](const ErrorPtr& error) { r->error = error; });
        return run;
    }

    std::unique_ptr<Run> polish(const QString& text, Tone tone = Tone::fixGrammar) {
        auto run = start(text, tone);
        EXPECT_TRUE(desktop.mainQueue().runUntil([&] { return run->stream->hasEnded(); }));
        return run;
    }

    static QString message(const Run& run) {
        return run.error ? userFacingMessage(*run.error).value_or("(cancellation)") : QString();
    }
};

TEST_F(FoundationModelsEngineTest, DeliversTheWholeTrimmedReplyAsOneElement) {
    model.scriptReply("\n\n  I have an apple.\n \n");
    const auto run = polish("i has a apple", Tone::concise);

    EXPECT_EQ(run->elements, QStringList{"I have an apple."});
    EXPECT_EQ(run->finished, 1);
    EXPECT_EQ(run->error, nullptr);
    const auto sessions = model.sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].instructions, PromptBuilder::instructions(Tone::concise));
    EXPECT_EQ(sessions[0].prompts, QStringList{PromptBuilder::userPrompt("i has a apple")});
    EXPECT_EQ(engine.displayName(), "Apple On-Device");
}

TEST_F(FoundationModelsEngineTest, TellsWhyTheModelIsUnavailableBeforeAnyModelWork) {
    struct Case {
        Reason reason;
        QString message;
        Status status;
    };
    const std::vector<Case> cases{
        {Reason::deviceNotEligible, notEligibleMessage, Status::notEligible},
        {Reason::appleIntelligenceNotEnabled,
         "Apple Intelligence is turned off. Turn it on in System Settings \u203A Apple "
         "Intelligence & Siri.",
         Status::notEnabled},
        {Reason::modelNotReady,
         "Apple Intelligence is still preparing its on-device model. Try again in a few minutes.",
         Status::modelNotReady},
        {Reason::other, notEligibleMessage, Status::notEligible},
    };
    for (const Case& c : cases) {
        model.setUnavailable(c.reason);
        const auto run = polish("text");
        EXPECT_TRUE(run->elements.isEmpty());
        EXPECT_EQ(message(*run), c.message);
        EXPECT_EQ(FoundationModelsEngine::appleIntelligenceStatus({c.reason}), c.status);
    }
    EXPECT_TRUE(model.sessions().empty());
    EXPECT_EQ(FoundationModelsEngine::appleIntelligenceStatus({}), Status::available);
}

TEST_F(FoundationModelsEngineTest, EndsWithTheErrorThatTheReplyCalls) {
    const ErrorPtr platformError = LanguageModelError::other("The context window was exceeded.");
    struct Case {
        const char* what;
        std::function<void()> script;
        QString message;
    };
    const std::vector<Case> cases{
        {"blank reply", [&] { model.scriptReply(" \n\t\n "); }, "The model returned no text."},
        {"guardrail refusal", [&] { model.scriptError(LanguageModelError::guardrailViolation()); },
         "Apple's on-device safety filter blocked this text. This can happen with wording related "
         "to security, fraud, or other sensitive topics \u2014 even in legitimate work content. "
         "Try rephrasing slightly, or try again."},
        {"other model error", [&] { model.scriptError(platformError); },
         "The context window was exceeded."},
    };
    for (const Case& c : cases) {
        c.script();
        const auto run = polish("text");
        EXPECT_TRUE(run->elements.isEmpty()) << c.what;
        EXPECT_EQ(run->finished, 0) << c.what;
        EXPECT_EQ(message(*run), c.message) << c.what;
    }

    model.scriptError(platformError);
    EXPECT_EQ(polish("text")->error, platformError) << "passed through unchanged";

    model.scriptError(std::make_shared<CancellationError>());
    const auto interrupted = polish("text");
    EXPECT_EQ(interrupted->finished, 1) << "an interruption ends normally";
    EXPECT_TRUE(interrupted->elements.isEmpty());
}

TEST_F(FoundationModelsEngineTest, EveryRequestGetsAFreshSession) {
    model.scriptReply("First.");
    model.scriptReply("Second.");
    EXPECT_EQ(polish("one", Tone::friendly)->elements, QStringList{"First."});
    EXPECT_EQ(polish("two", Tone::professional)->elements, QStringList{"Second."});

    const auto sessions = model.sessions();
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0].instructions, PromptBuilder::instructions(Tone::friendly));
    EXPECT_EQ(sessions[1].instructions, PromptBuilder::instructions(Tone::professional));
    EXPECT_EQ(sessions[1].prompts, QStringList{PromptBuilder::userPrompt("two")});
}

TEST_F(FoundationModelsEngineTest, CancellingOrDroppingTheStreamCancelsThePendingRequest) {
    auto cancelled = start("text");
    ASSERT_TRUE(model.waitForWaitingRequest()) << "the request runs off the main thread";
    cancelled->stream->cancel();
    ASSERT_TRUE(model.waitUntilIdle());

    auto dropped = start("text");
    ASSERT_TRUE(model.waitForWaitingRequest());
    dropped->stream.reset();
    ASSERT_TRUE(model.waitUntilIdle());

    EXPECT_EQ(model.cancelledRequests(), 2);
    model.scriptReply("late");
    desktop.mainQueue().runUntilIdle();
    EXPECT_TRUE(cancelled->elements.isEmpty());
    EXPECT_EQ(cancelled->finished, 0);
    EXPECT_EQ(cancelled->error, nullptr);
}

TEST_F(FoundationModelsEngineTest, IsAvailableExactlyWhenTheModelSaysSo) {
    for (const auto reason : {std::optional<Reason>{}, std::optional(Reason::modelNotReady)}) {
        model.setUnavailable(reason);
        std::optional<bool> answer;
        engine.isAvailable([&](bool available) { answer = available; });
        EXPECT_FALSE(answer.has_value()) << "answers later, on the main queue";
        ASSERT_TRUE(desktop.mainQueue().runUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, !reason);
    }
}

} // namespace

namespace {

// Keeps every thread of the shared pool busy until released, so work started meanwhile waits in
// the pool's queue.
class BusyPool {
public:
    BusyPool() {
        const int threads = QThreadPool::globalInstance()->maxThreadCount();
        std::latch started(threads);
        for (int i = 0; i < threads; ++i)
            QThreadPool::globalInstance()->start([&started, released = released] {
                started.count_down();
                released.wait();
            });
        started.wait();
    }
    ~BusyPool() { release(); }

    void release() {
        if (!wasReleased.exchange(true))
            releasing.set_value();
    }

private:
    std::promise<void> releasing;
    const std::shared_future<void> released = releasing.get_future().share();
    std::atomic<bool> wasReleased = false;
};

TEST(FoundationModelsEngineWork, ARequestDroppedBeforeItsTurnDoesNoModelWork) {
    SimulatedDesktop desktop;
    BusyPool pool;
    FoundationModelsEngine().stream("text", Tone::fixGrammar).reset();
    pool.release();
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(desktop.languageModel().sessions().empty());
}

TEST(FoundationModelsEngineWork, QueuedWorkEndsBeforeTheDesktopGoes) {
    BusyPool pool;
    std::atomic<bool> released = false;
    std::thread releaser;
    {
        SimulatedDesktop desktop;
        FoundationModelsEngine().isAvailable([](bool) {});
        // Released only once the desktop is on its way out: its services must outlast the work.
        releaser = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            released = true;
            pool.release();
        });
    }
    // The desktop went only after the queued work had its turn. Had it not waited, that work
    // would have used services already gone, which only the sanitizer build would report.
    EXPECT_TRUE(released);
    releaser.join();
}

} // namespace
