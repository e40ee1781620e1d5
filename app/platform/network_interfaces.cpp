/*
 * Copies Qt's interface list into plain value structs: each interface's name, its up and loopback
 * flags, and the IP of every address entry. The error field is always left empty here.
 */
#include "platform/network_interfaces.h"

#include <QNetworkInterface>

namespace korvala {

InterfaceListing systemInterfaces() {
    InterfaceListing listing;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& i : all) {
        NetworkInterfaceInfo info;
        info.name = i.name();
        info.up = i.flags().testFlag(QNetworkInterface::IsUp);
        info.loopback = i.flags().testFlag(QNetworkInterface::IsLoopBack);
        for (const QNetworkAddressEntry& entry : i.addressEntries())
            info.addresses.append(entry.ip());
        listing.interfaces.append(info);
    }
    return listing;
}

} // namespace korvala
