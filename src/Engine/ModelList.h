#pragma once
// Reads the list of a server's models out of a JSON answer, in the shape both kinds of server use:
// an object holding an array of objects, each naming one model.

#include <QByteArray>
#include <QLatin1String>
#include <QStringList>

#include <optional>

namespace ModelList {

// The string under `nameKey` of each entry of the array under `arrayKey`, at most
// ModelServer::mostModels of them; entries without one are left out. Nothing for a body of
// another shape.
std::optional<QStringList> names(const QByteArray& body, QLatin1String arrayKey,
                                 QLatin1String nameKey);

} // namespace ModelList
