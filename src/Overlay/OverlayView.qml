// The card of one preview: the selected text, its rewrite as it streams in, the tone picker and the
// Cancel, Regenerate and Replace actions. It keeps no state but where the user scrolled, selected
// and moved the keyboard, which reset() clears for the next preview: everything else comes from
// the view model, and every control calls one of its operations. Its controls are plain Qt Quick
// items of its own: a style's library would double the time the first preview takes to open and
// stay in memory for good.

import QtQml.Models
import QtQuick
import QtQuick.Layouts

Item {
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
    readonly property font font: Qt.application.font
    readonly property real headlineSize: font.pointSize * 1.1
    readonly property real calloutSize: font.pointSize
    readonly property real captionSize: font.pointSize * 0.92
    readonly property real caption2Size: font.pointSize * 0.85
    readonly property real padding: 16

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

    // The tones the row shows: the view model's, kept while the next preview offers the same, so
    // that showing the card again builds no buttons anew.
    property var tones: []
    function sameTones(a, b) {
        return a.length === b.length
                && a.every((tone, i) => tone.raw === b[i].raw && tone.title === b[i].title)
    }
    onViewModelChanged: if (!sameTones(tones, viewModel.tones)) tones = viewModel.tones
    Component.onCompleted: tones = viewModel.tones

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
    implicitHeight: content.implicitHeight + 2 * padding

    Rectangle {
        anchors.fill: parent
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

    // A symbol drawn in one colour (see SymbolImages).
    component Symbol: Image {
        property string name
        property color color
        property int size: 16

        source: name === "" ? "" : "image://symbol/" + name + "/" + String(color).substring(1)
        sourceSize: Qt.size(size, size)
    }

    // The frame every control draws around itself while it has the keyboard from the keyboard.
    component FocusFrame: Rectangle {
        anchors.fill: parent
        anchors.margins: -1
        radius: 3
        color: "transparent"
        border.color: card.accent
        border.width: 2
    }

    // A push button: a label after an optional symbol on a face. Clicking it, or Space while it
    // has the keyboard, or an assistive technology's press, emits clicked() while it is enabled.
    component CardButton: Item {
        id: button

        property string text
        property string symbol
        property real fontSize: card.calloutSize
        property color foreground: enabled ? card.palette.buttonText
                                           : card.palette.disabled.buttonText
        property color faceColor: down ? Qt.darker(card.palette.button, 1.1) : card.palette.button
        property color edgeColor: Qt.darker(card.palette.button, 1.4)
        property real radius: 2
        property real horizontalPadding: 8
        property real verticalPadding: 4
        property real minimumWidth: 80
        property real minimumHeight: 24
        readonly property alias background: face
        readonly property bool down: pointer.pressed || spaceDown
        property bool spaceDown: false
        // Focus taken by a click shows no frame, as in the desktop's own buttons.
        property bool focusByPointer: false

        signal clicked()

        implicitWidth: Math.max(minimumWidth, label.implicitWidth + 2 * horizontalPadding)
        implicitHeight: Math.max(minimumHeight, label.implicitHeight + 2 * verticalPadding)
        activeFocusOnTab: true
        onActiveFocusChanged: if (!activeFocus) { focusByPointer = false; spaceDown = false }

        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.focusable: true
        Accessible.onPressAction: if (enabled) clicked()

        Keys.onPressed: event => {
            if (event.key === Qt.Key_Space && !event.isAutoRepeat) {
                spaceDown = true
                event.accepted = true
            }
        }
        Keys.onReleased: event => {
            if (event.key === Qt.Key_Space && !event.isAutoRepeat && spaceDown) {
                spaceDown = false
                event.accepted = true
                clicked()
            }
        }

        Rectangle {
            id: face
            anchors.fill: parent
            radius: button.radius
            color: button.faceColor
            border.color: button.edgeColor
        }
        FocusFrame {
            visible: button.activeFocus && !button.focusByPointer
        }
        Row {
            id: label
            anchors.centerIn: parent
            spacing: 6

            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                visible: button.symbol !== ""
                name: button.symbol
                color: button.foreground
                size: 14
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                font.pointSize: button.fontSize
                color: button.foreground
            }
        }
        MouseArea {
            id: pointer
            anchors.fill: parent
            onPressed: {
                button.focusByPointer = true
                button.forceActiveFocus(Qt.MouseFocusReason)
            }
            onClicked: button.clicked()
        }
    }

    // Text in a scrolling area that grows with its content between two heights; a scroll bar at
    // its right edge, over the text, while the text does not fit.
    component ScrollingText: Item {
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
        property real pointSize: card.calloutSize
        // The width the text wraps at: the card's, which is known before its layout runs, so the
        // area's height is right from the first pass (the layout would ignore a height that
        // changes while it places its items).
        readonly property real lineWidth: content.width
        readonly property alias contentItem: view

        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(Math.max(body.implicitHeight, minimumHeight),
                                         maximumHeight)
        clip: true

        onTextChanged: refresh()
        onChangesChanged: refresh()

        function reset() {
            body.deselect()
            view.cancelFlick()
            view.contentY = 0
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

        Flickable {
            id: view

            anchors.fill: parent
            contentWidth: area.lineWidth
            contentHeight: body.implicitHeight
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.StopAtBounds

            // The flickable watches the implicit width of its content; were that the text, every
            // change would lay the whole text out twice more to find its unwrapped width.
            Item {
                width: area.lineWidth
                implicitWidth: area.lineWidth
                height: body.implicitHeight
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
                    font.pointSize: area.pointSize
                    selectionColor: card.palette.highlight
                    selectedTextColor: card.palette.highlightedText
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

        // The scroll bar: its handle shows which part is in view, and dragging it or clicking
        // beside it scrolls.
        Item {
            id: bar

            readonly property real share: view.height / Math.max(view.contentHeight, 1)
            visible: area.overflows
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.right: parent.right
            width: 8

            Rectangle {
                id: handle

                x: 1
                width: 6
                radius: 3
                height: Math.max(16, bar.height * bar.share)
                y: (bar.height - height) * (view.contentY / Math.max(view.contentHeight
                                                                     - view.height, 1))
                color: Qt.rgba(card.primary.r, card.primary.g, card.primary.b,
                               dragging.pressed ? 0.55 : 0.35)
            }
            MouseArea {
                id: dragging

                property real grabbed: 0
                anchors.fill: parent
                function scrollTo(handleTop) {
                    const room = bar.height - handle.height
                    const share = room > 0 ? Math.max(0, Math.min(1, handleTop / room)) : 0
                    view.contentY = share * (view.contentHeight - view.height)
                }
                onPressed: mouse => {
                    grabbed = mouse.y >= handle.y && mouse.y <= handle.y + handle.height
                            ? mouse.y - handle.y : handle.height / 2
                    scrollTo(mouse.y - grabbed)
                }
                onPositionChanged: mouse => scrollTo(mouse.y - grabbed)
            }
        }
    }

    ColumnLayout {
        id: content

        anchors.fill: parent
        anchors.margins: card.padding
        spacing: 12

        RowLayout {
            objectName: "header"
            Layout.fillWidth: true
            spacing: 8

            Symbol {
                name: "wand.and.stars"
                color: card.accent
            }
            Text {
                text: "Polish Text"
                font.pointSize: card.headlineSize
                font.bold: true
                color: card.primary
            }
            Item {
                Layout.fillWidth: true
            }
            Text {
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
                model: card.tones

                CardButton {
                    id: toneButton

                    required property var modelData
                    readonly property bool selected: card.viewModel.tone === modelData.raw
                    readonly property color fill: Qt.tint(card.palette.window,
                                                          Qt.rgba(card.accent.r, card.accent.g,
                                                                  card.accent.b, 0.18))

                    objectName: "tone." + modelData.raw
                    text: modelData.title
                    symbol: card.toneSymbol(modelData.raw)
                    foreground: selected ? card.readable(card.accent, fill) : card.primary
                    fontSize: card.captionSize
                    minimumWidth: 0
                    minimumHeight: 0
                    radius: 6
                    faceColor: selected ? fill : "transparent"
                    edgeColor: "transparent"
                    Accessible.checkable: true
                    Accessible.checked: selected
                    onClicked: card.viewModel.selectTone(modelData.raw)
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4

            Text {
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

                Text {
                    id: polishedCaption
                    text: "Polished"
                    font.pointSize: card.caption2Size
                    color: card.secondary
                }
                // A turning arc while a rewrite runs. A hidden panel keeps its card for the next
                // preview, with the view model of one that may have closed mid-run: it turns only
                // while shown. No animator: one ends only in a frame, which a hidden window never
                // draws, and until then keeps Qt's animation timer ticking.
                Canvas {
                    id: progress

                    readonly property bool running: visible
                                                    && card.Window.visibility !== Window.Hidden
                    readonly property color color: card.palette.text

                    objectName: "progress"
                    visible: card.viewModel.isWorking
                    Layout.preferredWidth: polishedCaption.implicitHeight
                    Layout.preferredHeight: polishedCaption.implicitHeight
                    Accessible.role: Accessible.Indicator
                    onColorChanged: requestPaint()
                    onPaint: {
                        const context = getContext("2d")
                        const line = Math.max(1.5, width / 8)
                        context.reset()
                        context.lineWidth = line
                        context.lineCap = "round"
                        context.strokeStyle = color
                        context.beginPath()
                        context.arc(width / 2, height / 2, (Math.min(width, height) - line) / 2,
                                    0, 1.5 * Math.PI)
                        context.stroke()
                    }

                    RotationAnimation on rotation {
                        running: progress.running
                        from: 0
                        to: 360
                        duration: 1000
                        loops: Animation.Infinite
                    }
                }
                Item {
                    Layout.fillWidth: true
                }
                // A check box, toggled as a button is pressed.
                Item {
                    id: showChanges

                    readonly property bool checked: card.viewModel.showChanges
                    property bool focusByPointer: false
                    function toggle() {
                        card.viewModel.showChanges = !checked
                    }

                    objectName: "showChanges"
                    implicitWidth: box.width + 6 + caption.implicitWidth
                    implicitHeight: Math.max(box.height, caption.implicitHeight)
                    activeFocusOnTab: true
                    onActiveFocusChanged: if (!activeFocus) focusByPointer = false
                    Accessible.role: Accessible.CheckBox
                    Accessible.name: caption.text
                    Accessible.checkable: true
                    Accessible.checked: checked
                    Accessible.focusable: true
                    Accessible.onToggleAction: toggle()
                    Accessible.onPressAction: toggle()
                    Keys.onSpacePressed: toggle()

                    FocusFrame {
                        visible: showChanges.activeFocus && !showChanges.focusByPointer
                    }
                    Rectangle {
                        id: box

                        anchors.verticalCenter: parent.verticalCenter
                        width: 14
                        height: 14
                        radius: 2
                        color: checkArea.pressed ? Qt.darker(card.palette.base, 1.1)
                                                 : card.palette.base
                        border.color: Qt.darker(card.palette.button, 1.4)

                        Symbol {
                            anchors.centerIn: parent
                            visible: showChanges.checked
                            name: "checkmark"
                            color: card.palette.text
                            size: 12
                        }
                    }
                    Text {
                        id: caption

                        anchors.left: box.right
                        anchors.leftMargin: 6
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Show changes"
                        font.pointSize: card.caption2Size
                        color: card.secondary
                    }
                    MouseArea {
                        id: checkArea
                        anchors.fill: parent
                        onPressed: {
                            showChanges.focusByPointer = true
                            showChanges.forceActiveFocus(Qt.MouseFocusReason)
                        }
                        onClicked: showChanges.toggle()
                    }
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
            }
        }

        RowLayout {
            Layout.fillWidth: true

            CardButton {
                objectName: "cancel"
                text: "Cancel"
                onClicked: card.viewModel.cancel()
            }
            Item {
                Layout.fillWidth: true
            }
            CardButton {
                objectName: "regenerate"
                text: "Regenerate"
                symbol: "arrow.clockwise"
                enabled: !card.viewModel.isWorking
                onClicked: card.viewModel.run()
            }
            CardButton {
                objectName: "copy"
                text: "Copy"
                enabled: card.viewModel.canAccept
                onClicked: card.viewModel.copy()
            }
            CardButton {
                id: replace

                objectName: "replace"
                text: "Replace"
                symbol: "checkmark"
                foreground: enabled ? card.palette.highlightedText
                                    : card.palette.disabled.buttonText
                // The prominent style: filled with the accent colour while it can be pressed,
                // flat, so the label is read against the very colour it is measured against.
                readonly property color fill: card.readable(card.accent,
                                                            card.palette.highlightedText)
                faceColor: !enabled ? card.palette.button
                                    : down ? Qt.darker(fill, 1.15) : fill
                edgeColor: Qt.darker(faceColor, 1.4)
                enabled: card.viewModel.canAccept
                onClicked: card.viewModel.accept()
            }
        }

        Text {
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
