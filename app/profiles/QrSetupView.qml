pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// The phone set-up: the QR code of the set-up server with its address and
// PIN on the left, the title, the status and three steps on the right. Under
// 500 pixels of height everything is smaller.
Rectangle {
    id: view

    required property QrSetupScreen screen
    readonly property bool compact: height < 500
    readonly property int codeSize: compact ? 140 : 240
    readonly property int gap: compact ? 10 : 20

    color: "#020617"

    Item {
        id: appBar
        width: parent.width
        height: view.compact ? 40 : 56
        TvBackButton {
            objectName: "qrBack"
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            screen: view.screen
            iconSize: view.compact ? 20 : 24
            padding: view.compact ? 6 : 10
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        anchors.topMargin: appBar.height
        contentWidth: width
        contentHeight: Math.max(height, card.height + 2 * view.gap)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Rectangle {
            id: card
            objectName: "qrCard"
            width: Math.min(800, flick.width - 2 * view.gap)
            height: content.implicitHeight + 2 * padding
            x: (flick.width - width) / 2
            y: Math.max(view.gap, (flick.contentHeight - height) / 2)
            radius: view.compact ? 14 : 20
            color: Theme.surface
            readonly property int padding: view.compact ? 16 : 32

            RowLayout {
                id: content
                x: card.padding
                y: card.padding
                width: card.width - 2 * card.padding
                spacing: view.gap * 1.5

                // Left: the code (or the state in its place), the address and the PIN.
                ColumnLayout {
                    Layout.preferredWidth: 5
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    spacing: view.gap / 2

                    Item {
                        Layout.alignment: Qt.AlignHCenter
                        implicitWidth: view.codeSize
                        implicitHeight: view.codeSize

                        BusyIndicator {
                            objectName: "qrLoading"
                            anchors.centerIn: parent
                            visible: view.screen.loading
                            running: visible
                            palette.dark: Theme.amber
                        }
                        Rectangle {
                            objectName: "qrReceived"
                            anchors.fill: parent
                            visible: view.screen.received
                            radius: width / 2
                            color: Qt.rgba(0.263, 0.627, 0.278, 0.15)
                            border.width: 3
                            border.color: Theme.success
                            Icon {
                                anchors.centerIn: parent
                                name: "check_circle"
                                size: view.compact ? 60 : 100
                                color: Theme.success
                            }
                        }
                        Rectangle {
                            objectName: "qrError"
                            anchors.fill: parent
                            visible: view.screen.failed
                            radius: width / 2
                            color: Qt.rgba(0.898, 0.224, 0.208, 0.15)
                            border.width: 3
                            border.color: Theme.error
                            Icon {
                                anchors.centerIn: parent
                                name: "error_outline"
                                size: view.compact ? 60 : 100
                                color: Theme.error
                            }
                        }
                        Rectangle {
                            anchors.fill: parent
                            visible: view.screen.showCode
                            radius: view.compact ? 10 : 16
                            color: "white"
                            QrCodeItem {
                                objectName: "qrCode"
                                anchors.fill: parent
                                anchors.margins: view.compact ? 4 : 8
                                text: view.screen.showCode ? view.screen.qrContent : ""
                            }
                        }
                    }

                    TextEdit {
                        objectName: "qrAddress"
                        visible: view.screen.showCode
                        Layout.alignment: Qt.AlignHCenter
                        // The key makes the address long: it wraps under the code.
                        Layout.preferredWidth: view.codeSize
                        Layout.maximumWidth: view.codeSize
                        wrapMode: TextEdit.WrapAnywhere
                        horizontalAlignment: TextEdit.AlignHCenter
                        text: view.screen.qrContent
                        readOnly: true
                        selectByMouse: true
                        color: Theme.amber
                        font.pixelSize: view.compact ? 13 : 16
                        font.bold: true
                    }
                    Rectangle {
                        visible: view.screen.showCode
                        Layout.alignment: Qt.AlignHCenter
                        implicitWidth: pinRow.implicitWidth + (view.compact ? 20 : 32)
                        implicitHeight: pinRow.implicitHeight + (view.compact ? 8 : 14)
                        radius: 10
                        color: Qt.rgba(1.0, 0.757, 0.027, 0.12)
                        border.width: 1
                        border.color: Theme.amber
                        Row {
                            id: pinRow
                            anchors.centerIn: parent
                            Label {
                                anchors.baseline: pinDigits.baseline
                                text: "PIN: "
                                color: Theme.text
                                font.pixelSize: view.compact ? 13 : 16
                            }
                            Label {
                                id: pinDigits
                                objectName: "qrPin"
                                text: view.screen.pinCode
                                textFormat: Text.PlainText
                                color: Theme.amber
                                font.pixelSize: view.compact ? 16 : 20
                                font.bold: true
                                font.letterSpacing: 3
                            }
                        }
                    }
                }

                // Right: the title, the status and the steps.
                ColumnLayout {
                    Layout.preferredWidth: 6
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    spacing: view.gap / 2

                    Label {
                        objectName: "qrTitle"
                        Layout.fillWidth: true
                        text: App.t("qr_setup_title")
                        color: Theme.text
                        wrapMode: Text.Wrap
                        font.pixelSize: view.compact ? 18 : 24
                        font.bold: true
                    }
                    Label {
                        objectName: "qrStatus"
                        Layout.fillWidth: true
                        text: view.screen.statusText
                        textFormat: Text.PlainText
                        color: view.screen.received ? Theme.success : "#CBD5E1"
                        wrapMode: Text.Wrap
                        font.pixelSize: view.compact ? 13 : 16
                    }
                    ColumnLayout {
                        objectName: "qrSteps"
                        visible: view.screen.showCode
                        Layout.fillWidth: true
                        Layout.topMargin: view.gap / 2
                        spacing: view.gap / 2
                        Repeater {
                            model: view.screen.steps
                            QrStep {
                                required property int index
                                required property string modelData
                                Layout.fillWidth: true
                                number: index + 1
                                text: modelData
                                compact: view.compact
                            }
                        }
                    }
                }
            }
        }
    }
}
