pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvala

// The global search: the field with its clear button, the four type chips,
// then results, the empty state, recent searches or a hint. The screen
// decides everything; this view lays out and forwards keys.
Rectangle {
    id: view

    required property GlobalSearchScreen screen

    objectName: "globalSearchView"
    color: Theme.background

    // The field takes the focus at once, and again when the view comes back
    // on top with nothing of its own focused.
    property Item lastFocused: null
    readonly property Item focusItem: view.Window.activeFocusItem
    onFocusItemChanged: if (focusItem !== null && focusItem !== view && within(focusItem)) lastFocused = focusItem
    onActiveFocusChanged: if (activeFocus) focusLater.restart()
    Component.onCompleted: focusLater.restart()
    Timer {
        id: focusLater
        interval: 0
        onTriggered: {
            if (view.lastFocused !== null && view.lastFocused.visible && view.within(view.lastFocused))
                view.lastFocused.forceActiveFocus()
            else
                searchField.forceActiveFocus()
        }
    }
    function within(item: Item): bool {
        for (let p = item; p !== null; p = p.parent) {
            if (p === view)
                return true
        }
        return false
    }

    Connections {
        target: view.screen
        function onFieldTextRequested(text: string) {
            searchField.text = text
            searchField.cursorPosition = text.length
        }
        function onResultsInstalled() {
            resultList.currentIndex = 0
            resultList.positionViewAtBeginning()
        }
    }

    // --- top bar: back, the field, its clear button ------------------------------
    Item {
        id: bar
        width: parent.width
        height: 64
        TvBackButton {
            id: backButton
            objectName: "searchBack"
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            activeFocusOnTab: true
            screen: view.screen
        }
        TextField {
            id: searchField
            objectName: "searchField"
            anchors.left: backButton.right
            anchors.leftMargin: 8
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            height: 46
            activeFocusOnTab: true
            placeholderText: App.t("search_global_hint")
            placeholderTextColor: Theme.textMuted
            leftPadding: 40
            rightPadding: 44
            color: Theme.text
            font.pixelSize: 16
            // On a television the field opens the full-screen text entry.
            readOnly: view.screen.tvMode
            onTextEdited: view.screen._onSearchChanged(text)
            Keys.onPressed: (event) => {
                if (view.screen.tvMode && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                                           || event.key === Qt.Key_Select)) {
                    event.accepted = true
                    view.screen.editOnTv()
                }
            }
            TapHandler {
                enabled: view.screen.tvMode
                onTapped: view.screen.editOnTv()
            }
            // Down goes to the chip in force, whatever lies nearest below.
            Keys.onDownPressed: (event) => {
                const chip = chipRepeater.itemAt(view.screen.typeChips.indexOf(view.screen.typeFilter))
                if (chip) {
                    chip.forceActiveFocus()
                    event.accepted = true
                } else {
                    event.accepted = false
                }
            }
            background: Rectangle {
                radius: 12
                color: Theme.surface
                border.width: searchField.activeFocus ? 2 : 0
                border.color: Theme.amber
            }
            Icon {
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                size: 22
                color: Theme.textMuted
            }
            CircleIconButton {
                objectName: "searchClear"
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                visible: searchField.text.length > 0
                activeFocusOnTab: true
                iconName: "close"
                iconSize: 20
                padding: 6
                onClicked: {
                    view.screen.clearSearch()
                    searchField.forceActiveFocus()
                }
            }
        }
    }

    // --- the type chips -------------------------------------------------------
    Row {
        id: chips
        anchors.top: bar.bottom
        x: 16
        spacing: 10
        height: 44
        Repeater {
            id: chipRepeater
            model: view.screen.typeChips
            delegate: AbstractButton {
                id: chip
                required property string modelData
                readonly property bool selected: view.screen.typeFilter === modelData
                readonly property color tint: view.screen.typeColor(modelData)
                objectName: "chip" + modelData
                activeFocusOnTab: true
                focusPolicy: Qt.StrongFocus
                height: 36
                padding: 0
                leftPadding: 16
                rightPadding: 16
                onClicked: view.screen.selectType(modelData)
                background: Rectangle {
                    radius: height / 2
                    color: Qt.rgba(chip.tint.r, chip.tint.g, chip.tint.b,
                                   chip.activeFocus ? 0.35 : chip.selected ? 0.18 : 0.0)
                    border.width: chip.activeFocus ? 2 : chip.selected ? 1.5 : 1
                    border.color: chip.activeFocus ? Theme.amber : chip.selected ? chip.tint : Qt.rgba(1, 1, 1, 0.15)
                    Behavior on color { ColorAnimation { duration: 160 } }
                    Behavior on border.width { NumberAnimation { duration: 160 } }
                }
                contentItem: Text {
                    text: view.screen.typeLabel(chip.modelData)
                    textFormat: Text.PlainText
                    color: chip.selected ? chip.tint : Theme.textMuted
                    font.pixelSize: 14
                    font.bold: chip.selected
                    verticalAlignment: Text.AlignVCenter
                    Behavior on color { ColorAnimation { duration: 160 } }
                }
            }
        }
    }

    // --- the body ---------------------------------------------------------------
    Item {
        id: body
        anchors.top: chips.bottom
        anchors.topMargin: 12
        anchors.bottom: parent.bottom
        width: parent.width

        ListView {
            id: resultList
            objectName: "resultList"
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            visible: view.screen.body === GlobalSearchScreen.Results
            spacing: 4
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ListKeys.enabled: true
            model: view.screen.results
            delegate: SearchResultRow {
                required property int index
                objectName: "result" + index
                typeText: view.screen.typeLabel(type)
                width: ListView.view.width
                onClicked: view.screen.openResult(index)
            }
        }

        BusyIndicator {
            objectName: "searchBusy"
            anchors.centerIn: parent
            running: view.screen.body === GlobalSearchScreen.Searching
            visible: running
            palette.dark: Theme.amber
        }

        Column {
            objectName: "emptyState"
            anchors.centerIn: parent
            width: parent.width - 64
            visible: view.screen.body === GlobalSearchScreen.NoResults
            spacing: 14
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                code: 0xea76 // search_off
                size: 72
                color: Qt.rgba(1, 1, 1, 0.25)
            }
            Text {
                objectName: "emptyText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                maximumLineCount: 4
                elide: Text.ElideRight
                text: view.screen.emptyText
                textFormat: Text.PlainText
                font.pixelSize: 16
                color: Theme.textMuted
            }
            LinkButton {
                objectName: "allTypesLink"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: view.screen.offerAllTypes
                text: App.t("search_all_types")
                onClicked: view.screen.searchAllTypes()
            }
        }

        Item {
            objectName: "historyView"
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            visible: view.screen.body === GlobalSearchScreen.History
            Item {
                id: historyHeader
                width: parent.width
                height: 40
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: App.t("recent_searches")
                    font.pixelSize: 15
                    font.bold: true
                    color: Theme.textMuted
                }
                LinkButton {
                    objectName: "clearHistory"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: App.t("clear")
                    onClicked: view.screen.clearHistory()
                }
            }
            ListView {
                id: historyList
                objectName: "historyList"
                anchors.top: historyHeader.bottom
                anchors.bottom: parent.bottom
                width: parent.width
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ListKeys.enabled: true
                model: view.screen.history
                delegate: AbstractButton {
                    id: historyRow
                    required property int index
                    required property string query
                    objectName: "history" + index
                    width: ListView.view.width
                    height: 48
                    activeFocusOnTab: true
                    focusPolicy: Qt.StrongFocus
                    onClicked: view.screen._applyHistory(historyRow.query)
                    background: Rectangle {
                        radius: 8
                        color: historyRow.activeFocus ? Theme.focusFill : "transparent"
                        border.width: historyRow.activeFocus ? 2 : 0
                        border.color: Theme.amber
                    }
                    Item {
                        anchors.fill: parent
                        Icon {
                            id: historyIcon
                            x: 8
                            anchors.verticalCenter: parent.verticalCenter
                            name: "history"
                            size: 20
                            color: Theme.textMuted
                        }
                        Text {
                            anchors.left: historyIcon.right
                            anchors.leftMargin: 12
                            anchors.right: historyArrow.left
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: historyRow.query
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 15
                            color: Theme.text
                        }
                        Icon {
                            id: historyArrow
                            anchors.right: parent.right
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            code: 0xf1e2 // north_west
                            size: 18
                            color: Theme.textMuted
                        }
                    }
                }
            }
        }

        Text {
            objectName: "typeHint"
            anchors.centerIn: parent
            visible: view.screen.body === GlobalSearchScreen.Hint
            text: App.t("type_to_start")
            font.pixelSize: 16
            color: Theme.textMuted
        }
    }

    // A text link in amber; amber outline while focused.
    component LinkButton: AbstractButton {
        id: link
        activeFocusOnTab: true
        focusPolicy: Qt.StrongFocus
        padding: 6
        leftPadding: 10
        rightPadding: 10
        background: Rectangle {
            radius: 6
            color: link.activeFocus ? Theme.focusFill : "transparent"
            border.width: link.activeFocus ? 2 : 0
            border.color: Theme.amber
        }
        contentItem: Text {
            text: link.text
            textFormat: Text.PlainText
            color: Theme.amber
            font.pixelSize: 14
            font.bold: true
        }
    }
}
