/*
 * Command-C puts items on the shared pasteboard; Command-V and the paste action read it and insert
 * the text into the focused text field. A copy always goes through the main queue, a paste only
 * when a delay is set. Queued work holds a weak pointer and does nothing once the application is
 * gone, so the object must be owned by a shared_ptr for any of it to run.
 */
#include "Platform/Simulated/SimulatedApplication.h"

#include "Core/KeyCodes.h"
#include "Platform/Simulated/SimulatedMainQueue.h"
#include "Platform/Simulated/SimulatedPasteboard.h"
#include "Platform/SyntheticInput.h"

SimulatedApplication::SimulatedApplication(qint64 processId,
                                           std::optional<QString> bundleIdentifier,
                                           std::optional<QString> localizedName,
                                           SimulatedMainQueue& queue,
                                           SimulatedPasteboard& pasteboard)
    : pid(processId), bundleId(std::move(bundleIdentifier)), name(std::move(localizedName)),
      queue(queue), pasteboard(pasteboard) {
    // Applications take the Chromium hint whether or not they act on it.
    applicationElement->setSettable(QStringLiteral("AXManualAccessibility"), true);
}

void SimulatedApplication::focus(std::shared_ptr<SimulatedElement> element) {
    // The element takes this application's process id, so looking up its owner leads back here.
    // Null clears the focus.
    if (element)
        element->setProcessId(pid);
    focused = std::move(element);
}

std::shared_ptr<SimulatedElement> SimulatedApplication::menuBar() {
    if (!bar) {
        bar = std::make_shared<SimulatedElement>();
        applicationElement->answer(QStringLiteral("AXMenuBar"), ElementHandle(bar));
    }
    return bar;
}

void SimulatedApplication::copiesOnCommandC(std::vector<PasteboardItem> items, double delay) {
    copyItems = std::move(items);
    copyDelay = delay;
    // Also undoes an earlier ignoresCommandC().
    reactsToCopy = true;
}

SimulatedElement::Action SimulatedApplication::pasteAction() {
    // Success means the press was accepted: the paste may still be waiting for its delay.
    return [weak = weak_from_this()] {
        if (const auto application = weak.lock())
            application->paste();
        return AccessibilityCode::success;
    };
}

void SimulatedApplication::receiveKey(quint16 keyCode, quint64 flags) {
    // The flags must match exactly; Command together with another modifier is ignored.
    if (flags != ModifierFlag::command)
        return;
    if (keyCode == VirtualKey::c && reactsToCopy)
        copy();
    else if (keyCode == VirtualKey::v)
        paste();
}

bool SimulatedApplication::requestActivation() {
    ++activationRequests;
    // With 3 needed, the first two requests give false, the third and later ones true.
    return requestsNeeded && activationRequests >= *requestsNeeded;
}

void SimulatedApplication::copy() {
    std::vector<PasteboardItem> items;
    if (copyItems) {
        items = *copyItems;
    } else {
        const auto selected =
            focused ? focused->attribute(QStringLiteral("AXSelectedText")).as<QString>()
                    : std::nullopt;
        if (!selected)
            return; // nothing to copy: the clipboard stays as it is
        items.push_back({{{QString::fromLatin1(Pasteboard::plainTextType), selected->toUtf8()}}});
    }
    // The items are fixed at the keystroke, so a selection changed during the delay does not alter
    // what is copied.
    queue.postAfter(copyDelay, [weak = weak_from_this(), items = std::move(items)] {
        if (const auto application = weak.lock())
            application->pasteboard.setItems(items, application->pid);
    });
}

void SimulatedApplication::paste() {
    // The clipboard and the focus are looked up when the delay ends: with a delay of 0.2 seconds,
    // text replaced after 0.1 is pasted in its new form.
    if (pasteDelay > 0) {
        queue.postAfter(pasteDelay, [weak = weak_from_this()] {
            if (const auto application = weak.lock())
                application->readPaste();
        });
        return;
    }
    readPaste();
}

void SimulatedApplication::readPaste() {
    const auto text = pasteboard.pasteRead();
    if (!text)
        return;
    pasted.push_back(*text);
    // Any other focus, or none, leaves the paste recorded without changing an element.
    if (auto* field = dynamic_cast<SimulatedTextField*>(focused.get()))
        field->insert(*text);
}
