import QtQuick
import Korvala

// The home screen of a profile: the loading, error or main view, as the
// screen's state says.
Item {
    id: view

    required property DashboardScreen screen

    // The error and main views put the focus on their first control (the
    // loading view has none).
    function focusContent() {
        const main = content.item as DashboardMainView
        if (main)
            main.focusFirst()
        const error = content.item as DashboardErrorView
        if (error)
            error.focusFirst()
    }

    // Loads the view of the current state, handing it the screen. (The views
    // are files rather than inline components: this Qt's Loader cannot make
    // a bound inline component, and an unbound one could not reach the screen.)
    readonly property int viewState: view.screen.viewState
    function showState() {
        const file = view.viewState === DashboardScreen.LoadingView ? "DashboardLoadingView.qml"
                   : view.viewState === DashboardScreen.ErrorView ? "DashboardErrorView.qml"
                   : "DashboardMainView.qml"
        content.setSource(Qt.resolvedUrl(file), { "screen": view.screen })
    }
    onViewStateChanged: showState()
    Component.onCompleted: showState()

    // The navigator gives the focus to the view when it comes back on top.
    onActiveFocusChanged: if (activeFocus) focusContent()

    Loader {
        id: content
        objectName: "dashboardContent"
        anchors.fill: parent
        focus: true
        // Each view puts the focus on its first control when it appears.
        onLoaded: if (view.screen.isCurrent) view.focusContent()
    }
}
