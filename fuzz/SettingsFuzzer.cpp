// Settings read from an INI file holding anything: every value reads as one of its allowed values
// or its default, without failing.

#include "Settings/Settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // QCoreApplication keeps references to argc and argv, so they must outlive it. Being static,
    // the application and the folder are made on the first input and serve all later ones.
    static int argc = 1;
    static char name[] = "settings_fuzzer";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    static QTemporaryDir folder;

    const QString path = folder.filePath(QStringLiteral("Quillet.conf"));
    {
        // The inner scope closes the file, which flushes what was written, before Settings opens
        // the same path. Truncating drops the previous input's bytes.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const Settings settings(path);
    // The values are not compared with anything; a run fails only when reading one crashes or
    // aborts.
    [[maybe_unused]] const auto engine = settings.engineChoice();
    [[maybe_unused]] const auto tone = settings.defaultTone();
    [[maybe_unused]] const auto address = settings.ollamaBaseURL();
    [[maybe_unused]] const auto model = settings.ollamaModel();
    [[maybe_unused]] const auto preview = settings.selectionShortcut();
    [[maybe_unused]] const auto instant = settings.instantShortcut();
    return 0;
}
