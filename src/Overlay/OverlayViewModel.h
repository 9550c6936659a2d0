#pragma once
// The state of one shown preview: the selected text, the rewrite as it streams in, the tone,
// whether a rewrite is running, the error that ended the last run and the engine's name. The view
// observes it and calls its operations; every tone change and every regeneration starts a run that
// supersedes the previous one.

#include "Engine/Tone.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

class EngineProvider;
class EngineStream;

class OverlayViewModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString originalText READ originalText CONSTANT)
    // The original as the card shows it: whole, or its first characters and an ellipsis when it is
    // longer than longestExcerpt, so that opening the card lays out a few screenfuls at most.
    Q_PROPERTY(QString originalExcerpt READ originalExcerpt CONSTANT)
    Q_PROPERTY(QString polishedText READ polishedText NOTIFY polishedTextChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
    // The tone's raw value, for the view.
    Q_PROPERTY(QString tone READ toneRawValue NOTIFY toneChanged)
    // Every tone the user can pick, in row order: maps of `raw` (the raw value) and `title`.
    Q_PROPERTY(QVariantList tones READ toneChoices CONSTANT)
    // Undefined in the view while there is no error.
    Q_PROPERTY(QVariant errorMessage READ errorMessageValue NOTIFY errorMessageChanged)
    Q_PROPERTY(QString engineName READ engineName NOTIFY engineNameChanged)
    Q_PROPERTY(bool canAccept READ canAccept NOTIFY canAcceptChanged)
    // Whether the rewrite is shown with what it changed marked.
    Q_PROPERTY(bool showChanges READ showChanges WRITE setShowChanges NOTIFY showChangesChanged)
    // The rewrite as pieces, each a map of `text` and `kind` ("kept", "inserted" or "removed",
    // whose text is the original's), for the view to mark. Empty while not worked out: with the
    // changes hidden, before the first piece, and for a long rewrite until it has finished.
    Q_PROPERTY(QVariantList changes READ changes NOTIFY changesChanged)

public:
    // Starts nothing: the owner calls run() once the preview is shown. The user's own tones follow
    // the built-in ones.
    OverlayViewModel(QString originalText, Tone tone,
                     std::shared_ptr<EngineProvider> engineProvider,
                     std::vector<Tone> customTones = {});
    ~OverlayViewModel() override;

    // UTF-16 code units of the original shown at most.
    static constexpr qsizetype longestExcerpt = 10'000;

    const QString& originalText() const { return original; }
    QString originalExcerpt() const;
    const QString& polishedText() const { return polished; }
    bool isWorking() const { return working; }
    Tone tone() const { return currentTone; }
    const std::optional<QString>& errorMessage() const { return error; }
    const QString& engineName() const { return engine; }
    // A finished, error-free, non-empty rewrite.
    bool canAccept() const { return !working && !error && !polished.isEmpty(); }

    // Called with the accepted rewrite, and when the user dismisses the preview. Set by the owner.
    std::function<void(const QString&)> onAccept;
    std::function<void()> onCancel;
    // Called when the user shows or hides the changes, for the owner to remember.
    std::function<void(bool)> onShowChangesChanged;

    // While a rewrite streams, its changes are worked out at most this often, and not at all past
    // this many words until it has finished.
    static constexpr double changesInterval = 0.1;
    static constexpr qsizetype largestStreamedChanges = 5000;

    bool showChanges() const { return changesShown; }
    void setShowChanges(bool shown);
    const QVariantList& changes() const { return changeList; }

    // Starts a new run with the current tone, cancelling the one in progress.
    Q_INVOKABLE void run();
    // Switches to `tone` and runs; picking the current tone again only retries after an error.
    void select(const Tone& tone);
    Q_INVOKABLE void selectTone(const QString& rawValue);
    // The tones the user can pick, built-in first.
    const std::vector<Tone>& tones() const { return toneList; }
    Q_INVOKABLE void accept();
    Q_INVOKABLE void cancel();
    // Puts the rewrite on the clipboard, as the user's own copy, and dismisses the preview
    // (onCancel); nothing while Replace could not be pressed either.
    Q_INVOKABLE void copy();
    // Stops the run in progress without telling the owner: nothing more reaches this view model.
    void stop();

signals:
    void polishedTextChanged();
    void isWorkingChanged();
    void toneChanged();
    void errorMessageChanged();
    void engineNameChanged();
    void canAcceptChanged();
    void showChangesChanged();
    void changesChanged();

private:
    struct Run;

    QString toneRawValue() const;
    QVariantList toneChoices() const;
    QVariant errorMessageValue() const;
    // The run's own turn on the main queue: choose the engine, then consume its stream.
    void begin(const std::shared_ptr<Run>& run, const QString& text, const Tone& tone);
    void consume(Run& run);
    // Works the changes out now or, while streaming, once the interval since the last has passed.
    void scheduleChanges();
    void updateChanges();
    // Writes one observable property and tells its observers, and canAccept's when that changes.
    template <typename Value>
    void update(Value& field, std::type_identity_t<Value> value,
                void (OverlayViewModel::*changed)());

    const QString original;
    QString polished;
    bool working = false;
    Tone currentTone;
    std::vector<Tone> toneList;
    std::optional<QString> error;
    QString engine;
    const std::shared_ptr<EngineProvider> engineProvider;
    std::shared_ptr<Run> task;
    bool changesShown = true;
    QVariantList changeList;
    double changesComputedAt = -changesInterval;
    bool changesPending = false;
    // Set once a streaming rewrite has grown past `largestStreamedChanges` words.
    bool changesDeferred = false;
};
