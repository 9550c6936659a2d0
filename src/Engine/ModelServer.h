#pragma once
// A server that holds several models, of which the user picks one: the list of its models, read
// in the background and bounded whatever the server sends.

#include "Core/Error.h"

#include <QStringList>

#include <functional>

class ModelServer {
public:
    // A list this long is a hundred times that of a well-stocked server; more is not read.
    static constexpr qint64 longestList = 1024 * 1024;
    static constexpr qsizetype mostModels = 500;

    // The models in the server's order, at most `mostModels` of them, or the error that stopped
    // the reading.
    struct Listing {
        QStringList models;
        ErrorPtr error;
    };

    virtual ~ModelServer() = default;

    // Answers on the main thread, through the main queue.
    virtual void listModels(std::function<void(Listing)> answer) const = 0;
};
