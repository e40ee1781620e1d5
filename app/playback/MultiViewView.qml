pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvala

// The multi-view: the top bar with the screen count, then two or four slots
// with draggable dividers. The screen decides everything; this view lays out
// and forwards keys and pointer events.
Rectangle {
    id: view

    required property MultiViewScreen screen

    objectName: "multiViewView"
    color: Theme.background

    function slotView(index: int): MultiViewSlotView {
        return slotRepeater.itemAt(index) as MultiViewSlotView
    }

    Component.onCompleted: focusFirst.restart()
    Timer {
        id: focusFirst
        interval: 0
        onTriggered: {
            const first = view.slotView(view.screen.activeSlot)
            if (first)
                first.forceActiveFocus()
        }
    }

    // --- top bar -------------------------------------------------------------------
    Item {
        id: bar
        width: parent.width
        height: 56
        TvBackButton {
            id: backButton
            objectName: "multiViewBack"
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            activeFocusOnTab: true
            screen: view.screen
        }
        Text {
            anchors.left: backButton.right
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: App.t("multiview_title")
            color: Theme.text
            font.pixelSize: 20
            font.bold: true
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: App.t("screen_count") + ": "
                color: Theme.textMuted
                font.pixelSize: 15
            }
            Repeater {
                model: [2, 4]
                delegate: AbstractButton {
                    id: countChip
                    required property int modelData
                    readonly property bool selected: view.screen.slotCount === modelData
                    objectName: "slotCount" + modelData
                    focusPolicy: Qt.StrongFocus
                    activeFocusOnTab: true
                    implicitWidth: 48
                    implicitHeight: 36
                    onClicked: view.screen.slotCount = countChip.modelData
                    background: Rectangle {
                        radius: 18
                        color: countChip.selected ? Theme.amber : Theme.surface
                        border.width: countChip.activeFocus ? 2 : 0
                        border.color: "white"
                    }
                    contentItem: Text {
                        textFormat: Text.PlainText
                        text: String(countChip.modelData)
                        color: countChip.selected ? "black" : Theme.text
                        font.pixelSize: 15
                        font.bold: countChip.selected
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
        }
    }

    // --- the grid ------------------------------------------------------------------
    Item {
        id: body
        objectName: "multiViewBody"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 4

        readonly property bool four: view.screen.slotCount === 4
        readonly property real innerW: width - 10
        readonly property real innerH: height - 10
        readonly property real topH: four ? innerH * view.screen.splitRows : height
        readonly property real bottomY: topH + 10
        readonly property real bottomH: innerH * (1 - view.screen.splitRows)
        readonly property real topSplit: four ? view.screen.splitTop : view.screen.splitTwo

        function slotRect(index: int): rect {
            const w0 = innerW * topSplit
            const w2 = innerW * view.screen.splitBottom
            switch (index) {
            case 0: return Qt.rect(0, 0, w0, topH)
            case 1: return Qt.rect(w0 + 10, 0, innerW - w0, topH)
            case 2: return Qt.rect(0, bottomY, w2, bottomH)
            default: return Qt.rect(w2 + 10, bottomY, innerW - w2, bottomH)
            }
        }

        Repeater {
            id: slotRepeater
            model: 4
            delegate: MultiViewSlotView {
                id: tile
                required property int index
                screen: view.screen
                slotState: view.screen.slotAt(index)
                readonly property rect area: body.slotRect(index)
                x: area.x
                y: area.y
                width: area.width
                height: area.height
                visible: index < view.screen.slotCount
                onNeighbourWanted: (to) => {
                    const next = view.slotView(to)
                    if (next)
                        next.forceActiveFocus()
                }
            }
        }

        MultiViewDivider {
            objectName: "dividerTop"
            vertical: true
            x: body.innerW * body.topSplit
            y: 0
            width: 10
            height: body.topH
            onDragged: (pixels) => view.screen.moveDivider(body.four ? MultiViewScreen.Top : MultiViewScreen.Two,
                                                           pixels, body.innerW)
        }
        MultiViewDivider {
            objectName: "dividerRows"
            visible: body.four
            vertical: false
            x: 0
            y: body.topH
            width: body.width
            height: 10
            onDragged: (pixels) => view.screen.moveDivider(MultiViewScreen.Rows, pixels, body.innerH)
        }
        MultiViewDivider {
            objectName: "dividerBottom"
            visible: body.four
            vertical: true
            x: body.innerW * view.screen.splitBottom
            y: body.bottomY
            width: 10
            height: body.bottomH
            onDragged: (pixels) => view.screen.moveDivider(MultiViewScreen.Bottom, pixels, body.innerW)
        }
    }

    // The number typed for the active slot, then a notice for an unknown one.
    Rectangle {
        objectName: "numberEntry"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 24
        z: 10
        visible: view.screen.numberEntry.active || view.screen.numberNotice.length > 0
        width: Math.max(96, multiNumberText.implicitWidth + 32)
        height: 64
        radius: 12
        color: Qt.rgba(0.06, 0.09, 0.16, 0.88)
        border.color: Theme.amber
        border.width: 2
        Text {
            id: multiNumberText
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: view.screen.numberEntry.active ? view.screen.numberEntry.digits + "_" : view.screen.numberNotice
            color: "white"
            font.pixelSize: view.screen.numberEntry.active ? 36 : 18
            font.bold: true
        }
    }
}
