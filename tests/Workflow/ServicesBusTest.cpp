// The Services entry on a bus of the test's own: the limit on what a caller may send, the flows on
// the selection each method asks for, and the name that keeps a second copy out. What the entry
// does with a text is the start-up test's.

#include "Workflow/ServicesBus.h"
#include "Workflow/TextLimit.h"
#include "support/PrivateSessionBus.h"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusReply>

#include <optional>
#include <vector>

namespace {

// Puts one entry and its callers on a bus of the test's own. The entry's callbacks write to
// handled and flows and read handlerAnswer through this, so those members stay declared before
// entry: they are then built before it and destroyed after it.
class ServicesBusTest : public testing::Test {
protected:
    PrivateSessionBus bus;
    std::vector<QString> handled;
    // What the handler returns for a text. It stays empty here, and the size test expects an
    // ordinary reply, not an error, for that.
    std::optional<QString> handlerAnswer;
    std::vector<ServicesBus::SelectionFlow> flows;
    ServicesBus entry{[this](const QString& text) {
                          handled.push_back(text);
                          return handlerAnswer;
                      },
                      [this](ServicesBus::SelectionFlow flow) { flows.push_back(flow); }};

    void SetUp() override { ASSERT_TRUE(bus.isRunning()); }

    QDBusMessage call(QDBusConnection caller, const QString& text) {
        return call(caller, QStringLiteral("polishText"), {text});
    }
    QDBusMessage call(QDBusConnection caller, const QString& method,
                      const QVariantList& arguments) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(ServicesBus::serviceName, ServicesBus::objectPath,
                                           QStringLiteral("app.quillet.Quillet"), method);
        message.setArguments(arguments);
        // The entry answers from this thread's event loop, which a blocking call keeps turning.
        return caller.call(message, QDBus::BlockWithGui);
    }
};

TEST_F(ServicesBusTest, EachSelectionMethodAsksForItsOwnFlowAndIsAnsweredAtOnce) {
    ASSERT_EQ(entry.claim(bus.connect()), ServicesBus::Claim::claimed);
    QDBusConnection caller = bus.connect();

    EXPECT_EQ(call(caller, QStringLiteral("polishSelectionNow"), {}).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(call(caller, QStringLiteral("polishSelection"), {}).type(),
              QDBusMessage::ReplyMessage);
    // Comparing the whole vector checks mapping, order and count together: one call to each method
    // must leave exactly these two flows.
    EXPECT_EQ(flows, (std::vector{ServicesBus::SelectionFlow::replaceNow,
                                  ServicesBus::SelectionFlow::preview}));
    EXPECT_TRUE(handled.empty());
}

// The limit counts characters of the trimmed text, as every other way in does.
TEST_F(ServicesBusTest, RefusesATextBeyondTheLimitWithoutHandlingIt) {
    ASSERT_EQ(entry.claim(bus.connect()), ServicesBus::Claim::claimed);
    QDBusConnection caller = bus.connect();
    constexpr qsizetype limit = TextLimit::maximumCharacters;
    // One character that QString stores as a surrogate pair, so limit copies have a size() of
    // twice the limit and must still pass.
    const QString thumbsUp = QString::fromUtf8("\xF0\x9F\x91\x8D");
    // Each text is paired with whether it should be taken. Counting size() would refuse three rows
    // that must pass: the two with 2 * limit code units, and the padded one, which has limit + 4
    // before trimming. The last row shows that a letter and its combining accent count as one
    // character, not none: limit + 1 of them is one too many.
    const std::vector<std::pair<QString, bool>> texts{
        {QString(limit, u'a'), true},
        {QString(limit + 1, u'a'), false},
        {thumbsUp.repeated(limit), true}, // two code units each
        {QStringLiteral(u"e\u0301").repeated(limit), true},
        {"\n " + QString(limit, u'a') + " \n", true},
        {QStringLiteral(u"e\u0301").repeated(limit + 1), false},
    };
    for (const auto& [text, taken] : texts) {
        SCOPED_TRACE(text.size());
        // The vector lives across rows; without clearing, the count of one below would include
        // earlier texts.
        handled.clear();
        const QDBusMessage reply = call(caller, text);
        if (taken) {
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage);
            EXPECT_EQ(handled.size(), 1u);
        } else {
            EXPECT_EQ(reply.errorName(), "app.quillet.Quillet.Error.TextTooLong");
            EXPECT_EQ(reply.errorMessage(), "The selected text is too long to polish (more than "
                                            "100,000 characters).");
            EXPECT_TRUE(handled.empty());
        }
    }
}

TEST_F(ServicesBusTest, ASecondClaimLeavesTheFirstEntryAnswering) {
    ASSERT_EQ(entry.claim(bus.connect()), ServicesBus::Claim::claimed);
    ServicesBus second([](const QString&) { return std::optional<QString>(QStringLiteral("x")); },
                       [](ServicesBus::SelectionFlow) {});
    EXPECT_EQ(second.claim(bus.connect()), ServicesBus::Claim::alreadyRunning);

    // Only the first entry's handler writes to handled, so finding the text there proves which
    // entry the call reached.
    EXPECT_EQ(call(bus.connect(), QStringLiteral("Still here?")).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(handled, (std::vector<QString>{QStringLiteral("Still here?")}));
}

TEST(ServicesBusWithoutBus, ReportsThatThereIsNoBus) {
    ServicesBus entry([](const QString&) { return std::nullopt; },
                      [](ServicesBus::SelectionFlow) {});
    EXPECT_EQ(entry.claim(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent"),
                                                        QStringLiteral("no-bus"))),
              ServicesBus::Claim::noBus);
    // QtDBus keeps a named connection in a process-wide table until told to drop it, so the name
    // would otherwise outlive this test.
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

} // namespace
