import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// While the catalogue loads: the ring with percentage and total, the
// "list is valid" badge and the three counts, which rise as items arrive.
Rectangle {
    id: loadingView

    required property DashboardScreen screen

    objectName: "dashboardLoading"
    color: "#0A0E1A"

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 22

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 14
            AppLogo { size: 56 }
            Label {
                text: "KORVALA IPTV"
                color: Theme.amber
                font.pixelSize: 30
                font.bold: true
                font.letterSpacing: 3
            }
        }

        Item {
            id: ring
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 150
            implicitHeight: 150

            property real progress: loadingView.screen.loadProgress
            Behavior on progress { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }
            onProgressChanged: canvas.requestPaint()

            Canvas {
                id: canvas
                anchors.fill: parent
                onPaint: {
                    const ctx = getContext("2d")
                    const r = width / 2 - 8
                    ctx.reset()
                    ctx.lineWidth = 10
                    ctx.lineCap = "round"
                    ctx.strokeStyle = "#1E293B"
                    ctx.beginPath()
                    ctx.arc(width / 2, height / 2, r, 0, 2 * Math.PI)
                    ctx.stroke()
                    if (ring.progress > 0) {
                        ctx.strokeStyle = "#FFC107"
                        ctx.beginPath()
                        ctx.arc(width / 2, height / 2, r, -Math.PI / 2,
                                -Math.PI / 2 + 2 * Math.PI * Math.min(1, ring.progress))
                        ctx.stroke()
                    }
                }
            }
            ColumnLayout {
                anchors.centerIn: parent
                spacing: 0
                Label {
                    objectName: "loadPercent"
                    text: loadingView.screen.percent + "%"
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: 32
                    font.bold: true
                    Layout.alignment: Qt.AlignHCenter
                }
                Label {
                    objectName: "loadTotal"
                    text: loadingView.screen.totalCount
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                    font.pixelSize: 13
                    Layout.alignment: Qt.AlignHCenter
                }
            }
        }

        Rectangle {
            objectName: "listValidBadge"
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: badgeRow.implicitWidth + 24
            implicitHeight: 32
            radius: 16
            color: Qt.rgba(0.263, 0.627, 0.278, 0.15)
            opacity: loadingView.screen.hasChannels ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 400 } }
            RowLayout {
                id: badgeRow
                anchors.centerIn: parent
                spacing: 6
                Icon { code: 0xe86c; size: 18; color: "#66BB6A" } // check_circle
                Label {
                    text: App.t("list_valid")
                    color: "#A5D6A7"
                    font.pixelSize: 14
                    font.bold: true
                }
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 12
            LoadChip {
                objectName: "liveChip"
                iconCode: 0xe639 // live_tv
                label: App.t("live_short")
                count: loadingView.screen.liveCount
                accent: "#448AFF"
            }
            LoadChip {
                objectName: "movieChip"
                iconCode: 0xe02c // movie
                label: App.t("movie_short")
                count: loadingView.screen.movieCount
                accent: "#FF4081"
            }
            LoadChip {
                objectName: "seriesChip"
                iconCode: 0xe04a // video_library
                label: App.t("series_short")
                count: loadingView.screen.seriesCount
                accent: "#FFAB40"
            }
        }

        Label {
            text: App.t("loading_content")
            color: Theme.textMuted
            font.pixelSize: 15
            Layout.alignment: Qt.AlignHCenter
        }
    }
}
