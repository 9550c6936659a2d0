/*
 * Parses a JSON body and collects the string names from one of its arrays, giving nothing when the
 * outer shape is wrong.
 */
#include "Engine/ModelList.h"

#include "Engine/ModelServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace ModelList {

std::optional<QStringList> names(const QByteArray& body, QLatin1String arrayKey,
                                 QLatin1String nameKey) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue entries = document.object().value(arrayKey);
    if (!document.isObject() || !entries.isArray())
        return std::nullopt;
    QStringList models;
    for (const QJsonValue entry : entries.toArray()) {
        // The cap counts names kept, not entries seen, so skipped entries don't use it up.
        if (models.size() == ModelServer::mostModels)
            break;
        const QJsonValue name = entry.toObject().value(nameKey);
        if (name.isString())
            models << name.toString();
    }
    return models;
}

} // namespace ModelList
