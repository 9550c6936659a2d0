#pragma once
// Qt Quick windows in the tests draw without a GPU. The choice holds for the whole process and must
// be made before the first window, so every test that shows one calls this first.

#include <QQuickWindow>

inline void useSoftwareQuickRendering() {
    [[maybe_unused]] static const bool chosen =
        (QQuickWindow::setGraphicsApi(QSGRendererInterface::Software), true);
}
