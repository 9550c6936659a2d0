#pragma once
// The error values every layer hands on: polymorphic, each with a generic description, and a
// cancellation told apart from a failure.

#include <QMetaType>
#include <QString>

#include <memory>
#include <optional>

// An error value. Every error has a generic description; errors meant for the user also carry a
// user-facing one; a cancellation is recognisable and never shown.
class Error {
public:
    virtual ~Error() = default;
    virtual QString description() const = 0;
    virtual std::optional<QString> userFacingDescription() const { return std::nullopt; }
    virtual bool isCancellation() const { return false; }
};

using ErrorPtr = std::shared_ptr<const Error>;
Q_DECLARE_METATYPE(ErrorPtr)

// The error an interrupted piece of work surfaces as.
class CancellationError final : public Error {
public:
    QString description() const override;
    bool isCancellation() const override { return true; }
};

// The text a user reads for an error: none for a cancellation, else the user-facing description
// when the error has one, else its generic description. Every consumer of an error uses this.
std::optional<QString> userFacingMessage(const Error& error);
