// The card of one preview: the selected text, its rewrite as it streams in, the tone picker and the
// Cancel, Regenerate and Replace actions. It keeps no state but where the user scrolled, selected
// and moved the keyboard, which reset() clears for the next preview: everything else comes from
// the view model, and every control calls one of its operations.

import QtQml.Models
import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Fusion
import QtQuick.Controls.Fusion.impl
import QtQuick.Controls.impl

Pane {
    id: card

    required property QtObject viewModel

    // The polished area shows the first that applies: the error, the placeholder, the rewrite.
    readonly property bool showsError: viewModel.errorMessage !== undefined
    readonly property bool showsPlaceholder: !showsError && viewModel.polishedText === ""
                                             && viewModel.isWorking
    readonly property bool showsChanges: !showsError && viewModel.showChanges
                                         && viewModel.changes.length > 0

    // Colours and text styles from the palette and the application font, so the card follows the
    // desktop's light or dark theme.
    readonly property color accent: palette.highlight
    readonly property color primary: palette.windowText
    readonly property color secondary: Qt.rgba(primary.r, primary.g, primary.b, 0.7)
    readonly property color tertiary: Qt.rgba(primary.r, primary.g, primary.b, 0.6)
    readonly property color errorColor: palette.window.hslLightness < 0.5 ? "#ff7b72" : "#c01c28"
    readonly property real headlineSize: font.pointSize * 1.1
    readonly property real calloutSize: font.pointSize
    readonly property real captionSize: font.pointSize * 0.92
    readonly property real caption2Size: font.pointSize * 0.85

    // The built-in tones' symbols by raw value; the user's own tones share one.
    readonly property var toneSymbols: ({
        fixGrammar: "checkmark.seal", professional: "briefcase", friendly: "face.smiling",
        concise: "scissors"
    })
    function toneSymbol(raw) {
        return toneSymbols.hasOwnProperty(raw) ? toneSymbols[raw] : "text.bubble"
    }

    // Text is kept at a contrast of 4.5:1 at least against what lies under it (WCAG AA), whatever
    // the theme's accent: `readable` moves a colour away from its neighbour in lightness until the
    // two read apart.
    function luminance(c) {
        const linear = v => v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
        return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b)
    }
    function contrast(a, b) {
        const la = luminance(a), lb = luminance(b)
        return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
    }
    function readable(color, against) {
        const darken = luminance(color) <= luminance(against)
        let result = color
        // Each step changes the lightness by a tenth; two dozen reach black or white.
        for (let step = 0; step < 24 && contrast(result, against) < 4.5; ++step)
            result = darken ? Qt.darker(result, 1.1) : Qt.lighter(result, 1.1)
        return result
    }

    // What the rewrite changed, marked so that the marks do not rest on colour alone: an inserted
    // or changed word is underlined on a tint, and a removed one leaves a short struck-through
    // mark where it was. The tint keeps the text at 4.5:1, the mark at 4.5:1 against the card.
    readonly property color insertionTint: Qt.tint(palette.window,
                                                   Qt.rgba(accent.r, accent.g, accent.b, 0.22))
    readonly property color insertionText: readable(primary, insertionTint)
    readonly property color removalMark: readable(secondary, palette.window)
    function escaped(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }
    // The characters a piece takes in the marked text: its own, or the mark's.
    function markedLength(piece) {
        return piece.kind === "removed" ? 3 : piece.text.length
    }
    function changesMarkup(changes) {
        let html = "<span style=\"white-space: pre-wrap\">"
        for (const piece of changes) {
            if (piece.kind === "kept")
                html += escaped(piece.text)
            else if (piece.kind === "inserted")
                html += "<span style=\"text-decoration: underline; background-color: "
                        + insertionTint + "; color: " + insertionText + "\">"
                        + escaped(piece.text) + "</span>"
            else
                html += "<span style=\"text-decoration: line-through; color: " + removalMark
                        + "\">\u2009\u2009\u2009</span>"
        }
        return html + "</span>"
    }

    // Makes a card that showed a preview look new for the next: the texts scrolled to their start
    // with nothing selected, and the keyboard back with the window, off any control it was on.
    function reset() {
        originalArea.reset()
        polishedArea.reset()
        if (Window.activeFocusItem)
            Window.activeFocusItem.focus = false
    }

    // The card's keyboard rule: Escape always cancels; Return and Enter accept only while Replace
    // can be pressed. The window's shortcuts and the focused text areas both come here.
    function pressKey(key) {
        if (key === Qt.Key_Escape)
            viewModel.cancel()
        else if (replace.enabled)
            viewModel.accept()
    }
    // The digits 1 to 9 pick the tones in row order.
    function pickTone(number) {
        const tones = viewModel.tones
        if (number >= 1 && number <= tones.length)
            viewModel.selectTone(tones[number - 1].raw)
    }

    width: 480
    implicitWidth: 480
    padding: 16

    background: Rectangle {
        color: card.palette.window
        // Opaque: a translucent frame would show the window's white behind the card.
        border.color: Qt.tint(card.palette.window,
                              Qt.rgba(card.primary.r, card.primary.g, card.primary.b, 0.18))

        // The card has no title bar: dragging its background moves the window.
        MouseArea {
            anchors.fill: parent
            onPressed: card.Window.window.startSystemMove()
        }
    }

    // Text in a scrolling area that grows with its content between two heights.
    component ScrollingText: ScrollView {
        id: area

        // What the area shows. A text that extends the one shown is appended, so a streaming
        // rewrite lays out and shapes only its new end; any other change replaces the whole text.
        // Yet a TextEdit builds the drawing of its whole text anew on every change, however small,
        // unless it was last given a text longer than `longText` at once: then it builds only the
        // lines in view. So a text that grows past that length is given once in full, keeping the
        // selection, and a long rewrite streams in at the cost of a screenful.
        property string text
        readonly property int longText: 10000
        property alias textColor: body.color
        property alias selectable: body.selectByMouse
        // When not empty, the pieces of `text` with its changes (the view model's `changes`),
        // shown marked in its place. Like a growing text, a piece list that keeps its beginning
        // is changed only from where it differs, so a streaming rewrite shapes only its end.
        property var changes: []
        property real minimumHeight: 0
        property real maximumHeight: Infinity
        readonly property bool overflows: body.implicitHeight > height

        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(Math.max(body.implicitHeight, minimumHeight),
                                         maximumHeight)
        contentWidth: availableWidth
        clip: true
        ScrollBar.vertical.policy: overflows ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

        onTextChanged: refresh()
        onChangesChanged: refresh()

        function reset() {
            body.deselect()
            contentItem.cancelFlick()
            contentItem.contentY = 0
        }

        // Qt lays out a word longer than the line in a time that grows with the square of its
        // length, unless it may break anywhere: so a text with a word this long wraps anywhere.
        readonly property int longWord: 1000
        // The run of characters without a space that ends `text`, counted on from `run` at `from`;
        // -1 once a run reaches longWord.
        function wordRun(text, from, run) {
            for (let i = from; i < text.length; ++i) {
                const c = text.charCodeAt(i)
                run = c === 32 || c === 10 || c === 9 || c === 13 ? 0 : run + 1
                if (run >= longWord)
                    return -1
            }
            return run
        }
        // Wraps anywhere once the text has a word of longWord characters; a text that grew is
        // scanned only where it grew.
        function updateWrap() {
            const next = text
            if (body.scanned === "" || !next.startsWith(body.scanned))
                body.endRun = wordRun(next, 0, 0)
            else if (body.endRun >= 0)
                body.endRun = wordRun(next, body.scanned.length, body.endRun)
            body.scanned = next
            body.wrapMode = body.endRun < 0 ? TextEdit.WrapAnywhere : TextEdit.Wrap
        }

        function refresh() {
            updateWrap()
            if (changes.length > 0) {
                mark()
                return
            }
            if (body.textFormat !== TextEdit.PlainText) {
                body.textFormat = TextEdit.PlainText
                body.shown = ""
            }
            const shown = body.shown
            const next = text
            if (shown === "" || !next.startsWith(shown)) {
                body.text = next
            } else if (shown.length > longText || next.length <= longText) {
                body.insert(body.length, next.substring(shown.length))
            } else {
                const start = body.selectionStart, end = body.selectionEnd
                body.text = next
                body.select(start, end)
            }
            body.shown = next
        }
        function mark() {
            if (body.textFormat !== TextEdit.RichText) {
                body.text = ""
                body.textFormat = TextEdit.RichText
                body.shownChanges = []
            }
            const shown = body.shownChanges
            const next = changes
            // As with plain text, a text that grows past `longText` is given once in full.
            const length = next.reduce((sum, piece) => sum + card.markedLength(piece), 0)
            if (body.length <= longText && length > longText) {
                const selectionStart = body.selectionStart, selectionEnd = body.selectionEnd
                body.text = card.changesMarkup(next)
                body.select(selectionStart, selectionEnd)
                body.shownChanges = Array.from(next)
                return
            }
            const same = (a, b) => a.kind === b.kind && a.text === b.text
            // The pieces kept at the start and at the end, and the shown stretch between them.
            let first = 0, start = 0
            while (first < shown.length && first < next.length && same(shown[first], next[first]))
                start += card.markedLength(shown[first++])
            let last = 0, end = body.length
            while (last < shown.length - first && last < next.length - first
                   && same(shown[shown.length - 1 - last], next[next.length - 1 - last]))
                end -= card.markedLength(shown[shown.length - 1 - last++])
            const rest = next.slice(first, next.length - last)
            // A piece that only grew keeps what is shown of it: a streaming rewrite's last piece.
            if (last === 0 && first < shown.length && rest.length > 0
                    && shown[first].kind === rest[0].kind && shown[first].kind !== "removed"
                    && rest[0].text.startsWith(shown[first].text)) {
                start += shown[first].text.length
                rest[0] = { kind: rest[0].kind, text: rest[0].text.substring(shown[first].text.length) }
            }
            if (start < end)
                body.remove(start, end)
            if (rest.length > 0)
                body.insert(start, card.changesMarkup(rest))
            // A copy: the list handed in may be the view model's own, which changes in place.
            body.shownChanges = Array.from(next)
        }

        // The scroll view watches the implicit width of its child; were that the text, every
        // change would lay the whole text out twice more to find its unwrapped width.
        Item {
            implicitWidth: area.availableWidth
            implicitHeight: body.implicitHeight

            TextEdit {
                id: body

                // The text, or the pieces, as last given to the area; and the text as last
                // scanned for long words, with the run without a space at its end.
                property var shown: ""
                property var shownChanges: []
                property var scanned: ""
                property int endRun: 0

                objectName: area.objectName + ".body"

                width: parent.width
                // Room for the scroll bar, which lies over the text.
                rightPadding: 10
                readOnly: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                font: area.font
                selectionColor: area.palette.highlight
                selectedTextColor: area.palette.highlightedText
                // Screen readers read the draft and the rewrite like any other text.
                Accessible.role: Accessible.EditableText
                Accessible.readOnly: true
                // The rewrite as it is, without the marks.
                Accessible.name: area.text
                // A focused text area takes these keys before the window's shortcuts see them.
                Keys.onEscapePressed: card.pressKey(Qt.Key_Escape)
                Keys.onReturnPressed: card.pressKey(Qt.Key_Return)
                Keys.onEnterPressed: card.pressKey(Qt.Key_Enter)
                // …and the digits, and Ctrl+C while nothing in it is selected.
                Keys.onPressed: event => {
                    if (event.key >= Qt.Key_1 && event.key <= Qt.Key_9
                            && event.modifiers === Qt.NoModifier) {
                        card.pickTone(event.key - Qt.Key_0)
                        event.accepted = true
                    } else if (event.matches(StandardKey.Copy) && selectedText === "") {
                        card.viewModel.copy()
                        event.accepted = true
                    }
                }
                Component.onCompleted: area.refresh()
            }
        }
    }

    contentItem: ColumnLayout {
        spacing: 12

        RowLayout {
            objectName: "header"
            Layout.fillWidth: true
            spacing: 8

            IconImage {
                source: "symbols/wand.and.stars.svg"
                sourceSize: Qt.size(16, 16)
                color: card.accent
            }
            Label {
                text: "Polish Text"
                font.pointSize: card.headlineSize
                font.bold: true
                color: card.primary
            }
            Item {
                Layout.fillWidth: true
            }
            Label {
                objectName: "engineName"
                visible: card.viewModel.engineName !== ""
                text: card.viewModel.engineName
                font.pointSize: card.captionSize
                color: card.secondary
            }
        }

        // The tones in a row that wraps once the user's own no longer fit beside the four.
        Flow {
            objectName: "tones"
            Layout.fillWidth: true
            spacing: 8

            Repeater {
                model: card.viewModel.tones

                Button {
                    id: toneButton

                    required property var modelData
                    readonly property bool selected: card.viewModel.tone === modelData.raw
                    readonly property color fill: Qt.tint(card.palette.window,
                                                          Qt.rgba(card.accent.r, card.accent.g,
                                                                  card.accent.b, 0.18))
                    readonly property color foreground: selected ? card.readable(card.accent, fill)
                                                                 : card.primary

                    objectName: "tone." + modelData.raw
                    text: modelData.title
                    icon.source: "symbols/" + card.toneSymbol(modelData.raw) + ".svg"
                    icon.color: foreground
                    icon.width: 14
                    icon.height: 14
                    palette.buttonText: foreground
                    font.pointSize: card.captionSize
                    leftPadding: 8
                    rightPadding: 8
                    topPadding: 4
                    bottomPadding: 4
                    background: Rectangle {
                        radius: 6
                        color: toneButton.selected ? toneButton.fill : "transparent"
                    }
                    onClicked: card.viewModel.selectTone(modelData.raw)
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4

            Label {
                text: "Original"
                font.pointSize: card.caption2Size
                color: card.secondary
            }
            ScrollingText {
                id: originalArea
                objectName: "originalText"
                maximumHeight: 70
                text: card.viewModel.originalExcerpt
                textColor: card.secondary
                font.pointSize: card.calloutSize
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Qt.rgba(card.primary.r, card.primary.g, card.primary.b, 0.15)
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4

            RowLayout {
                Layout.fillWidth: true
                spacing: 6

                Label {
                    id: polishedCaption
                    text: "Polished"
                    font.pointSize: card.caption2Size
                    color: card.secondary
                }
                BusyIndicator {
                    id: progress

                    objectName: "progress"
                    visible: card.viewModel.isWorking
                    // A hidden panel keeps its card for the next preview, with the view model of
                    // one that may have closed mid-run: the indicator turns only while shown.
                    running: visible && card.Window.visibility !== Window.Hidden
                    padding: 0
                    Layout.preferredWidth: polishedCaption.implicitHeight
                    Layout.preferredHeight: polishedCaption.implicitHeight
                    // The style's own, without its animators (a fade-out and the turn): they end
                    // only in a frame, which a hidden window never draws, and until then keep
                    // Qt's animation timer ticking sixty times a second, stopped or not.
                    contentItem: BusyIndicatorImpl {
                        implicitWidth: 28
                        implicitHeight: 28
                        color: progress.palette.text
                        running: progress.running

                        RotationAnimation on rotation {
                            running: progress.running
                            from: 0
                            to: 360
                            duration: 1000
                            loops: Animation.Infinite
                        }
                    }
                }
                Item {
                    Layout.fillWidth: true
                }
                CheckBox {
                    objectName: "showChanges"
                    text: "Show changes"
                    checked: card.viewModel.showChanges
                    font.pointSize: card.caption2Size
                    padding: 0
                    palette.windowText: card.secondary
                    onToggled: card.viewModel.showChanges = checked
                }
            }
            ScrollingText {
                id: polishedArea
                objectName: "polishedText"
                minimumHeight: 80
                maximumHeight: 160
                text: card.showsError ? card.viewModel.errorMessage
                                      : card.showsPlaceholder ? "Polishing…"
                                                              : card.viewModel.polishedText
                changes: card.showsChanges ? card.viewModel.changes : []
                textColor: card.showsError ? card.errorColor
                                           : card.showsPlaceholder ? card.tertiary : card.primary
                selectable: !card.showsError && !card.showsPlaceholder
                font.pointSize: card.calloutSize
            }
        }

        RowLayout {
            Layout.fillWidth: true

            Button {
                objectName: "cancel"
                text: "Cancel"
                onClicked: card.viewModel.cancel()
                // Qt Quick's own press action reaches no Controls button (Qt 6.4): an assistive
                // technology presses through these.
                Accessible.onPressAction: clicked()
            }
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "regenerate"
                text: "Regenerate"
                icon.source: "symbols/arrow.clockwise.svg"
                icon.color: palette.buttonText
                enabled: !card.viewModel.isWorking
                onClicked: card.viewModel.run()
                Accessible.onPressAction: if (enabled) clicked()
            }
            Button {
                objectName: "copy"
                text: "Copy"
                enabled: card.viewModel.canAccept
                onClicked: card.viewModel.copy()
            }
            Button {
                id: replace

                objectName: "replace"
                text: "Replace"
                readonly property color foreground: enabled ? card.palette.highlightedText
                                                            : card.palette.disabled.buttonText
                // The prominent style: filled with the accent colour while it can be pressed,
                // flat, so the label is read against the very colour it is measured against.
                readonly property color fill: card.readable(card.accent,
                                                            card.palette.highlightedText)

                icon.source: "symbols/checkmark.svg"
                icon.color: foreground
                palette.buttonText: foreground
                background: Rectangle {
                    implicitWidth: 80
                    implicitHeight: 24
                    radius: 2
                    color: !replace.enabled ? card.palette.button
                                            : replace.down ? Qt.darker(replace.fill, 1.15)
                                                           : replace.fill
                    border.color: Qt.darker(color, 1.4)
                }
                enabled: card.viewModel.canAccept
                onClicked: card.viewModel.accept()
                Accessible.onPressAction: if (enabled) clicked()
            }
        }

        Label {
            objectName: "hint"
            Layout.fillWidth: true
            text: "Return replaces · Esc closes · 1–9 pick a tone · Ctrl+C copies"
            font.pointSize: card.caption2Size
            color: card.secondary
            horizontalAlignment: Text.AlignHCenter
        }
    }

    Shortcut {
        sequence: StandardKey.Cancel
        onActivated: card.pressKey(Qt.Key_Escape)
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: card.pressKey(Qt.Key_Return)
    }
    // A text area with a selection copies that selection instead.
    Shortcut {
        sequences: [StandardKey.Copy]
        onActivated: card.viewModel.copy()
    }
    Instantiator {
        model: 9
        delegate: Shortcut {
            required property int index
            sequence: String(index + 1)
            onActivated: card.pickTone(index + 1)
        }
    }
}
