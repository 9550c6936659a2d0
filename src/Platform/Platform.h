#pragma once
// The one access point to the desktop services. The application installs the real desktop once in
// main(); every test installs a fresh simulated desktop for its own duration.

#include <memory>

class MainQueue;
class Accessibility;
class SyntheticInput;
class Pasteboard;
class Workspace;
class ScriptRunner;
class LanguageModel;
class Screens;
class HotKeys;
class Alerts;
class Keyring;

struct PlatformServices {
    std::unique_ptr<MainQueue> mainQueue;
    std::unique_ptr<Accessibility> accessibility;
    std::unique_ptr<SyntheticInput> input;
    std::unique_ptr<Pasteboard> pasteboard;
    std::unique_ptr<Workspace> workspace;
    std::unique_ptr<ScriptRunner> scripts;
    std::unique_ptr<LanguageModel> languageModel;
    std::unique_ptr<Screens> screens;
    std::unique_ptr<HotKeys> hotKeys;
    std::unique_ptr<Alerts> alerts;
    std::unique_ptr<Keyring> keyring;

    PlatformServices();
    PlatformServices(PlatformServices&&) noexcept;
    PlatformServices& operator=(PlatformServices&&) noexcept;
    ~PlatformServices();
};

namespace Platform {

// The installed services; installing is required before any use.
PlatformServices& services();
MainQueue& mainQueue();
Accessibility& accessibility();
SyntheticInput& input();
Pasteboard& pasteboard();
Workspace& workspace();
ScriptRunner& scripts();
LanguageModel& languageModel();
Screens& screens();
HotKeys& hotKeys();
Alerts& alerts();
Keyring& keyring();

// Installs a set of services for the lifetime of the scope and puts back the previous set after.
class Scope {
public:
    explicit Scope(PlatformServices services);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    PlatformServices installed;
    PlatformServices* previous;
};

} // namespace Platform
