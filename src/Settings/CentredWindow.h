#pragma once
// How the settings windows come up: shown, centred on the primary screen and in front.

class QWidget;

namespace CentredWindow {

void show(QWidget& window);

} // namespace CentredWindow
