/*
 * Runs a single polish from the command line. The arguments are checked in full before standard
 * input is read, so a mistake is reported without waiting for a draft. The draft then goes to the
 * engine as a stream, each snapshot is cleaned and kept as the latest rewrite, and a local event
 * loop runs until the stream's finished or failed handler ends it with the exit status. Results
 * and help go to standard output, problems to standard error.
 */
#include "Shell/PolishCommand.h"

#include "Engine/SnapshotCleaner.h"
#include "Settings/EngineProvider.h"
#include "Settings/Settings.h"

#include <QCommandLineParser>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Scripts rely on these statuses and helpText spells them out, so a change here needs one there.
constexpr int success = 0;
constexpr int rewriteFailed = 1;
constexpr int wrongUsage = 2;

// "a, b or c"
QString inWords(QStringList names) {
    // Needs at least two names: takeLast requires a non-empty list, and a single name would come
    // out with " or " in front. The list is passed by value, so the caller's stays whole.
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

// "fixGrammar, professional, friendly or concise", then the custom tones' names, quoted where
// the shell would split them.
QString toneChoices(const Settings& settings) {
    QStringList names;
    for (const Tone& tone : settings.tones()) {
        const QString name = Tones::rawValue(tone);
        names << (name.contains(u' ') ? u'"' + name + u'"' : name);
    }
    return inWords(names);
}

// "auto, appleOnDevice, ollama or openAICompatible"
QString engineChoices() {
    QStringList names;
    for (Settings::EngineChoice choice : Settings::allEngineChoices)
        names << Settings::rawValue(choice);
    return inWords(names);
}

QString helpText(const Settings& settings) {
    // In this raw string the \n of the --stream text is printed as a backslash and an n, not as a
    // line break.
    return QStringLiteral(
               R"(Usage: quillet polish [--tone TONE] [--engine ENGINE] [--model MODEL] [--stream]

Reads a draft from standard input, rewrites it with the engine chosen in Quillet's settings and
prints the rewrite, cleaned and trimmed, to standard output followed by a line break.

Options:
  --tone TONE       %1
                    (default: the default tone of the settings; custom tones by their names)
  --engine ENGINE   %2
                    for this run (default: the engine of the settings)
  --model MODEL     the model of the Ollama or OpenAI-compatible server for this run
                    (default: the server's model in the settings)
  --stream          also print each snapshot of the rewrite as it arrives: one line per
                    snapshot, the whole cleaned rewrite so far as a JSON string (so line breaks
                    in it are written as \n); then an empty line, then the final rewrite as
                    without --stream
  -h, --help        show this help

The draft is trimmed of surrounding whitespace and blank lines first. The engine, the servers'
addresses and models come from Quillet's settings file ($XDG_CONFIG_HOME/Quillet/Quillet.conf,
by default ~/.config/Quillet/Quillet.conf), and an OpenAI-compatible server's API key from the
desktop's keyring. The command needs no display and shows no window.

Exit status: 0 when the rewrite was printed; 1 when the engine failed or returned no text, with
the reason the app would show on standard error; 2 for an empty draft or wrong arguments.
)")
        .arg(toneChoices(settings), engineChoices());
}

// Standard output and standard error, written through at once so a reader sees each snapshot
// as it comes.
class Terminal {
public:
    // Opened this way, the QFile objects leave stdout and stderr open when they are destroyed.
    Terminal() {
        output.open(stdout, QIODevice::WriteOnly);
        errors.open(stderr, QIODevice::WriteOnly);
    }

    void print(const QString& text) { write(output, text); }
    // Prints the reason a rewrite failed, as the user reads it in the app, and gives the status.
    int fail(const QString& reason) {
        write(errors, reason + u'\n');
        return rewriteFailed;
    }
    // Returns the status so that run can report a problem and leave in one statement.
    int usageError(const QString& problem) {
        write(errors,
              QStringLiteral("quillet polish: %1\nTry 'quillet polish --help'.\n").arg(problem));
        return wrongUsage;
    }

private:
    static void write(QFile& file, const QString& text) {
        file.write(text.toUtf8());
        file.flush();
    }

    QFile output;
    QFile errors;
};

// One line for a snapshot: the text as a JSON string literal.
QString jsonLine(const QString& text) {
    // QJsonDocument holds an array or an object but no bare string, so the text is wrapped in an
    // array and the brackets are cut off again. For a, line break, b the compact form is ["a\nb"],
    // 8 bytes; the 6 bytes from position 1 are the string with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.sliced(1, array.size() - 2)) + u'\n';
}

// The parser names an unknown option without its dashes; the user reads it as typed. A long
// option takes two dashes and a single letter one, as the parser reads them.
QString parseProblem(const QCommandLineParser& parser) {
    // Other problems, such as an option without its value, leave this list empty, and the parser's
    // own text is used.
    if (parser.unknownOptionNames().isEmpty())
        return parser.errorText();
    // Only the first unknown option is reported: "tnoe" is shown as --tnoe, "x" as -x.
    const QString name = parser.unknownOptionNames().first();
    return QStringLiteral("Unknown option '%1%2'.")
        .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name);
}

// Blocks until standard input ends. A draft of nothing but whitespace comes back empty, which run
// refuses.
QString readDraft() {
    QFile input;
    input.open(stdin, QIODevice::ReadOnly);
    return QString::fromUtf8(input.readAll()).trimmed();
}

} // namespace

namespace PolishCommand {

int run(const QStringList& arguments, Settings& settings) {
    Terminal terminal;
    QCommandLineParser parser;
    // The value name makes these three options take a value; --stream and --help have none and are
    // plain switches.
    const QCommandLineOption toneOption(QStringLiteral("tone"), {}, QStringLiteral("TONE"));
    const QCommandLineOption engineOption(QStringLiteral("engine"), {}, QStringLiteral("ENGINE"));
    const QCommandLineOption modelOption(QStringLiteral("model"), {}, QStringLiteral("MODEL"));
    const QCommandLineOption streamOption(QStringLiteral("stream"));
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({toneOption, engineOption, modelOption, streamOption, helpOption});

    // parse takes the first entry for the program's name and skips it, so one is put in front;
    // otherwise the first real argument would be lost. Unlike process, parse does not end the
    // program on an error, which leaves the message and the status to this code.
    if (!parser.parse(QStringList{QStringLiteral("quillet polish")} + arguments))
        return terminal.usageError(parseProblem(parser));
    if (!parser.positionalArguments().isEmpty())
        return terminal.usageError(
            QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first()));
    // Help comes after the syntax checks but before the values are looked at: an unknown option
    // beside --help is still an error, an unknown tone is not.
    if (parser.isSet(helpOption)) {
        terminal.print(helpText(settings));
        return success;
    }
    Tone tone = settings.defaultTone();
    if (parser.isSet(toneOption)) {
        const auto chosen = settings.tone(parser.value(toneOption));
        if (!chosen)
            return terminal.usageError(QStringLiteral("Unknown tone '%1'. Choose %2.")
                                           .arg(parser.value(toneOption), toneChoices(settings)));
        tone = *chosen;
    }
    EngineProvider::Overrides overrides;
    if (parser.isSet(engineOption)) {
        overrides.engine = Settings::engineChoiceFromRawValue(parser.value(engineOption));
        // An override left empty means the engine of the settings, so an unknown name has to stop
        // here or the run would quietly use that one.
        if (!overrides.engine)
            return terminal.usageError(QStringLiteral("Unknown engine '%1'. Choose %2.")
                                           .arg(parser.value(engineOption), engineChoices()));
    }
    if (parser.isSet(modelOption)) {
        // Tests the engine this run will use. With the on-device engine in the settings, --model
        // alone is refused, but --model together with --engine ollama is accepted.
        if (overrides.engine.value_or(settings.engineChoice()) ==
            Settings::EngineChoice::appleOnDevice)
            return terminal.usageError(
                QStringLiteral("The on-device model has no models to choose from."));
        overrides.model = parser.value(modelOption);
    }
    const EngineProvider provider(settings, overrides);
    const bool streaming = parser.isSet(streamOption);

    const QString draft = readDraft();
    if (draft.isEmpty())
        return terminal.usageError(
            QStringLiteral("Nothing to polish: standard input holds no text."));

    QEventLoop loop;
    // These outlive the callback below because its handlers refer to them after it has returned.
    // The stream is declared after the engine and so is destroyed before it.
    std::unique_ptr<PolishEngine> engine;
    std::unique_ptr<EngineStream> stream;
    SnapshotCleaner cleaner;
    QString rewrite;
    provider.currentEngine([&](std::unique_ptr<PolishEngine> current) {
        engine = std::move(current);
        stream = engine->stream(draft, tone);
        // The handlers are connected after the stream is made and end the run through loop.exit,
        // which counts only while the loop is running. The signals therefore have to arrive after
        // loop.exec below has begun.
        QObject::connect(stream.get(), &EngineStream::element, [&](const QString& snapshot) {
            // A snapshot is the whole text so far, so it replaces the previous one; the last to
            // arrive is the result.
            rewrite = cleaner.clean(snapshot);
            if (streaming)
                terminal.print(jsonLine(rewrite));
        });
        QObject::connect(stream.get(), &EngineStream::finished, [&] {
            const QString result = rewrite.trimmed();
            // A stream that ends without a snapshot, or with only whitespace, counts as a failure
            // and gives status 1.
            if (result.isEmpty()) {
                loop.exit(terminal.fail(*userFacingMessage(*EngineError::empty())));
                return;
            }
            // The last snapshot already ended its line, so the extra break makes the empty line.
            // Snapshots "Hi" and "Hi all" print as two quoted lines, an empty line, then Hi all
            // without quotes.
            terminal.print((streaming ? QStringLiteral("\n") : QString()) + result + u'\n');
            loop.exit(success);
        });
        QObject::connect(stream.get(), &EngineStream::failed, [&](const ErrorPtr& error) {
            // An error with no message for the user is shown by its description. Snapshots printed
            // before the failure stay on standard output, so a reader has to check the status.
            loop.exit(terminal.fail(userFacingMessage(*error).value_or(error->description())));
        });
    });
    // Returns the value a handler passed to loop.exit, which becomes the exit status.
    return loop.exec();
}

} // namespace PolishCommand
