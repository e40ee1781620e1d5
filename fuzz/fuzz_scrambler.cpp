// Address scrambling: any stored text unscrambles to something or to
// nothing without failing, and any UTF-16 text (the input bytes read as
// UTF-16 code units, unpaired surrogates included) comes back from a round
// trip as its UTF-8 reading: exactly itself when it is well-formed.
#include "fuzz_support.h"

#include "platform/address_scrambler.h"

#include <QStringDecoder>

#include <cstring>

using namespace korvala;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte's low bits choose the key's length (1 to 8 bytes).
    const qsizetype keyLength = (data[0] & 7) + 1;
    const QByteArray key = QByteArray("\x6b\x30\xff\x00\x56\x40\x6c\x61", 8).left(keyLength);
    const AddressScrambler scrambler(key);
    const QByteArrayView rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));

    // Decoding arbitrary stored text, read as UTF-8 and as Latin-1.
    for (const QString& stored :
         {QString::fromUtf8(rest), QStringLiteral("enc://") + QString::fromLatin1(rest)}) {
        const std::optional<QString> plain = scrambler.unscramble(stored);
        FUZZ_CHECK(!stored.startsWith(QStringLiteral("enc://")) || !plain || fuzz::isValidUtf16(*plain));
        FUZZ_CHECK(scrambler._decodeStreamUrl(stored) == plain.value_or(stored));
        // A value that unscrambles scrambles back to a value that gives the same text.
        if (plain && fuzz::isValidUtf16(*plain))
            FUZZ_CHECK(scrambler.unscramble(scrambler._encodeUrl(*plain)) == plain);
    }

    // Round trips of UTF-16.
    QString text(rest.size() / 2, Qt::Uninitialized);
    std::memcpy(text.data(), rest.data(), size_t(text.size()) * 2);
    const QString scrambled = scrambler._encodeUrl(text);
    FUZZ_CHECK(scrambled.startsWith(QStringLiteral("enc://")));
    const std::optional<QString> back = scrambler.unscramble(scrambled);
    FUZZ_CHECK(back.has_value());
    // The UTF-8 reading of the text, a leading U+FEFF kept (QString::fromUtf8 drops it).
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    FUZZ_CHECK(*back == QString(utf8.decode(text.toUtf8())));
    if (fuzz::isValidUtf16(text))
        FUZZ_CHECK(*back == text);
    FUZZ_CHECK(scrambler._decodeUrl(scrambled) == *back);
    FUZZ_CHECK(scrambler._encodeStreamUrl(scrambled) == scrambled);
    return 0;
}
