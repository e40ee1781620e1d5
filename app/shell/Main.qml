import QtQuick
import QtQuick.Controls
import Korvala

// The root of the interface: the screen stack, which follows the navigator,
// with the dialog layer and snack bars above it.
Item {
    id: root

    readonly property string title: App.title
    readonly property alias stack: stack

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

    DialogLayer {
        anchors.fill: parent
    }

    SnackBarHost {
        anchors.fill: parent
    }
}
