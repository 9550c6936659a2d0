#pragma once
// The one access point to the desktop services. The application installs the real desktop once in
// main(); every test installs a fresh simulated desktop for its own duration.

#include <memory>

class MainQueue;

struct PlatformServices {
    std::unique_ptr<MainQueue> mainQueue;

    PlatformServices();
    PlatformServices(PlatformServices&&) noexcept;
    PlatformServices& operator=(PlatformServices&&) noexcept;
    ~PlatformServices();
};

namespace Platform {

// The installed services; installing is required before any use.
PlatformServices& services();
MainQueue& mainQueue();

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
