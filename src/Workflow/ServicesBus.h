#pragma once
// Quillet on the session bus: the Services entry other applications and desktop key binders call
// with the text to polish, the two flows on the current selection that the hot keys run (for
// desktops that let no application grab keys, through `quillet --polish` and `--polish-now`),
// under a well-known name that doubles as the guard against a second copy of the application.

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

    // Takes the text of one call; returns the error message to answer with, or none.
    using Handler = std::function<std::optional<QString>(const QString& text)>;

    // The flow a call on the current selection asks for, as the two hot keys do.
    enum class SelectionFlow { preview, replaceNow };
    // Starts the flow; it runs later on the main queue, after the call has been answered.
    using SelectionHandler = std::function<void(SelectionFlow flow)>;

    enum class Claim { claimed, alreadyRunning, noBus };

    ServicesBus(Handler handler, SelectionHandler selectionHandler);
    ~ServicesBus() override;

    // Exports the entry on `connection`, then takes the well-known name. When another process holds
    // the name, the entry is withdrawn again and that process is left alone.
    Claim claim(QDBusConnection connection);

public Q_SLOTS:
    void polishText(const QString& text);
    void polishSelection();
    void polishSelectionNow();

private:
    Handler handler;
    SelectionHandler selectionHandler;
    std::optional<QDBusConnection> claimed;
};
