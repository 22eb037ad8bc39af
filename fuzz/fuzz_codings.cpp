// fuzz_codings: what a server says about a body, read as the transfer reads
// it: a number, a Content-Range, a header list, and the body inflated as gzip
// and as deflate, in pieces whose sizes the input picks.
// The first byte chooses the piece size, the rest is everything at once.

#include "net/BodyDecoder.h"
#include "net/HeaderValues.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

using namespace pellucor;

namespace {

void require(bool holds)
{
    if (!holds)
        std::abort();
}

void checkHeaders(QByteArrayView text)
{
    if (const std::optional<qint64> number = parseHttpNumber(text))
        require(*number >= 0 && *number <= std::numeric_limits<qint64>::max());
    const ContentRange range = parseContentRange(text);
    if (range.isValid())
        require(range.first >= 0 && range.last >= range.first && (range.total < 0 || range.last < range.total));
    for (const QByteArray& item : headerItems(text))
        require(!item.isEmpty() && !item.contains(',') && item == item.toLower());
}

struct Decoded
{
    bool ok = true;
    bool complete = false;
    QByteArray out;
};

Decoded decoded(BodyDecoder::Coding coding, QByteArrayView body, qsizetype piece)
{
    BodyDecoder decoder(coding);
    Decoded result;
    for (qsizetype at = 0; result.ok && at < body.size(); at += piece) {
        result.ok = decoder.decode(body.sliced(at, std::min(piece, body.size() - at)), [&result](QByteArrayView bytes) {
            require(!bytes.isEmpty());
            result.out.append(bytes);
            return result.out.size() < 1024 * 1024; // a bomb stops here, as the size cap stops it
        });
    }
    if (!result.ok && result.out.size() < 1024 * 1024)
        require(!decoder.error().isEmpty());
    result.complete = decoder.isComplete();
    return result;
}

// However the body is cut into pieces (a member's end, its magic bytes, a
// header split anywhere), it decodes to the same bytes and the same verdict.
void checkDecoder(BodyDecoder::Coding coding, QByteArrayView body, qsizetype piece)
{
    const Decoded inPieces = decoded(coding, body, piece);
    const Decoded atOnce = decoded(coding, body, std::max<qsizetype>(body.size(), 1));
    if (inPieces.out.size() >= 1024 * 1024 || atOnce.out.size() >= 1024 * 1024)
        return;
    require(inPieces.ok == atOnce.ok);
    if (inPieces.ok) {
        require(inPieces.complete == atOnce.complete);
        require(inPieces.out == atOnce.out);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype piece = qsizetype(data[0] % 64) + 1;
    const QByteArrayView rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    checkHeaders(rest);
    checkDecoder(BodyDecoder::Coding::Gzip, rest, piece);
    checkDecoder(BodyDecoder::Coding::Deflate, rest, piece);
    return 0;
}
