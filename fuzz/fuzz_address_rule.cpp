// The rule for addresses from outside and the log's view of them. Besides
// "no crash": an address a remote source may name is a web address a view may
// load as a picture, and a local playlist file may name it too; a refusal is
// one of the two texts; a log line keeps no user name, and cutting it again
// changes nothing.
#include "fuzz_support.h"

#include "platform/address_rule.h"
#include "platform/log.h"

#include <QString>

using namespace korvala;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QString> remote = streamAddressProblem(text, AddressOrigin::Remote);
    const std::optional<QString> local = streamAddressProblem(text, AddressOrigin::LocalFile);
    for (const std::optional<QString>& problem : {remote, local})
        FUZZ_CHECK(!problem || *problem == QLatin1String(kAddressNotWeb) ||
                   *problem == QLatin1String(kAddressNetworkShare));
    const QString picture = pictureAddress(text);
    FUZZ_CHECK(picture.isEmpty() == remote.has_value());
    FUZZ_CHECK(!remote || local || remote == QString::fromLatin1(kAddressNotWeb));
    if (!remote) {
        FUZZ_CHECK(!local);
        FUZZ_CHECK(picture.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                   picture.startsWith(QLatin1String("https://"), Qt::CaseInsensitive));
    }
    const QString logged = sanitizeUrlForLog(text);
    FUZZ_CHECK(sanitizeUrlForLog(logged) == logged);
    FUZZ_CHECK(fuzz::isValidUtf16(logged) || !fuzz::isValidUtf16(text));
    return 0;
}
