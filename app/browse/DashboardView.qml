import QtQuick
import Korvala

// The home screen of a profile: the loading, error or main view, as the
// screen's state says.
Item {
    id: view

    required property DashboardScreen screen

    // The navigator gives the focus to the view when it comes back on top.
    onActiveFocusChanged: if (activeFocus && content.item && content.item.focusFirst) content.item.focusFirst()

    Loader {
        id: content
        objectName: "dashboardContent"
        anchors.fill: parent
        focus: true
        sourceComponent: {
            switch (view.screen.viewState) {
            case DashboardScreen.LoadingView: return loadingView
            case DashboardScreen.ErrorView: return errorView
            default: return mainView
            }
        }
        // Each view puts the focus on its first control when it appears.
        onLoaded: if (view.screen.isCurrent && item.focusFirst) item.focusFirst()
    }

    Component {
        id: loadingView
        DashboardLoadingView { screen: view.screen }
    }
    Component {
        id: errorView
        DashboardErrorView { screen: view.screen }
    }
    Component {
        id: mainView
        DashboardMainView { screen: view.screen }
    }
}
