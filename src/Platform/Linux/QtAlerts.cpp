#include "Platform/Linux/QtAlerts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

// The desktop lays buttons out by role, so the action and the way out land where its users expect
// them; the order added still decides which answer each one is.
QMessageBox::ButtonRole roleOf(qsizetype index, qsizetype count) {
    if (index == 0)
        return QMessageBox::AcceptRole;
    return index == count - 1 ? QMessageBox::RejectRole : QMessageBox::ActionRole;
}

// A long body (release notes, what a server said) scrolls within this share of the screen's height,
// so the box and its buttons stay on screen.
constexpr double longestBodyShareOfScreen = 0.5;

void scrollBody(QMessageBox& box, QLabel& body) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    const int index = grid ? grid->indexOf(&body) : -1;
    if (index < 0)
        return;
    int row, column, rowSpan, columnSpan;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    grid->removeWidget(&body);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(&body);
    const QScreen* screen = box.screen();
    const int longest = int(screen->availableGeometry().height() * longestBodyShareOfScreen);
    scroll->setMinimumHeight(std::min(body.heightForWidth(scroll->sizeHint().width()), longest));
    scroll->setMaximumHeight(longest);
    grid->addWidget(scroll, row, column, rowSpan, columnSpan);
}

class QtProgressAlert final : public ProgressAlert {
public:
    QtProgressAlert(const QString& messageText, const QString& informativeText) {
        dialog.setWindowTitle(QGuiApplication::applicationDisplayName());
        auto* layout = new QVBoxLayout(&dialog);
        auto* message = new QLabel(messageText);
        QFont bold = message->font();
        bold.setBold(true);
        message->setFont(bold);
        auto* informative = new QLabel(informativeText);
        for (QLabel* label : {message, informative}) {
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            layout->addWidget(label);
        }
        // A bar with no range is the toolkit's spinner: it moves without claiming progress.
        auto* spinner = new QProgressBar;
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        layout->addWidget(spinner);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addWidget(buttons);
    }

    void runModal() override {
        if (!ended)
            dialog.exec();
        ended = true;
    }

    void close() override {
        ended = true;
        dialog.reject();
    }

private:
    QDialog dialog;
    bool ended = false;
};

} // namespace

int QtAlerts::runModal(const Alert& alert) {
    QMessageBox box;
    box.setWindowTitle(QGuiApplication::applicationDisplayName());
    box.setIcon(alert.style == AlertStyle::warning ? QMessageBox::Warning
                                                   : QMessageBox::Information);
    box.setText(alert.messageText);
    box.setInformativeText(alert.informativeText);
    // Before the body is arranged: the details lay the box out anew.
    if (!alert.details.isEmpty())
        box.setDetailedText(alert.details);
    // The texts may carry what a server or an application said; they are never markup. The box
    // applies its format to the message alone, so the informative label is set by its own name.
    box.setTextFormat(Qt::PlainText);
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        informative->setTextFormat(Qt::PlainText);
        scrollBody(box, *informative);
    }

    const QStringList titles =
        alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
    std::vector<QPushButton*> buttons;
    for (qsizetype index = 0; index < titles.size(); ++index)
        buttons.push_back(box.addButton(titles[index], roleOf(index, titles.size())));
    box.setDefaultButton(buttons.front());
    box.setEscapeButton(buttons.back());

    box.exec();
    for (std::size_t index = 0; index < buttons.size(); ++index) {
        if (box.clickedButton() == buttons[index])
            return int(index);
    }
    return int(buttons.size()) - 1;
}

std::shared_ptr<ProgressAlert> QtAlerts::makeProgressAlert(const QString& messageText,
                                                           const QString& informativeText) {
    return std::make_shared<QtProgressAlert>(messageText, informativeText);
}
