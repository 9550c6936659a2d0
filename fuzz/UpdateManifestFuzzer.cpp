// The update manifest decoder on any body, and the version comparison on any two versions: no
// version is newer than itself, and of two versions at most one is newer than the other.

#include "FuzzInput.h"
#include "Updates/UpdateChecker.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [first, second] = FuzzInput::split(data, size);
    [[maybe_unused]] const auto manifest = UpdateChecker::decodeManifest(first);

    const QString a = QString::fromUtf8(first);
    const QString b = QString::fromUtf8(second);
    if (UpdateChecker::isNewer(a, a) ||
        (UpdateChecker::isNewer(a, b) && UpdateChecker::isNewer(b, a)))
        std::abort();
    return 0;
}
