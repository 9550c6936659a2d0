#include "BusModule.h"

#include "Platform/Keyring.h"
#include "Platform/MainQueue.h"
#include "Platform/Platform.h"

#include <dlfcn.h>

#include <cstdio>

namespace BusModule {
namespace {

constexpr int cannotLoad = 1;

// The symbol `name` of the module at `path`, loaded once and kept for the process's lifetime (the
// objects it makes live in it); null, said on standard error, when either is missing. An empty
// path is a program that does not know its own place.
template <typename Function> Function symbol(const std::string& path, const char* name) {
    if (path.empty()) {
        std::fputs("quillet: cannot find the session bus module: this program's place is unknown\n",
                   stderr);
        return nullptr;
    }
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* found = module ? dlsym(module, name) : nullptr;
    if (!found)
        std::fprintf(stderr, "quillet: cannot load the session bus module %s: %s\n", path.c_str(),
                     dlerror());
    return reinterpret_cast<Function>(found);
}

class ModuleKeyring final : public Keyring {
public:
    explicit ModuleKeyring(std::string path) : path(std::move(path)) {}

    void read(const QString& name, std::function<void(std::optional<QString>)> answer) override {
        if (Keyring* keyring = loaded())
            return keyring->read(name, std::move(answer));
        Platform::mainQueue().post([answer = std::move(answer)] { answer(std::nullopt); });
    }

    void write(const QString& name, const QString& secret,
               std::function<void(bool)> answer) override {
        if (Keyring* keyring = loaded())
            return keyring->write(name, secret, std::move(answer));
        Platform::mainQueue().post([answer = std::move(answer)] { answer(false); });
    }

private:
    std::string path;
    bool tried = false;
    std::unique_ptr<Keyring> keyring;

    Keyring* loaded() {
        if (!tried) {
            tried = true;
            if (const auto make = symbol<MakeKeyring>(path, makeKeyringSymbol))
                keyring.reset(make());
        }
        return keyring.get();
    }
};

} // namespace

std::unique_ptr<Keyring> keyring(std::string path) {
    return std::make_unique<ModuleKeyring>(std::move(path));
}

int trigger(const std::string& path, ServicesBus::SelectionFlow flow, const char* program) {
    const auto run = symbol<Trigger>(path, triggerSymbol);
    return run ? run(flow, program) : cannotLoad;
}

} // namespace BusModule
