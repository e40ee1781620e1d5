// The phone set-up server's requests. Its framing sees every byte a client
// sends before the HTTP server does: the same bytes fed at once and in the
// pieces the first input byte chooses give the same verdict (the same
// refusal, or the same requests completed and the same request line), and
// the limits are small, so the fuzzer reaches them. The same bytes are also
// read as a submission's body: a profile is handed on only named and with a
// web address. The seeds (after their first byte) hold submissions sealed
// with the key below (the PIN inside), so mutations start past the seal; a
// submission the key did not seal is never read further.
#include "fuzz_support.h"

#include "catalogue/profile_source.h"
#include "platform/http_request_guard.h"
#include "profiles/qr_setup_submission.h"

using namespace korvala;

namespace {

struct Verdict {
    std::optional<int> refusal;
    int completed = 0;
    QByteArray method, path;
    bool operator==(const Verdict&) const = default;
};

template <typename Pieces> Verdict run(const Pieces& pieces, const HttpRequestLimits& limits) {
    HttpRequestFramer framer(limits);
    Verdict verdict;
    for (const QByteArrayView piece : pieces) {
        verdict.refusal = framer.feed(piece);
        if (verdict.refusal)
            break; // the connection is refused and closed
    }
    verdict.completed = framer.completed();
    verdict.method = framer.method();
    verdict.path = framer.path();
    return verdict;
}

constexpr char kPin[] = "4821";
// The seeds' key: the bytes 0 to 15.
QByteArray key() {
    QByteArray k(kSetupKeyBytes, '\0');
    for (int i = 0; i < k.size(); ++i)
        k[i] = char(i);
    return k;
}

void submit(const QByteArray& body) {
    using Outcome = SetupSubmission::Outcome;
    const SetupSubmission s = readSetupSubmission(body, key(), QString::fromLatin1(kPin));
    FUZZ_CHECK((s.outcome == Outcome::NotJson) == !s.problem.isEmpty());
    // Only a sealed submission names a nonce, and only a sealed one gets past the seal.
    FUZZ_CHECK(s.nonce.isEmpty() == (s.outcome == Outcome::NotJson || s.outcome == Outcome::Unsealed));
    if (s.outcome != Outcome::Accepted) {
        FUZZ_CHECK(s.name.isEmpty() && s.url.isEmpty());
        return;
    }
    // Handed on: named, and a profile whose address is on the web.
    FUZZ_CHECK(!s.name.isEmpty());
    const std::optional<ProfileSource> source = ProfileSource::parse(s.url);
    FUZZ_CHECK(source && source->problem() == ProfileSource::Problem::None);
    const QString address = source->isXtream() ? source->server() : source->link();
    FUZZ_CHECK(address.startsWith(QLatin1String("http"), Qt::CaseInsensitive));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Split input = fuzz::split(data, size);
    HttpRequestLimits limits;
    limits.maxHead = 200;
    limits.maxBody = 300;
    for (const HttpRequestLimits& l : {limits, HttpRequestLimits{}}) {
        const Verdict whole = run(QList<QByteArrayView>{input.text}, l);
        const Verdict pieces = run(input.pieces, l);
        FUZZ_CHECK(whole == pieces);
        if (whole.refusal)
            FUZZ_CHECK(*whole.refusal == 400 || *whole.refusal == 413 || *whole.refusal == 431 ||
                       *whole.refusal == 501);
        FUZZ_CHECK(whole.method.size() <= l.maxHead && whole.path.size() <= l.maxHead);
    }
    submit(input.text.toByteArray());
    return 0;
}
