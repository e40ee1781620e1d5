import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// The root of the interface: the screen stack, which follows the navigator,
// with the dialog layer and snack bars above it. With --demo the window comes
// up before the lab is ready: a progress screen stands in for the screens
// until then, and a failed lab says so in place of them.
Item {
    id: root

    readonly property string title: App.title
    readonly property alias stack: stack
    // "" (the screens), "preparing" or "failed"; set by the application.
    property string demoState: ""
    property string demoDetail: ""

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    StackView {
        id: stack
        objectName: "screenStack"
        anchors.fill: parent
        focus: true

        Connections {
            target: App.navigator
            function onChanged(operation, screen, view) {
                switch (operation) {
                case Navigator.Push:
                    stack.push(view, { "screen": screen }, StackView.Immediate)
                    break
                case Navigator.Replace:
                    stack.replace(null, view, { "screen": screen }, StackView.Immediate)
                    break
                case Navigator.ClearAndPush:
                    stack.clear(StackView.Immediate)
                    stack.push(view, { "screen": screen }, StackView.Immediate)
                    break
                case Navigator.Pop:
                    stack.pop(StackView.Immediate)
                    break
                }
                if (stack.currentItem)
                    stack.currentItem.forceActiveFocus()
            }
        }
    }

    ColumnLayout {
        objectName: "demoPreparing"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 720)
        visible: root.demoState !== ""
        spacing: 20

        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            visible: root.demoState === "preparing"
            running: visible
            palette.dark: Theme.amber
        }

        Label {
            objectName: "demoMessage"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: 22
            textFormat: Text.PlainText
            color: root.demoState === "failed" ? Theme.error : Theme.text
            text: root.demoState === "failed" ? App.t("demo_failed") : App.t("demo_preparing")
        }

        Label {
            Layout.fillWidth: true
            visible: root.demoState === "failed"
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.pixelSize: 15
            color: Theme.textMuted
            text: root.demoDetail
        }
    }

    DialogLayer {
        anchors.fill: parent
    }

    SnackBarHost {
        anchors.fill: parent
    }
}
