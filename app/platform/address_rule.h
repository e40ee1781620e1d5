#pragma once

#include <QString>

#include <optional>

namespace korvala {

// Where an address came from. Only a playlist file the user chose on this
// machine may name files of this machine; a remote playlist, an Xtream Codes
// answer, a guide or a phone may only name web addresses.
enum class AddressOrigin { Remote, LocalFile };

// Text-table keys of the refusals.
inline constexpr auto kAddressNotWeb = "address_not_web";
inline constexpr auto kAddressNetworkShare = "address_network_share";

// Why a stream address may not be opened, as the key of its text, or nothing
// when it may. Any origin: "http" or "https" with a host. A local playlist
// file besides: a path of this machine (absolute, relative, a drive letter)
// or a "file" address without a host. Never a network share ("\\host\...",
// "//host/...", "file://host/...") nor another scheme: mpv's own protocols
// ("edl://", "av://", "lavfi://", "memory://", "fd://", ...) read local
// files, devices and descriptors or build streams of their own.
std::optional<QString> streamAddressProblem(const QString& url, AddressOrigin origin);

// The address when a view may load it as a picture (a logo, a poster): web
// addresses only, whatever the origin; else empty. A picture from a share
// would let a playlist make this machine connect to any host of the network.
QString pictureAddress(const QString& url);

} // namespace korvala
