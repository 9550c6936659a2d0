/*
 * Runs a rewrite of the original text in the chosen tone and publishes its progress as observable
 * properties. run() stops the run before it, clears the shown state and posts begin() to the main
 * queue; begin() asks the provider for an engine, opens its stream and hands it to consume(),
 * whose handlers write each snapshot and the ending. A shared Run carries the cancelled flag
 * through these steps, so a superseded run drops out at whichever step it has reached. The marked
 * changes are worked out again from the text at a limited rate while it streams, and once more
 * when it ends.
 */
#include "Overlay/OverlayViewModel.h"

#include "Core/Graphemes.h"

#include "Engine/PolishEngine.h"
#include "Engine/SnapshotCleaner.h"
#include "Overlay/WordDiff.h"
#include "Platform/MainQueue.h"
#include "Platform/Pasteboard.h"
#include "Platform/Platform.h"
#include "Settings/EngineProvider.h"

#include <QPointer>

#include <algorithm>
#include <type_traits>

// One run: whether it was cancelled and, once its engine has been chosen, the engine and its
// stream. A cancelled stream delivers nothing more, so a cancelled run never writes to the view
// model.
struct OverlayViewModel::Run {
    bool cancelled = false;
    // Members are destroyed in reverse order, so the stream goes before the engine that made it.
    std::unique_ptr<PolishEngine> engine;
    std::unique_ptr<EngineStream> stream;
    SnapshotCleaner cleaner;

    // The flag covers the time before a stream exists: the posted turn and the engine callback
    // both test it.
    void cancel() {
        cancelled = true;
        if (stream)
            stream->cancel();
    }
};

OverlayViewModel::OverlayViewModel(QString originalText, Tone tone,
                                   std::shared_ptr<EngineProvider> engineProvider,
                                   std::vector<Tone> customTones)
    : original(std::move(originalText)), currentTone(std::move(tone)),
      toneList(Tones::all.begin(), Tones::all.end()), engineProvider(std::move(engineProvider)) {
    toneList.insert(toneList.end(), std::make_move_iterator(customTones.begin()),
                    std::make_move_iterator(customTones.end()));
}

// Dropping the last run's stream cancels the engine's work.
OverlayViewModel::~OverlayViewModel() = default;

QString OverlayViewModel::originalExcerpt() const {
    if (original.size() <= longestExcerpt)
        return original;
    // A text of exactly 10,000 units is returned whole; one of 10,001 is cut.
    return Graphemes::prefix(original, longestExcerpt) + QStringLiteral(u"\u2026");
}

void OverlayViewModel::run() {
    stop();
    // The text is cleared before the error: after a failure that left some text, clearing the
    // error first would make canAccept() true for a moment.
    update(polished, QString(), &OverlayViewModel::polishedTextChanged);
    update(error, std::nullopt, &OverlayViewModel::errorMessageChanged);
    update(working, true, &OverlayViewModel::isWorkingChanged);
    // Reset before streaming starts, as scheduleChanges() does nothing while it is set.
    changesDeferred = false;
    updateChanges();

    auto run = std::make_shared<Run>();
    task = run;
    Platform::mainQueue().post([self = QPointer(this), run, text = original, tone = currentTone] {
        if (self && !run->cancelled)
            self->begin(run, text, tone);
    });
}

void OverlayViewModel::begin(const std::shared_ptr<Run>& run, const QString& text,
                             const Tone& tone) {
    engineProvider->currentEngine(
        [self = QPointer(this), run, text, tone](std::unique_ptr<PolishEngine> chosen) {
            // Checked again here, since the run may have been cancelled between the request and
            // the engine's arrival.
            if (!self || run->cancelled)
                return;
            self->update(self->engine, chosen->displayName(), &OverlayViewModel::engineNameChanged);
            run->stream = chosen->stream(text, tone);
            run->engine = std::move(chosen);
            self->consume(*run);
        });
}

void OverlayViewModel::consume(Run& run) {
    // The handlers use the Run by plain reference: it owns the stream, and their connections end
    // with the stream.
    EngineStream& stream = *run.stream;
    // Every snapshot is the whole rewrite so far: each one replaces what is shown.
    connect(&stream, &EngineStream::element, this, [this, &run](const QString& snapshot) {
        update(polished, run.cleaner.clean(snapshot), &OverlayViewModel::polishedTextChanged);
        scheduleChanges();
    });
    connect(&stream, &EngineStream::finished, this, [this] {
        // Cleared before updateChanges(), which then compares the whole original and no longer
        // holds back a long rewrite.
        update(working, false, &OverlayViewModel::isWorkingChanged);
        updateChanges();
    });
    // A cancellation is never shown. One that reaches this run did not come from it, so the run
    // still ends rather than spinning on.
    connect(&stream, &EngineStream::failed, this, [this](const ErrorPtr& failure) {
        // The error is set while the run still counts as working; the other way round, partial
        // text would be acceptable for a moment.
        if (std::optional<QString> message = userFacingMessage(*failure))
            update(error, std::move(message), &OverlayViewModel::errorMessageChanged);
        update(working, false, &OverlayViewModel::isWorkingChanged);
        updateChanges();
    });
}

void OverlayViewModel::setShowChanges(bool shown) {
    if (shown == changesShown)
        return;
    changesShown = shown;
    emit showChangesChanged();
    // Called directly, so showing the changes in mid-stream does not wait for the interval.
    updateChanges();
    if (auto remember = onShowChangesChanged)
        remember(shown);
}

void OverlayViewModel::scheduleChanges() {
    if (!changesShown || changesPending || changesDeferred)
        return;
    // If the last comparison was at 10.00 and a snapshot comes at 10.04, the wait is 0.06.
    // Snapshots arriving meanwhile return early, and the timer picks up the latest text.
    const double wait = changesComputedAt + changesInterval - Platform::mainQueue().now();
    if (wait <= 0) {
        updateChanges();
        return;
    }
    changesPending = true;
    Platform::mainQueue().postAfter(wait, [self = QPointer(this)] {
        if (!self)
            return;
        self->changesPending = false;
        // Goes through the checks again, because the changes may have been hidden or worked out
        // afresh during the wait.
        self->scheduleChanges();
    });
}

void OverlayViewModel::updateChanges() {
    changesComputedAt = Platform::mainQueue().now();
    QVariantList pieces;
    if (changesShown && !polished.isEmpty() && !(working && changesDeferred)) {
        // A rewrite half-way through is compared with about as much of the original, so that the
        // rest, not yet rewritten, does not stand as one long removal the search must go round.
        const QString compared =
            working ? original.first(
                          std::min(original.size(), polished.size() + polished.size() / 4 + 200))
                    : original;
        // With 400 units rewritten so far, `compared` is at most the first 700 of the original:
        // 400 + 100 + 200.
        const WordDiff::Result diff = WordDiff::compare(compared, polished);
        if (working && diff.rewriteWords > largestStreamedChanges) {
            // `pieces` stays empty, so marks already shown are withdrawn until the run ends.
            // Exactly 5000 words are still marked.
            changesDeferred = true;
        } else {
            const auto piece = [&](const QString& text, qsizetype from, qsizetype length,
                                   const char* kind) {
                if (length > 0)
                    pieces.append(QVariantMap{{QStringLiteral("text"), text.sliced(from, length)},
                                              {QStringLiteral("kind"), QString::fromLatin1(kind)}});
            };
            // The end of the rewrite already handed out. "a big cat" rewritten as "a small cat"
            // has one hunk at 2, giving kept "a ", removed "big", inserted "small"; `kept` becomes
            // 7 and the last piece is " cat".
            qsizetype kept = 0;
            for (const WordDiff::Hunk& hunk : diff.hunks) {
                piece(polished, kept, hunk.rewriteStart - kept, "kept");
                // While the rewrite streams, the original's end has not been rewritten yet rather
                // than removed.
                const bool atEnd = hunk.rewriteStart + hunk.rewriteLength == polished.size() &&
                                   hunk.originalStart + hunk.originalLength == compared.size();
                // With "one" streamed so far for "one two three", the hunk reaches both ends and "
                // two three" is not marked as removed.
                if (!(working && atEnd))
                    piece(compared, hunk.originalStart, hunk.originalLength, "removed");
                piece(polished, hunk.rewriteStart, hunk.rewriteLength, "inserted");
                kept = hunk.rewriteStart + hunk.rewriteLength;
            }
            piece(polished, kept, polished.size() - kept, "kept");
        }
    }
    if (pieces == changeList)
        return;
    changeList = std::move(pieces);
    emit changesChanged();
}

void OverlayViewModel::select(const Tone& tone) {
    // Also returns while the current tone's run is in progress, so picking it again does not
    // restart it.
    if (tone == currentTone && !error)
        return;
    update(currentTone, tone, &OverlayViewModel::toneChanged);
    run();
}

// The first match wins, so a built-in tone comes before a custom one with the same raw value; an
// unknown value does nothing.
void OverlayViewModel::selectTone(const QString& rawValue) {
    for (const Tone& tone : toneList)
        if (Tones::rawValue(tone) == rawValue)
            return select(tone);
}

void OverlayViewModel::accept() {
    if (!canAccept())
        return;
    stop();
    // Copies: the owner may release this view model from inside the callback.
    if (auto accepted = onAccept)
        accepted(QString(polished));
}

void OverlayViewModel::cancel() {
    stop();
    if (auto cancelled = onCancel)
        cancelled();
}

void OverlayViewModel::copy() {
    if (!canAccept())
        return;
    Pasteboard& pasteboard = Platform::pasteboard();
    pasteboard.clearContents();
    pasteboard.setString(polished);
    // Last, because onCancel may release this view model.
    cancel();
}

// Leaves isWorking as it was, since the stream's ending is no longer heard; run() sets it anew.
void OverlayViewModel::stop() {
    if (task)
        task->cancel();
}

QString OverlayViewModel::toneRawValue() const {
    return Tones::rawValue(currentTone);
}

QVariantList OverlayViewModel::toneChoices() const {
    QVariantList choices;
    for (const Tone& tone : toneList)
        choices.append(QVariantMap{{QStringLiteral("raw"), Tones::rawValue(tone)},
                                   {QStringLiteral("title"), Tones::title(tone)}});
    return choices;
}

QVariant OverlayViewModel::errorMessageValue() const {
    return error ? QVariant(*error) : QVariant();
}

// The type is deduced from `field` alone, which lets callers pass std::nullopt for an optional.
// canAccept() is compared across the write: when a run ends with text and no error,
// isWorkingChanged is followed by canAcceptChanged.
template <typename Value>
void OverlayViewModel::update(Value& field, std::type_identity_t<Value> value,
                              void (OverlayViewModel::*changed)()) {
    if (field == value)
        return;
    const bool couldAccept = canAccept();
    field = std::move(value);
    emit(this->*changed)();
    if (canAccept() != couldAccept)
        emit canAcceptChanged();
}

#include "moc_OverlayViewModel.cpp"
