#pragma once

#include <QObject>
#include <QString>

class QProcess;

namespace korvala {

class AddressScrambler;

// The demo catalogue for people without a subscription: starts the local lab
// (tools/lab/lab.py, or the script named by KORVALA_LAB_SCRIPT) on 127.0.0.1
// and stores three profiles that point at it: the demo playlist (active), the
// demo Xtream Codes account, and a Turkish playlist saved in Windows-1254 whose
// guide is in ISO-8859-9. The lab ends with the program.
class DemoSource : public QObject {
    Q_OBJECT
public:
    explicit DemoSource(QObject* parent = nullptr);
    ~DemoSource() override;

    // Starts the lab and waits until it listens (the first start also makes
    // its media, which takes a few seconds). False when it could not start.
    bool start(const QString& workDir, int timeoutMs = 60000);
    QString httpBase() const { return m_http; }

    // Writes the demo profiles into the preferences of dataDir.
    void storeProfiles(const QString& dataDir, const AddressScrambler& scrambler) const;

    static QString labScript();

private:
    QProcess* m_process = nullptr;
    QString m_http;
};

} // namespace korvala
