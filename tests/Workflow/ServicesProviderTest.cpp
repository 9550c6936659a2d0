/*
 * Drives the services entry through a simulated desktop, from a text on a pasteboard to the
 * corrected sentence in the requesting application's field. The fixture's send delivers the text
 * and runs the main queue; a test can then play the engine by yielding to the recorded request,
 * run the queue again and accept the preview. Work scheduled on that queue happens when the test
 * runs it, so a run comes before the checks.
 */
#include "Workflow/ServicesProvider.h"

#include "Overlay/OverlayViewModel.h"
#include "Platform/Simulated/SimulatedAlerts.h"
#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedMainQueue.h"
#include "Platform/Simulated/SimulatedPasteboard.h"
#include "Platform/Simulated/SimulatedWorkspace.h"
#include "Settings/Settings.h"
#include "Text/AppFocusTracker.h"
#include "Workflow/PolishCoordinator.h"
#include "support/ScriptedEngine.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

class ServicesProviderTest : public testing::Test {
protected:
    void SetUp() override {
        settings.setEngineChoice(Settings::EngineChoice::ollama);
        requester->focus(field);
        desktop.workspace().bringToFront(requester);
        services.coordinator = coordinator;
    }

    // Sends the service message with `text` on the service pasteboard (none: an empty one).
    std::optional<QString> send(const std::optional<QString>& text) {
        SimulatedPasteboard servicePasteboard;
        if (text)
            servicePasteboard.setString(*text);
        QString error;
        services.polishText(servicePasteboard, std::nullopt, &error);
        desktop.mainQueue().runUntilIdle();
        // A QString never assigned is null, which is how success is told from an error; isEmpty
        // would also hide an error with an empty message.
        return error.isNull() ? std::nullopt : std::optional(error);
    }

    // Declaration order matters from here on: coordinator is built from settings, tracker and
    // provider, and requester is launched in desktop, so each must come after what it uses.
    SimulatedDesktop desktop;
    QTemporaryDir folder;
    Settings settings{folder.filePath("Quillet.conf")};
    AppFocusTracker tracker;
    std::shared_ptr<ScriptedEngineProvider> provider = std::make_shared<ScriptedEngineProvider>();
    std::shared_ptr<PolishCoordinator> coordinator =
        std::make_shared<PolishCoordinator>(settings, tracker, provider);
    ServicesProvider services;
    std::shared_ptr<SimulatedApplication> requester =
        desktop.workspace().launch(QStringLiteral("com.example.Mail"), QStringLiteral("Mail"));
    // The range covers all 14 characters of the sentence, so an accepted result replaces the whole
    // of it.
    std::shared_ptr<SimulatedTextField> field =
        std::make_shared<SimulatedTextField>("i has a apple.", TextRange{0, 14});
};

TEST_F(ServicesProviderTest, ASentenceOpensThePreviewAndReplaceWritesIntoTheRequester) {
    EXPECT_EQ(send("i has a apple."), std::nullopt);
    ASSERT_EQ(provider->requests->size(), 1u);
    EXPECT_EQ(provider->requests->front()->text, "i has a apple.");
    provider->requests->front()->producer.yield("I have an apple.");
    provider->requests->front()->producer.finish();
    desktop.mainQueue().runUntilIdle();

    ASSERT_NE(coordinator->previewPanel(), nullptr);
    // The preview is accepted while another application than the requester is in front; the result
    // must still land in the requester's field.
    desktop.workspace().bringToFront(desktop.workspace().ownApplication());
    coordinator->previewPanel()->viewModel().accept();
    desktop.mainQueue().runUntilIdle();
    EXPECT_EQ(field->value(), "I have an apple.");
}

TEST_F(ServicesProviderTest, NothingToPolishShowsNothing) {
    // Missing or empty text gives an error. Spaces give none, yet they too must start no request,
    // preview or alert.
    const struct {
        const char* name;
        std::optional<QString> text;
        std::optional<QString> error;
    } cases[] = {
        {"no text", std::nullopt, "No text was selected."},
        {"empty text", "", "No text was selected."},
        {"spaces only", "   ", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(send(c.text), c.error) << c.name;
        EXPECT_TRUE(provider->requests->empty()) << c.name;
        EXPECT_EQ(coordinator->previewPanel(), nullptr) << c.name;
        EXPECT_TRUE(desktop.alerts().shown().empty()) << c.name;
    }
}

TEST_F(ServicesProviderTest, BeforeLaunchHasWiredItARequestDoesNothing) {
    // Undoes SetUp's wiring; the request must then end without an error as well as without
    // reaching the engine.
    services.coordinator = nullptr;
    EXPECT_EQ(send("i has a apple."), std::nullopt);
    EXPECT_TRUE(provider->requests->empty());
}

} // namespace
