// bench_pictures: the window's picture work without the window, for timing as
// whole processes and in-process.
//
//   bench_pictures extract ADDRESS      the 提取 button's network and picture
//                                       work: address rule, page, cut, poster
//                                       loaded at the shown size, avatar
//                                       downloaded to a file and decoded
//   bench_pictures draw W H FILE        writes a photo-like W x H JPEG
//   bench_pictures load FILE [WxH]      one load at the shown size WxH, or one
//                                       whole decode; for peak-RSS measurements
//   bench_pictures compare BIG SMALL N  N rounds of: BIG loaded as the poster
//                                       (377x397), SMALL decoded whole; prints
//                                       both medians and their ratio

#include "extract/PageAddress.h"
#include "extract/PageExtractor.h"
#include "net/Pictures.h"
#include "net/Transport.h"

#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace pellucor;

namespace {

// The poster label's size in the window.
const QSize PosterShown(377, 397);

int usage()
{
    std::fputs("usage: bench_pictures extract ADDRESS | draw W H FILE | load FILE [WxH] | compare BIG SMALL N\n",
               stderr);
    return 64;
}

int extract(const QString& address)
{
    Transport transport;
    PageExtractor extractor(transport, photoPagePrefix(builtInSiteHost()));
    const ExtractionOutcome outcome = extractor.extract(address);
    if (outcome.ending == ExtractionOutcome::Ending::Refused) {
        std::fprintf(stderr, "refused: %s\n", qPrintable(outcome.status));
        return 2;
    }
    if (!outcome.pageCame()) {
        std::fprintf(stderr, "fetch failed: %s\n", qPrintable(outcome.error));
        return 1;
    }

    // The avatar goes through a file, as the window's does; the window checks it
    // with its control's decoder, which decodes it whole.
    QTemporaryDir folder;
    const auto decodeAvatar = [](const QByteArray& bytes) -> Result<QImage> { return QImage::fromData(bytes); };
    const Pictures pictures(transport, folder.path(), folder.path(), decodeAvatar, {});
    const QImage poster = pictures.LoadPicture(outcome.fields.poster, PosterShown);
    const QString avatarFile = pictures.DownloadAvatar(outcome.fields.avatar);
    QImageReader avatarReader(avatarFile);
    avatarReader.setDecideFormatFromContent(true);
    const QImage avatar = QFile::exists(avatarFile) ? avatarReader.read() : QImage();

    std::printf("author=%s poster=%dx%d avatar=%dx%d\n",
                qPrintable(outcome.fields.author),
                poster.width(),
                poster.height(),
                avatar.width(),
                avatar.height());
    return poster.isNull() || avatar.isNull() ? 1 : 0;
}

// Smooth colour fields with grain: JPEG finds about as much in it as in a photo,
// where a flat test card would compress to nearly nothing and decode too fast.
int draw(int width, int height, const QString& file)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, width, height);
    sky.setColorAt(0, QColor(40, 90, 160));
    sky.setColorAt(0.5, QColor(230, 180, 120));
    sky.setColorAt(1, QColor(30, 60, 40));
    painter.fillRect(image.rect(), sky);
    QRandomGenerator random(width * 31 + height);
    for (int i = 0; i < 60; ++i) {
        painter.setBrush(QColor::fromHsv(random.bounded(360), 120 + random.bounded(100), 80 + random.bounded(160)));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(random.bounded(width), random.bounded(height)),
                            random.bounded(width / 4) + 10,
                            random.bounded(height / 4) + 10);
    }
    painter.end();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int grain = static_cast<int>(random.bounded(25u)) - 12;
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + grain, 0, 255),
                           std::clamp(qGreen(p) + grain, 0, 255),
                           std::clamp(qBlue(p) + grain, 0, 255));
        }
    }
    QImageWriter writer(file, "jpeg");
    writer.setQuality(85);
    if (!writer.write(image)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(file), qPrintable(writer.errorString()));
        return 1;
    }
    return 0;
}

QImage decodeWhole(const QString& file)
{
    QImageReader reader(file);
    return reader.read();
}

// The poster's decode, as LoadPicture does it once the bytes are in.
QImage decodeAsPoster(const QString& file, QSize shown)
{
    QImageReader reader(file);
    return readPicture(reader, shown);
}

double millisecondsOf(const auto& work)
{
    QElapsedTimer timer;
    timer.start();
    const QImage image = work();
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    return image.isNull() ? -1.0 : ms;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int load(const QString& file, const QString& shownText)
{
    QSize shown;
    if (!shownText.isEmpty()) {
        const QStringList parts = shownText.split(u'x');
        if (parts.size() != 2)
            return usage();
        shown = QSize(parts[0].toInt(), parts[1].toInt());
    }
    const double ms = millisecondsOf([&] { return shown.isValid() ? decodeAsPoster(file, shown) : decodeWhole(file); });
    if (ms < 0) {
        std::fprintf(stderr, "cannot load %s\n", qPrintable(file));
        return 1;
    }
    std::printf("%.2f ms\n", ms);
    return 0;
}

int compare(const QString& big, const QString& small, int rounds)
{
    std::vector<double> bigMs;
    std::vector<double> smallMs;
    // Alternating keeps a burst of load from the machine's other users on both.
    for (int i = 0; i < rounds; ++i) {
        bigMs.push_back(millisecondsOf([&] { return decodeAsPoster(big, PosterShown); }));
        smallMs.push_back(millisecondsOf([&] { return decodeWhole(small); }));
        if (bigMs.back() < 0 || smallMs.back() < 0) {
            std::fputs("a picture did not load\n", stderr);
            return 1;
        }
    }
    const double b = median(bigMs);
    const double s = median(smallMs);
    std::printf("poster_ms=%.2f decode_ms=%.2f ratio=%.2f\n", b, s, b / s);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString& mode = args[0];
    if (mode == u"extract"_s && args.size() == 2)
        return extract(args[1]);
    if (mode == u"draw"_s && args.size() == 4)
        return draw(args[1].toInt(), args[2].toInt(), args[3]);
    if (mode == u"load"_s && (args.size() == 2 || args.size() == 3))
        return load(args[1], args.value(2));
    if (mode == u"compare"_s && args.size() == 4 && args[3].toInt() > 0)
        return compare(args[1], args[2], args[3].toInt());
    return usage();
}
