#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>

namespace pellucor {

// Undoes the compression a server applied to a body ("Content-Encoding: gzip"
// or "deflate"), piece by piece as it arrives, and knows whether the
// compressed stream came to its end: a stream that merely stops is a body cut
// short, however many bytes the server said it would send. A gzip body may be
// several members one after another (RFC 1952 2.2, what concatenated gzip
// files and some servers' flushes make): each is decoded, as gunzip does, and
// the body is whole only when the last one ended.
class BodyDecoder
{
public:
    enum class Coding { Gzip, Deflate };

    explicit BodyDecoder(Coding coding);
    ~BodyDecoder();
    BodyDecoder(const BodyDecoder&) = delete;
    BodyDecoder& operator=(const BodyDecoder&) = delete;

    // Inflates `input` and hands each piece of what it gives to `take`; false
    // when the stream is broken (error() says how) or `take` said false.
    // What follows the end of the stream is ignored: after a deflate stream,
    // anything; after a gzip member, whatever does not begin as another
    // member does (gunzip's "trailing garbage", padding).
    bool decode(QByteArrayView input, const std::function<bool(QByteArrayView)>& take);
    bool isComplete() const { return m_complete; }
    QString error() const { return m_error; }

private:
    using Take = std::function<bool(QByteArrayView)>;
    bool decodeAll(QByteArrayView input, const Take& take);
    // Inflates from `input` up to the end of the stream or member, leaving in
    // `input` what follows that end.
    bool inflateSome(QByteArrayView& input, const Take& take);
    // After a gzip member: whether another member begins in `input`, whose
    // first bytes it takes; false while that is not yet known.
    bool nextMemberBegins(QByteArrayView& input);

    struct Stream;
    std::unique_ptr<Stream> m_stream;
    bool m_gzip = false;
    bool m_complete = false;
    bool m_ignoringRest = false;
    QByteArray m_afterMember; // the first bytes after a gzip member's end
    // "deflate" comes in zlib's wrapper or, from some servers, bare; its
    // first two bytes tell which, and wait here until both have come.
    bool m_wrapperKnown = false;
    QByteArray m_firstBytes;
    QString m_error;
};

} // namespace pellucor
