pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// The programme guide grid: the bar (back, title, the day and its buttons),
// the filters (categories, only channels with a guide), the focused
// programme's details beside a small preview, then the time ruler over the
// rows: each row a channel cell that stays in place and its programmes as
// blocks as wide as they are long, moving together along time. The screen
// holds the focus (one block); this view follows it and routes keys.
Rectangle {
    id: view

    required property GuideGridScreen screen

    objectName: "guideGridView"
    color: Theme.background

    readonly property bool tv: App.isTvMode
    readonly property real channelWidth: tv ? 260 : 220
    readonly property real rowHeight: tv ? 76 : 60
    readonly property real rulerHeight: 32
    // The left edge of the block area in time, in px from the day's start;
    // every row, the ruler and the line of now follow it.
    property real timeX: 0
    onTimeXChanged: view.screen.showStretch(view.timeX, view.timeX + view.blockAreaWidth)
    onBlockAreaWidthChanged: view.screen.showStretch(view.timeX, view.timeX + view.blockAreaWidth)
    readonly property real blockAreaWidth: Math.max(1, rows.width - channelWidth)

    onActiveFocusChanged: if (activeFocus) focusLater.restart()
    Component.onCompleted: focusLater.restart()
    Timer {
        id: focusLater
        interval: 0
        onTriggered: {
            view.followFocus()
            view.screen.showStretch(view.timeX, view.timeX + view.blockAreaWidth)
            grid.forceActiveFocus()
        }
    }

    // Brings the focused block into sight: along time, its start (or as much
    // of it as fits), across channels its row.
    function followFocus() {
        const start = view.screen.focusStartX
        const end = view.screen.focusEndX
        const maxX = Math.max(0, view.screen.dayWidth - view.blockAreaWidth)
        let x = view.timeX
        if (start < x || end - start > view.blockAreaWidth)
            x = start
        else if (end > x + view.blockAreaWidth)
            x = end - view.blockAreaWidth
        view.timeX = Math.max(0, Math.min(maxX, x))
        if (view.screen.focusRow >= 0 && view.screen.focusRow < rows.count)
            rows.positionViewAtIndex(view.screen.focusRow, ListView.Contain)
    }
    Connections {
        target: view.screen
        function onFocusChanged() { view.followFocus() }
        function onDayChanged() { view.followFocus() }
    }

    // --- the bar --------------------------------------------------------------------
    AppBar {
        id: bar
        width: parent.width
        screen: view.screen
        backName: "guideGridBack"
        title: App.t("guide_grid_title")
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: bar.verticalCenter
        spacing: 8
        CircleIconButton {
            objectName: "guideGridPreviousDay"
            activeFocusOnTab: true
            enabled: view.screen.canGoBackADay
            opacity: enabled ? 1 : 0.35
            iconCode: 0xe408 // navigate_before
            tooltip: App.t("guide_previous_day")
            onClicked: view.screen.previousDay()
        }
        Label {
            objectName: "guideGridDay"
            anchors.verticalCenter: parent.verticalCenter
            width: view.tv ? 260 : 220
            horizontalAlignment: Text.AlignHCenter
            text: view.screen.dayText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.text
            font.pixelSize: view.tv ? 20 : 16
            font.bold: true
        }
        CircleIconButton {
            objectName: "guideGridNextDay"
            activeFocusOnTab: true
            enabled: view.screen.canGoOnADay
            opacity: enabled ? 1 : 0.35
            iconCode: 0xe409 // navigate_next
            tooltip: App.t("guide_next_day")
            onClicked: view.screen.nextDay()
        }
        AppButton {
            objectName: "guideGridNow"
            activeFocusOnTab: true
            flat: true
            iconCode: 0xe192 // access_time
            text: App.t("guide_now")
            onClicked: { view.screen.goToNow(); grid.forceActiveFocus() }
        }
    }

    // --- the filters ----------------------------------------------------------------
    ListView {
        id: filters
        objectName: "guideGridFilters"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: onlyGuide.left
        anchors.leftMargin: 16
        anchors.rightMargin: 12
        height: 44
        orientation: ListView.Horizontal
        spacing: 8
        clip: true
        ListKeys.enabled: true
        model: view.screen.categories
        delegate: TabChip {
            required property int index
            required property string modelData
            objectName: "guideGridCategory" + index
            Layout.fillWidth: false
            activeFocusOnTab: true
            label: index === 0 ? App.t("all_types") : modelData
            selected: view.screen.categoryIndex === index
            onClicked: view.screen.setCategoryIndex(index)
        }
    }
    TabChip {
        id: onlyGuide
        objectName: "guideGridOnlyWithGuide"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: filters.verticalCenter
        Layout.fillWidth: false
        activeFocusOnTab: true
        label: App.t("guide_only_with_guide")
        selected: view.screen.onlyWithGuide
        onClicked: view.screen.setOnlyWithGuide(!view.screen.onlyWithGuide)
    }

    // --- the focused programme and the preview --------------------------------------
    Item {
        id: detail
        objectName: "guideGridDetail"
        anchors.top: filters.bottom
        anchors.topMargin: 10
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        height: view.screen.detailsOpen ? (view.tv ? 300 : 240) : (view.tv ? 150 : 120)

        Rectangle {
            id: preview
            objectName: "guideGridPreview"
            visible: view.screen.previewOn
            anchors.right: parent.right
            anchors.top: parent.top
            height: view.tv ? 150 : 120
            width: height * 16 / 9
            radius: 8
            color: "black"
            clip: true
            VideoView {
                objectName: "guideGridPreviewVideo"
                anchors.fill: parent
                player: view.screen.previewPlayer
                visible: view.screen.previewShown
            }
            Icon {
                anchors.centerIn: parent
                visible: !view.screen.previewShown
                name: "live_tv"
                size: parent.height * 0.4
                color: Qt.rgba(1, 1, 1, 0.25)
            }
        }
        ColumnLayout {
            anchors.left: parent.left
            anchors.right: preview.visible ? preview.left : parent.right
            anchors.rightMargin: 16
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            spacing: 4
            Label {
                objectName: "guideGridDetailChannel"
                Layout.fillWidth: true
                text: view.screen.detailChannel
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.amber
                font.pixelSize: view.tv ? 16 : 13
                font.bold: true
            }
            Label {
                objectName: "guideGridDetailTitle"
                Layout.fillWidth: true
                text: view.screen.detailTitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.text
                font.pixelSize: view.tv ? 24 : 19
                font.bold: true
            }
            Label {
                objectName: "guideGridDetailTime"
                Layout.fillWidth: true
                visible: text !== ""
                text: view.screen.detailTime
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.textMuted
                font.pixelSize: view.tv ? 16 : 13
            }
            Label {
                objectName: "guideGridDetailAction"
                Layout.fillWidth: true
                visible: text !== ""
                text: view.screen.detailAction
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.amber
                font.pixelSize: view.tv ? 16 : 13
                font.bold: true
            }
            Label {
                objectName: "guideGridDetailText"
                Layout.fillWidth: true
                Layout.fillHeight: true
                text: view.screen.detailText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: view.screen.detailsOpen ? 12 : 2
                color: Theme.text
                font.pixelSize: view.tv ? 16 : 13
            }
        }
    }

    // --- the grid ---------------------------------------------------------------------
    FocusScope {
        id: grid
        objectName: "guideGrid"
        anchors.top: detail.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        activeFocusOnTab: true

        Keys.onPressed: (event) => {
            const s = view.screen
            let done = false
            switch (event.key) {
            // At the guide's ends and the last channel the key does nothing;
            // only Up from the first channel leaves, to the filters above.
            case Qt.Key_Left:
                (event.modifiers & Qt.ControlModifier) ? s.previousDay() : s.moveLeft()
                done = true
                break
            case Qt.Key_Right:
                (event.modifiers & Qt.ControlModifier) ? s.nextDay() : s.moveRight()
                done = true
                break
            case Qt.Key_Up: done = s.moveUp(); break
            case Qt.Key_Down: s.moveDown(); done = true; break
            case Qt.Key_PageUp: s.pageUp(); done = true; break
            case Qt.Key_PageDown: s.pageDown(); done = true; break
            case Qt.Key_Home:
            case Qt.Key_N:
                s.goToNow(); done = true; break
            case Qt.Key_BracketLeft:
            case Qt.Key_MediaPrevious:
            case Qt.Key_AudioRewind:
                s.previousDay(); done = true; break
            case Qt.Key_BracketRight:
            case Qt.Key_MediaNext:
            case Qt.Key_AudioForward:
                s.nextDay(); done = true; break
            case Qt.Key_Return:
            case Qt.Key_Enter:
            case Qt.Key_Select:
                s.activate(); done = true; break
            }
            event.accepted = done
        }

        Rectangle {
            anchors.fill: parent
            color: "#0B1220"
        }

        // A sideways wheel (or Shift with the wheel) moves along time; the
        // plain wheel scrolls the channels.
        WheelHandler {
            acceptedModifiers: Qt.ShiftModifier
            onWheel: (event) => {
                const step = event.angleDelta.y !== 0 ? event.angleDelta.y : event.angleDelta.x
                view.timeX = Math.max(0, Math.min(view.screen.dayWidth - view.blockAreaWidth, view.timeX - step))
            }
        }
        WheelHandler {
            orientation: Qt.Horizontal
            onWheel: (event) => {
                view.timeX = Math.max(0, Math.min(view.screen.dayWidth - view.blockAreaWidth,
                                                  view.timeX - event.angleDelta.x))
            }
        }

        // The time ruler: a mark every half hour.
        Item {
            id: ruler
            objectName: "guideGridRuler"
            x: view.channelWidth
            width: view.blockAreaWidth
            height: view.rulerHeight
            clip: true
            Repeater {
                model: 48
                delegate: Item {
                    required property int index
                    x: index * 30 * view.screen.pxPerMinute - view.timeX
                    width: 30 * view.screen.pxPerMinute
                    height: ruler.height
                    visible: x + width >= 0 && x <= ruler.width
                    Rectangle { width: 1; height: parent.height; color: Qt.rgba(1, 1, 1, 0.15) }
                    Label {
                        x: 6
                        anchors.verticalCenter: parent.verticalCenter
                        text: (Math.floor(parent.index / 2) < 10 ? "0" : "") + Math.floor(parent.index / 2)
                              + (parent.index % 2 ? ":30" : ":00")
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                        font.pixelSize: view.tv ? 15 : 12
                    }
                }
            }
        }

        ListView {
            id: rows
            objectName: "guideGridRows"
            y: view.rulerHeight
            width: parent.width
            height: parent.height - view.rulerHeight
            clip: true
            interactive: true
            boundsBehavior: Flickable.StopAtBounds
            model: view.screen.channels
            onHeightChanged: view.screen.setPageRows(Math.max(1, Math.floor(height / view.rowHeight)))
            delegate: Item {
                id: rowItem
                required property int index
                required property string name
                required property string logo
                required property int number
                required property bool catchup
                readonly property bool focusedRow: view.screen.focusRow === index
                objectName: "guideRow" + index
                width: rows.width
                height: view.rowHeight

                // The channel cell stays in place.
                Rectangle {
                    id: channelCell
                    width: view.channelWidth
                    height: parent.height - 2
                    color: rowItem.focusedRow ? "#24324A" : Theme.surface
                    Row {
                        anchors.fill: parent
                        anchors.leftMargin: 10
                        spacing: 10
                        Label {
                            objectName: "guideRowNumber" + rowItem.index
                            anchors.verticalCenter: parent.verticalCenter
                            visible: rowItem.number > 0
                            width: view.tv ? 44 : 36
                            horizontalAlignment: Text.AlignRight
                            text: String(rowItem.number)
                            textFormat: Text.PlainText
                            color: Theme.textMuted
                            font.pixelSize: view.tv ? 16 : 13
                            font.bold: true
                        }
                        Image {
                            anchors.verticalCenter: parent.verticalCenter
                            width: view.rowHeight - 20
                            height: width
                            source: rowItem.logo
                            sourceSize.width: 96
                            fillMode: Image.PreserveAspectFit
                            asynchronous: true
                        }
                        Label {
                            objectName: "guideRowName" + rowItem.index
                            anchors.verticalCenter: parent.verticalCenter
                            width: channelCell.width - view.rowHeight - 10 - (rowItem.number > 0 ? (view.tv ? 54 : 46) : 0)
                                   - (rowItem.catchup ? rowMark.width + 10 : 0)
                            text: rowItem.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 2
                            wrapMode: Text.Wrap
                            color: Theme.text
                            font.pixelSize: view.tv ? 17 : 14
                            font.bold: rowItem.focusedRow
                        }
                        CatchupMark {
                            id: rowMark
                            objectName: "guideRowCatchup" + rowItem.index
                            anchors.verticalCenter: parent.verticalCenter
                            visible: rowItem.catchup
                            size: view.tv ? 18 : 15
                        }
                    }
                }

                // The programmes that reach into the stretch in sight, each at its time.
                Item {
                    id: blocks
                    objectName: "guideBlocks" + rowItem.index
                    x: view.channelWidth
                    width: view.blockAreaWidth
                    height: parent.height - 2
                    clip: true
                    Repeater {
                        // A new day gives the row a new model.
                        model: view.screen.blocksGeneration >= 0 ? view.screen.rowBlocks(rowItem.index) : null
                        delegate: Rectangle {
                            id: block
                            required property real blockX
                            required property real blockWidth
                            required property int blockIndex
                            required property string title
                            required property string time
                            required property string look
                            readonly property bool focused: rowItem.focusedRow && view.screen.focusBlock === blockIndex
                            objectName: "guideBlock" + rowItem.index + "_" + blockIndex
                            x: blockX - view.timeX
                            width: blockWidth
                            height: blocks.height
                            color: block.focused ? Theme.amber
                                 : block.look === "now" ? "#2B3A55"
                                 : block.look === "none" ? "transparent"
                                 : block.look === "past" ? "#151E2E" : Theme.surface
                            border.width: 1
                            border.color: Qt.rgba(1, 1, 1, 0.08)
                            // The texts stay in sight while the block runs on past the left edge.
                            Column {
                                x: Math.max(8, -block.x + 8)
                                width: Math.max(0, Math.min(block.width - x - 8, view.blockAreaWidth - 16))
                                anchors.verticalCenter: parent.verticalCenter
                                visible: width > 16
                                Label {
                                    width: parent.width
                                    text: block.title
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    color: block.focused ? "black"
                                         : block.look === "past" || block.look === "none" ? Theme.textMuted : Theme.text
                                    font.pixelSize: view.tv ? 16 : 13
                                    font.bold: block.focused || block.look === "now"
                                }
                                Label {
                                    width: parent.width
                                    visible: block.time !== ""
                                    text: block.time
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    color: block.focused ? "black" : Theme.textMuted
                                    font.pixelSize: view.tv ? 13 : 11
                                }
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: {
                                    view.screen.focusCell(rowItem.index, block.blockIndex)
                                    grid.forceActiveFocus()
                                }
                                onDoubleClicked: view.screen.activate()
                            }
                        }
                    }
                }
            }
        }

        // The line of the current time, over the blocks.
        Rectangle {
            objectName: "guideGridNowLine"
            visible: view.screen.isToday && x >= view.channelWidth && x <= grid.width
            x: view.channelWidth + view.screen.nowX - view.timeX
            y: 0
            width: 2
            height: grid.height
            color: Theme.error
        }

        Label {
            objectName: "guideGridEmpty"
            anchors.centerIn: parent
            width: parent.width - 48
            visible: view.screen.isEmpty
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: App.t("guide_grid_empty")
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pixelSize: 17
        }
    }
}
