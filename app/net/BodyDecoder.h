#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>

namespace pellucor {

// Undoes the compression a server applied to a body ("Content-Encoding: gzip"
// or "deflate"), piece by piece as it arrives, and knows whether the
// compressed stream came to its end: a stream that merely stops is a body cut
// short, however many bytes the server said it would send.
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
    // What follows the end of the stream is ignored.
    bool decode(QByteArrayView input, const std::function<bool(QByteArrayView)>& take);
    bool isComplete() const { return m_complete; }
    QString error() const { return m_error; }

private:
    bool inflateSome(QByteArrayView input, const std::function<bool(QByteArrayView)>& take);

    struct Stream;
    std::unique_ptr<Stream> m_stream;
    bool m_complete = false;
    // "deflate" comes in zlib's wrapper or, from some servers, bare; its
    // first two bytes tell which, and wait here until both have come.
    bool m_wrapperKnown = false;
    QByteArray m_firstBytes;
    QString m_error;
};

} // namespace pellucor
