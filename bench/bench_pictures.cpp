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
//   bench_pictures scaled JPEG N        N rounds of: JPEG's bytes decoded as
//                                       LoadPicture decodes a poster, and by
//                                       libjpeg-turbo itself at the scale Qt
//                                       picks; prints both medians and their ratio

#include "config/Settings.h"
#include "extract/PageAddress.h"
#include "extract/PageExtractor.h"
#include "net/Transport.h"
#include "pictures/Pictures.h"
#include "pictures/ReadPicture.h"

#include <QBuffer>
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
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

using namespace Qt::Literals::StringLiterals;
using namespace pellucor;

namespace {

// The poster label's size in the window.
const QSize PosterShown(377, 397);

int usage()
{
    std::fputs("usage: bench_pictures extract ADDRESS | draw W H FILE | load FILE [WxH] | compare BIG SMALL N"
               " | scaled JPEG N\n",
               stderr);
    return 64;
}

int extract(const QString& address)
{
    Transport transport;
    PageExtractor extractor(transport, Settings::builtIn().photoPagePrefix());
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

// The poster's decode from its bytes, as LoadPicture runs it once they came.
QImage decodeBytesAsPoster(QByteArray& bytes, QSize shown)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return readPicture(reader, shown);
}

struct JpegError
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg-turbo on its own: the bytes decoded at 1/denominator of their size
// into 32-bit pixels, the form Qt decodes into.
QImage decodeWithLibjpeg(const QByteArray& bytes, int denominator)
{
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit
        = [](j_common_ptr common) { std::longjmp(reinterpret_cast<JpegError*>(common->err)->jump, 1); };
    QImage image;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(
        &info, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned int>(denominator);
    info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    image = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB32);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return image;
}

int scaled(const QString& file, int rounds)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return usage();
    QByteArray bytes = in.readAll();
    const QImage whole = QImage::fromData(bytes); // loads the plugin, and gives the size
    if (whole.isNull()) {
        std::fprintf(stderr, "cannot decode %s\n", qPrintable(file));
        return 1;
    }
    // The largest reduction libjpeg offers that keeps the shown size.
    int denominator = 8;
    while (
        denominator > 1
        && (whole.width() / denominator < PosterShown.width() || whole.height() / denominator < PosterShown.height()))
        denominator /= 2;
    std::vector<double> oursMs;
    std::vector<double> turboMs;
    for (int i = 0; i < rounds; ++i) {
        oursMs.push_back(millisecondsOf([&] { return decodeBytesAsPoster(bytes, PosterShown); }));
        turboMs.push_back(millisecondsOf([&] { return decodeWithLibjpeg(bytes, denominator); }));
        if (oursMs.back() < 0 || turboMs.back() < 0) {
            std::fputs("a picture did not decode\n", stderr);
            return 1;
        }
    }
    const double o = median(oursMs);
    const double t = median(turboMs);
    std::printf("ours_ms=%.2f turbo_ms=%.2f ratio=%.2f scale=1/%d\n", o, t, o / t, denominator);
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
    if (mode == u"scaled"_s && args.size() == 3 && args[2].toInt() > 0)
        return scaled(args[1], args[2].toInt());
    return usage();
}
