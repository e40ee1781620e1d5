pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvala

// The category panel at the left edge and the channel panel right of it,
// each 28 % of the width. Rows take the focus: arrows move, Enter chooses.
Item {
    id: panels

    required property FullscreenPlayerScreen screen

    function focusCategories() {
        categoryList.currentIndex = panels.screen.categoryModel.highlightedRow()
        categoryList.positionViewAtIndex(categoryList.currentIndex, ListView.Contain)
        const row = categoryList.itemAtIndex(categoryList.currentIndex)
        if (row)
            row.forceActiveFocus()
    }
    function focusChannels() {
        channelList.currentIndex = panels.screen.channelPanelCurrentRow
        channelList.positionViewAtIndex(channelList.currentIndex, ListView.Contain)
        const row = channelList.itemAtIndex(channelList.currentIndex)
        if (row)
            row.forceActiveFocus()
    }

    Rectangle {
        id: categoryPanel
        objectName: "categoryPanel"
        width: 0.28 * panels.width
        height: panels.height
        color: Qt.rgba(0.06, 0.09, 0.16, 0.92)
        opacity: panels.screen.categoryPanelOpen ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200 } }

        ListView {
            id: categoryList
            objectName: "categoryList"
            anchors.fill: parent
            anchors.margins: 8
            clip: true
            model: panels.screen.categoryModel
            ListKeys.enabled: true
            spacing: 2
            delegate: ItemDelegate {
                id: categoryRow
                required property int index
                required property string name
                required property int count
                required property bool isHighlighted
                objectName: "panelCategory" + index
                text: name
                width: ListView.view.width
                focusPolicy: Qt.StrongFocus
                onClicked: {
                    panels.screen.choosePanelCategory(name)
                    panels.focusChannels()
                }
                background: Rectangle {
                    radius: 8
                    color: categoryRow.isHighlighted ? Qt.rgba(1, 0.757, 0.027, 0.15)
                                                   : (categoryRow.activeFocus ? Qt.rgba(1, 1, 1, 0.08) : "transparent")
                    border.width: categoryRow.activeFocus ? 2 : 0
                    border.color: Theme.amber
                }
                contentItem: Row {
                    spacing: 8
                    Text {
                        width: categoryRow.width - 60
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: categoryRow.name
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font.pixelSize: App.isTvMode ? 15 : 13
                        font.bold: categoryRow.isHighlighted
                        color: categoryRow.isHighlighted ? Theme.amber : Theme.text
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: categoryRow.count
                        font.pixelSize: 12
                        color: Theme.textMuted
                    }
                }
            }
        }
    }

    Rectangle {
        objectName: "channelPanel"
        x: 0.28 * panels.width
        width: 0.28 * panels.width
        height: panels.height
        color: Qt.rgba(0.06, 0.09, 0.16, 0.95)
        opacity: panels.screen.channelPanelOpen ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200 } }

        Text {
            id: channelHeader
            x: 12
            y: 12
            width: parent.width - 24
            textFormat: Text.PlainText
            text: panels.screen.panelCategory
            color: Theme.amber
            font.bold: true
            font.pixelSize: 15
            elide: Text.ElideRight
        }
        Rectangle {
            id: divider
            anchors.top: channelHeader.bottom
            anchors.topMargin: 10
            width: parent.width
            height: 1
            color: Qt.rgba(1, 1, 1, 0.12)
        }
        Text {
            objectName: "channelPanelEmpty"
            anchors.top: divider.bottom
            anchors.topMargin: 16
            x: 12
            width: parent.width - 24
            visible: channelList.count === 0
            text: App.t("no_content_cat")
            wrapMode: Text.Wrap
            color: Theme.textMuted
        }
        ListView {
            id: channelList
            objectName: "channelList"
            anchors.top: divider.bottom
            anchors.topMargin: 6
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 8
            clip: true
            model: panels.screen.channelModel
            ListKeys.enabled: true
            spacing: 2
            delegate: ItemDelegate {
                id: channelRow
                required property int index
                required property string name
                required property string logo
                required property int entryIndex
                required property bool current
                objectName: "panelChannel" + index
                text: name
                width: ListView.view.width
                height: 48
                contentItem: Item {}
                focusPolicy: Qt.StrongFocus
                onClicked: panels.screen._switchToChannel(panels.screen.panelCategory, entryIndex)
                background: Rectangle {
                    radius: 8
                    color: channelRow.current ? Qt.rgba(1, 0.757, 0.027, 0.15)
                                              : (channelRow.activeFocus ? Qt.rgba(1, 1, 1, 0.08) : "transparent")
                    border.width: channelRow.activeFocus ? 2 : 0
                    border.color: Theme.amber
                }
                Row {
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    spacing: 8
                    Item {
                        width: 24
                        height: 24
                        anchors.verticalCenter: parent.verticalCenter
                        Image {
                            id: rowLogo
                            anchors.fill: parent
                            source: channelRow.logo
                            fillMode: Image.PreserveAspectFit
                            asynchronous: true
                        }
                        Icon {
                            anchors.centerIn: parent
                            visible: rowLogo.status !== Image.Ready
                            name: "tv"
                            size: 20
                            color: Theme.textMuted
                        }
                    }
                    Text {
                        width: channelRow.width - 48
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: channelRow.name
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font.pixelSize: App.isTvMode ? 14 : 12
                        color: channelRow.current ? Theme.amber : Theme.text
                    }
                }
            }
        }
    }
}
