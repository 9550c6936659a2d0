#pragma once
// Quillet on the session bus: the Services entry other applications and desktop key binders call
// with the text to polish, under a well-known name that doubles as the guard against a second copy
// of the application.

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class ServicesBus : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.quillet.Quillet")

public:
    static inline const QString serviceName = QStringLiteral("app.quillet.Quillet");
    static inline const QString objectPath = QStringLiteral("/app/quillet/Quillet");
    static inline const QString noTextError = QStringLiteral("app.quillet.Quillet.Error.NoText");
    static inline const QString textTooLongError =
        QStringLiteral("app.quillet.Quillet.Error.TextTooLong");
    // Far beyond any selection a model can rewrite, and small enough that trimming, counting and
    // showing it never stall the application.
    static constexpr qsizetype maximumTextLength = 100'000;

    // Takes the text of one call; returns the error message to answer with, or none.
    using Handler = std::function<std::optional<QString>(const QString& text)>;

    enum class Claim { claimed, alreadyRunning, noBus };

    explicit ServicesBus(Handler handler);
    ~ServicesBus() override;

    // Exports the entry on `connection`, then takes the well-known name. When another process holds
    // the name, the entry is withdrawn again and that process is left alone.
    Claim claim(QDBusConnection connection);

public Q_SLOTS:
    void polishText(const QString& text);

private:
    Handler handler;
    std::optional<QDBusConnection> claimed;
};
