#pragma once
// The five log channels, one Qt logging category each under the product's subsystem name. Messages
// carry their values already in place; the selected text and the rewrite never go to a log.

#include <QLoggingCategory>
#include <QString>

namespace Log {

inline constexpr const char* subsystem = "app.quillet.Quillet";

class Channel {
public:
    // `name` is the channel's own part of the category name, after the subsystem.
    explicit Channel(const char* name);
    void info(const QString& message) const;
    void error(const QString& message) const;
    const QLoggingCategory& loggingCategory() const { return category; }

private:
    QByteArray categoryName; // the category keeps a pointer to it, so it is declared first
    QLoggingCategory category;
};

// Triggers and capture results of the polish flows.
const Channel& polish();
// The capture chain.
const Channel& capture();
// Returning to the source application and the replacement chain.
const Channel& replace();
// The instant engine run.
const Channel& engine();
// What the application could and could not set up when it started.
const Channel& startup();

} // namespace Log
