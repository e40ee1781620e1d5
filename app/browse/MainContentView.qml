pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvala

// The content browser: categories, the middle panel (live list, poster grid
// or episodes) and the info panel, with drag handles between them. Every
// decision is the screen's; this view lays out and routes keys.
Rectangle {
    id: view

    required property MainContentScreen screen

    objectName: "mainContentView"
    color: Theme.background

    Binding {
        target: view.screen
        property: "availableWidth"
        value: view.width
    }

    // --- focus ------------------------------------------------------------
    property Item lastFocused: null
    readonly property Item focusItem: view.Window.activeFocusItem
    onFocusItemChanged: if (focusItem !== view && within(view, focusItem)) lastFocused = focusItem
    // The navigator gives the focus to the view when it comes back on top:
    // it goes on to where it was.
    onActiveFocusChanged: if (activeFocus) initialFocus.restart()

    function within(ancestor: Item, item: Item): bool {
        for (let p = item; p !== null; p = p.parent) {
            if (p === ancestor)
                return true
        }
        return false
    }

    function focusCategories() {
        if (view.screen.isEmpty) {
            emptyBack.forceActiveFocus()
            return
        }
        if (categoryList.count === 0) {
            backButton.forceActiveFocus()
            return
        }
        categoryList.forceLayout()
        const selected = view.screen.categories.indexOf(view.screen.selectedCategory)
        categoryList.currentIndex = Math.max(0, selected)
        categoryList.positionViewAtIndex(categoryList.currentIndex, ListView.Contain)
        if (categoryList.currentItem)
            categoryList.currentItem.forceActiveFocus()
    }
    function focusTitles() {
        const list = view.screen.isLive ? liveList
                   : view.screen.middleView === MainContentScreen.ContinueGrid ? continueGrid : posterGrid
        if (list.count === 0)
            return false
        list.forceLayout()
        list.currentIndex = Math.max(0, Math.min(list.currentIndex, list.count - 1))
        list.positionViewAtIndex(list.currentIndex, GridView.Contain)
        if (list.currentItem)
            list.currentItem.forceActiveFocus()
        return true
    }
    function middleHasFocus() {
        return view.within(middle, view.focusItem)
    }

    // After a change of the middle panel, the focus follows into it on the
    // next turn (once the new part is laid out).
    property int middleView: screen.middleView
    property bool focusMiddleNext: false
    onMiddleViewChanged: {
        focusMiddleNext = middleHasFocus() || focusItem === null || !focusItem.visible
        middleFocusTimer.restart()
    }
    Timer {
        id: middleFocusTimer
        interval: 0
        onTriggered: {
            if (!view.focusMiddleNext || organiseMenu.visible)
                return
            if (view.screen.middleView === MainContentScreen.EpisodeView)
                episodeView.focusFirst()
            else if (!view.focusTitles())
                view.focusCategories()
        }
    }
    Connections {
        target: view.screen
        function onTitlesReset() {
            liveList.currentIndex = 0
            posterGrid.currentIndex = 0
            liveList.positionViewAtBeginning()
            posterGrid.positionViewAtBeginning()
        }
        function onContentChanged() { initialFocus.restart() }
        // A removed item's card is gone: the focus goes back into the middle.
        function onContinueWatchingChanged() { continueFocus.restart() }
    }
    Timer {
        id: continueFocus
        interval: 0
        onTriggered: {
            // The organisation menu holds the focus until it closes.
            if (organiseMenu.visible)
                return
            const f = view.focusItem
            if (f !== null && f !== view && view.within(view, f) && f.visible)
                return
            if (!view.focusTitles())
                view.focusCategories()
        }
    }
    Timer {
        id: initialFocus
        interval: 0
        onTriggered: {
            // The organisation menu holds the focus until it closes.
            if (organiseMenu.visible)
                return
            const f = view.focusItem
            if (f !== null && f !== view && view.within(view, f) && f.visible)
                return
            if (view.lastFocused !== null && view.lastFocused.visible && view.within(view, view.lastFocused))
                view.lastFocused.forceActiveFocus()
            else
                view.focusCategories()
        }
    }
    Component.onCompleted: initialFocus.restart()

    // --- the organisation menu ------------------------------------------------
    // After a change the list is regrouped: the focus follows the category
    // that was acted on to its new row (or the row where the channel was).
    property string focusCategoryKey: ""
    property int focusTitleRow: -1
    OrganiseMenu {
        id: organiseMenu
        property string categoryKey: ""
        property int titleRow: -1
        onChosen: (action) => {
            const row = organiseMenu.titleRow
            if (row >= 0) {
                // A moved favourite keeps the focus at its new place.
                view.focusTitleRow = action === MainContentScreen.MoveUp ? row - 1
                                   : action === MainContentScreen.MoveDown ? row + 1
                                   : action === MainContentScreen.MoveToTop ? 0 : row
                view.screen.applyTitleAction(row, action)
            } else {
                view.focusCategoryKey = organiseMenu.categoryKey
                view.screen.applyCategoryAction(organiseMenu.categoryKey, action)
            }
        }
    }
    Connections {
        target: view.screen
        function onContentChanged() {
            if (view.screen.grouping)
                return
            if (view.focusCategoryKey.length > 0) {
                const row = view.screen.categories.indexOf(view.focusCategoryKey)
                view.focusCategoryKey = ""
                if (row >= 0) {
                    categoryList.currentIndex = row
                    categoryList.positionViewAtIndex(row, ListView.Contain)
                    if (categoryList.currentItem)
                        categoryList.currentItem.forceActiveFocus()
                }
            } else if (view.focusTitleRow >= 0) {
                const list = view.screen.isLive ? liveList : posterGrid
                const row = view.focusTitleRow
                view.focusTitleRow = -1
                if (list.count === 0)
                    return
                list.forceLayout()
                list.currentIndex = Math.min(row, list.count - 1)
                list.positionViewAtIndex(list.currentIndex, GridView.Contain)
                if (list.currentItem)
                    list.currentItem.forceActiveFocus()
            }
        }
    }

    // --- the empty screen ---------------------------------------------------
    Item {
        id: emptyScreen
        objectName: "emptyScreen"
        anchors.fill: parent
        visible: view.screen.isEmpty
        Row {
            x: 12
            y: 12
            spacing: 8
            TvBackButton {
                id: emptyBack
                objectName: "emptyBack"
                activeFocusOnTab: true
                screen: view.screen
            }
        }
        Column {
            anchors.centerIn: parent
            spacing: 16
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                code: view.screen.emptyIcon
                size: 96
                color: Qt.rgba(1, 1, 1, 0.2)
            }
            BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                running: view.screen.grouping
                visible: running
            }
            Text {
                objectName: "emptyText"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: !view.screen.grouping
                text: App.t("no_content_cat")
                font.pixelSize: 16
                color: Theme.textMuted
            }
        }
    }

    // --- the three panels ------------------------------------------------------
    Item {
        id: panels
        anchors.fill: parent
        visible: !view.screen.isEmpty

        // Left: back, title, search field, categories.
        Rectangle {
            id: left
            objectName: "categoryPanel"
            width: view.screen.categoryWidth
            height: parent.height
            color: "#111827"

            Row {
                id: leftHeader
                x: 8
                y: 10
                width: parent.width - 16
                height: 44
                spacing: 6
                TvBackButton {
                    id: backButton
                    objectName: "browserBack"
                    activeFocusOnTab: true
                    screen: view.screen
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    objectName: "modeTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - backButton.width - 6 - (guideGridButton.visible ? guideGridButton.width + 6 : 0)
                    text: view.screen.modeTitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    // A long title in a narrow panel shrinks before it is cut.
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 11
                    font.pixelSize: 16
                    font.bold: true
                    font.letterSpacing: 1
                    color: Theme.text
                }
                CircleIconButton {
                    id: guideGridButton
                    objectName: "browserGuideGrid"
                    visible: view.screen.isLive
                    activeFocusOnTab: true
                    anchors.verticalCenter: parent.verticalCenter
                    iconCode: 0xe616 // event_note
                    iconSize: 22
                    tooltip: App.t("guide_grid_title")
                    onClicked: view.screen.openGuideGrid()
                }
            }
            TextField {
                id: searchField
                objectName: "searchField"
                anchors.top: leftHeader.bottom
                anchors.topMargin: 8
                x: 10
                width: parent.width - 20
                activeFocusOnTab: true
                placeholderText: App.t("search_local_hint")
                leftPadding: 34
                color: Theme.text
                font.pixelSize: 13
                text: view.screen.searchText
                onTextEdited: view.screen.setSearchText(text)
                background: Rectangle {
                    radius: 8
                    color: Theme.surface
                    border.width: searchField.activeFocus ? 2 : 0
                    border.color: Theme.amber
                }
                Icon {
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    name: "search"
                    size: 18
                    color: Theme.textMuted
                }
            }
            ListView {
                id: categoryList
                objectName: "categoryList"
                anchors.top: searchField.bottom
                anchors.topMargin: 10
                anchors.bottom: parent.bottom
                x: 6
                width: parent.width - 12
                spacing: 2
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ListKeys.enabled: true
                model: view.screen.categories
                delegate: CategoryItem {
                    id: category
                    required property int index
                    objectName: "category" + index
                    width: ListView.view.width
                    labelSize: view.screen.categoryLabelSize
                    onClicked: view.screen.selectCategory(key)
                    onEntered: view.screen.selectCategory(key)
                    onActiveFocusChanged: if (activeFocus) view.screen.focusCategory(key)
                    onMenuRequested: {
                        const actions = view.screen.categoryMenu(key)
                        if (actions.length > 0) {
                            organiseMenu.categoryKey = key
                            organiseMenu.titleRow = -1
                            organiseMenu.openFor(category, actions)
                        }
                    }
                    // Into the list at its current row (the first after a new
                    // category), not at the row that happens to sit beside.
                    Keys.onRightPressed: (event) => { event.accepted = view.focusTitles() }
                }
            }
        }

        DragHandle {
            id: firstHandle
            objectName: "categoryHandle"
            x: left.width
            height: parent.height
            onDragged: (dx) => view.screen.dragCategoryHandle(dx)
        }

        // Middle: what the screen decided to show.
        Item {
            id: middle
            objectName: "middlePanel"
            x: left.width + 6
            width: view.screen.middleWidth
            height: parent.height

            ListView {
                id: liveList
                objectName: "liveList"
                anchors.fill: parent
                anchors.margins: 10
                visible: view.screen.middleView === MainContentScreen.LiveList
                spacing: 6
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ListKeys.enabled: true
                model: view.screen.isLive ? view.screen.titles : null
                delegate: LiveChannelItem {
                    id: channel
                    required property int index
                    objectName: "channel" + index
                    width: ListView.view.width
                    liveBadge: view.screen.liveBadgeText
                    onClicked: view.screen.activateTitle(index)
                    onEntered: view.screen.enterTitle(index)
                    onActiveFocusChanged: if (activeFocus) view.screen.focusTitle(index)
                    onMenuRequested: {
                        const actions = view.screen.titleMenu(index)
                        if (actions.length > 0) {
                            organiseMenu.categoryKey = ""
                            organiseMenu.titleRow = index
                            organiseMenu.openFor(channel, actions)
                        }
                    }
                }
            }

            ContinueWatchingRow {
                id: continueRow
                objectName: "continueWatchingRow"
                x: 12
                y: 10
                width: parent.width - 24
                height: visible ? implicitHeight : 0
                visible: !view.screen.isLive && view.screen.hasContinueWatching
                         && view.screen.middleView === MainContentScreen.PosterGrid
                screen: view.screen
            }

            GridView {
                id: posterGrid
                objectName: "posterGrid"
                readonly property gridMetrics metrics: view.screen._vodGridMetrics(middle.width)
                anchors.fill: parent
                anchors.margins: metrics.margin
                anchors.topMargin: continueRow.visible ? continueRow.y + continueRow.height + 4 : metrics.margin
                anchors.rightMargin: metrics.margin - metrics.spacing
                anchors.bottomMargin: 0
                visible: view.screen.middleView === MainContentScreen.PosterGrid
                cellWidth: metrics.cellWidth
                cellHeight: metrics.cellHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ListKeys.enabled: true
                model: view.screen.isLive ? null : view.screen.titles
                delegate: PosterItem {
                    id: poster
                    required property int index
                    objectName: "poster" + index
                    width: posterGrid.cellWidth - posterGrid.metrics.spacing
                    height: posterGrid.cellHeight - posterGrid.metrics.spacing
                    titleSize: view.screen.categoryLabelSize
                    bandHeight: view.screen.titleOverlayHeight
                    onClicked: view.screen.activateTitle(index)
                    onEntered: view.screen.enterTitle(index)
                    onActiveFocusChanged: if (activeFocus) view.screen.focusTitle(index)
                    onMenuRequested: {
                        const actions = view.screen.titleMenu(index)
                        if (actions.length > 0) {
                            organiseMenu.categoryKey = ""
                            organiseMenu.titleRow = index
                            organiseMenu.openFor(poster, actions)
                        }
                    }
                    // The favourites: a poster dragged onto another takes its place.
                    property point dragAt
                    DragHandler {
                        id: favouriteDrag
                        target: null
                        enabled: view.screen.mode === "Favs"
                        onCentroidChanged: if (favouriteDrag.active) poster.dragAt = favouriteDrag.centroid.position
                        onActiveChanged: {
                            if (favouriteDrag.active)
                                return
                            const p = poster.mapToItem(posterGrid.contentItem, poster.dragAt.x, poster.dragAt.y)
                            const to = posterGrid.indexAt(p.x, p.y)
                            if (to >= 0 && to !== poster.index) {
                                view.focusTitleRow = to
                                view.screen.moveFavouriteTitle(poster.index, to)
                            }
                        }
                    }
                }
            }

            EpisodeView {
                id: episodeView
                objectName: "episodeView"
                anchors.fill: parent
                visible: view.screen.middleView === MainContentScreen.EpisodeView
                screen: view.screen
            }

            GridView {
                id: continueGrid
                objectName: "continueGrid"
                readonly property gridMetrics metrics: view.screen._vodGridMetrics(middle.width)
                anchors.fill: parent
                anchors.margins: metrics.margin
                anchors.rightMargin: metrics.margin - metrics.spacing
                anchors.bottomMargin: 0
                visible: view.screen.middleView === MainContentScreen.ContinueGrid
                cellWidth: metrics.cellWidth
                cellHeight: metrics.cellHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ListKeys.enabled: true
                model: view.screen.isLive ? null : view.screen.continueItems
                delegate: ContinueCell {
                    required property int index
                    objectName: "continueCell" + index
                    width: continueGrid.cellWidth - continueGrid.metrics.spacing
                    height: continueGrid.cellHeight - continueGrid.metrics.spacing
                    titleSize: view.screen.categoryLabelSize
                    bandHeight: view.screen.titleOverlayHeight
                    onClicked: view.screen.openContinueItem(index)
                    onEntered: view.screen.openContinueItem(index)
                    onRemoveAsked: view.screen.askRemoveContinueItem(index)
                }
            }
        }

        DragHandle {
            objectName: "middleHandle"
            x: middle.x + middle.width
            height: parent.height
            onDragged: (dx) => view.screen.dragMiddleHandle(dx)
        }

        BrowserInfoPanel {
            objectName: "infoPanel"
            x: middle.x + middle.width + 6
            width: view.screen.infoWidth
            height: parent.height
            screen: view.screen
        }
    }

    // A column-resize handle between two panels; reports how far it is dragged.
    component DragHandle: MouseArea {
        id: handle
        signal dragged(real dx)
        property real lastX: 0
        width: 6
        cursorShape: Qt.SplitHCursor
        hoverEnabled: true
        onPressed: (mouse) => { handle.lastX = handle.mapToItem(view, mouse.x, 0).x }
        onPositionChanged: (mouse) => {
            if (!handle.pressed)
                return
            const x = handle.mapToItem(view, mouse.x, 0).x
            handle.dragged(x - handle.lastX)
            handle.lastX = x
        }
        Rectangle {
            anchors.centerIn: parent
            width: 2
            height: parent.height
            color: handle.containsMouse || handle.pressed ? Theme.amber : Qt.rgba(1, 1, 1, 0.05)
        }
    }
}
