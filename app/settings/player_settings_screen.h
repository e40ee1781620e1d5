#pragma once

#include "ui/screen.h"

namespace korvala {

// The playback switches: hardware decoding, automatic playback, where channel
// numbers come from and the guide grid's preview. A flip shows at once and is
// stored at once; streams and lists opened afterwards follow it.
class PlayerSettingsScreen : public korvala::Screen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through the navigator")
    Q_PROPERTY(bool hardwareAccel READ hardwareAccel WRITE setHardwareAccel NOTIFY settingsChanged)
    Q_PROPERTY(bool autoPlay READ autoPlay WRITE setAutoPlay NOTIFY settingsChanged)
    Q_PROPERTY(bool guidePreview READ guidePreview WRITE setGuidePreview NOTIFY settingsChanged)
    // Live channels numbered by the list's own numbers (on) or by its order.
    Q_PROPERTY(bool listNumbers READ listNumbers WRITE setListNumbers NOTIFY settingsChanged)
public:
    explicit PlayerSettingsScreen(AppContext* context);

    QUrl view() const override { return moduleUrl("settings/PlayerSettingsView.qml"); }

    bool hardwareAccel() const { return m_hardwareAccel; }
    bool autoPlay() const { return m_autoPlay; }
    void setHardwareAccel(bool on);
    void setAutoPlay(bool on);
    // The live preview of the focused channel in the guide grid.
    bool guidePreview() const { return m_guidePreview; }
    void setGuidePreview(bool on);
    bool listNumbers() const { return m_listNumbers; }
    void setListNumbers(bool on);

    void _loadSettings();
    // Writes one switch; false when the preferences file could not be written
    // (the red message is shown and the switch keeps its new position).
    bool _saveSettings(const QString& key, bool value);

signals:
    void settingsChanged();

private:
    bool m_hardwareAccel = true;
    bool m_autoPlay = true;
    bool m_guidePreview = true;
    bool m_listNumbers = true;
};

} // namespace korvala
