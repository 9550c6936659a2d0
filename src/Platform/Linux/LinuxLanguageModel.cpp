/*
 * Fills the language-model interface with fixed refusals: the availability is a constant, and a
 * session can still be made, so callers get an error to handle and not a null pointer.
 */
#include "Platform/Linux/LinuxLanguageModel.h"

namespace {

class AbsentModelSession final : public LanguageModelSession {
public:
    // Returns at once, so there is nothing for the cancellation token to interrupt.
    LanguageModelResponse respond(const QString&, const CancellationToken&) override {
        return {{},
                LanguageModelError::other(
                    QStringLiteral("This desktop has no on-device language model."))};
    }
};

} // namespace

LanguageModel::Availability LinuxLanguageModel::availability() const {
    return {UnavailableReason::deviceNotEligible};
}

std::unique_ptr<LanguageModelSession> LinuxLanguageModel::makeSession(const QString&) {
    return std::make_unique<AbsentModelSession>();
}
