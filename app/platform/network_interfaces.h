#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>

namespace korvala {

// One network interface of the machine as the system lists it.
struct NetworkInterfaceInfo {
    QString name;
    bool up = true;
    bool loopback = false;
    QList<QHostAddress> addresses; // every address, in the system's order
};

// The machine's interfaces, or the reason they could not be listed.
struct InterfaceListing {
    QList<NetworkInterfaceInfo> interfaces;
    QString error; // non-empty when listing failed
};

// Lists the interfaces. Runs on a worker thread: it must not touch objects
// of the interface thread.
using InterfaceLister = std::function<InterfaceListing()>;

// The system's listing (QNetworkInterface). Qt reports no failure of its
// own: an empty machine and a failed listing both come back empty.
InterfaceListing systemInterfaces();

} // namespace korvala
