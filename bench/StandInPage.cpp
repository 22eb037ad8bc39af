#include "bench/StandInPage.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace pellucor::bench {

namespace {

const QString Base = u"http://www.kuaishou.com"_s;

// The i-th unit of filler: a script block, a recommended work or a comment, in
// turn, so the page mixes long ASCII runs with Chinese text as a real one does.
QString fillerUnit(int i)
{
    // Cycles by i mod 3, so units 0 and 3 are scripts, 1 and 4 works, 2 and 5 comments; i also
    // numbers each unit.
    switch (i % 3) {
    case 0:
        return u"<script type=\"text/javascript\">window.__stat && window.__stat.push({\"k\":\"view\",\"id\":%1,"
               "\"t\":\"feed\",\"w\":375,\"h\":667});</script>\r\n"_s.arg(i);
    case 1:
        // The like count is i * 7 mod 1000, so unit 4 shows 28.
        return u"<li class=\"feed-item\"><a class=\"cover\" href=\"%1/i/photo/%2\"><img class=\"thumb\" "
               "data-src=\"%1/img/cover/%2.jpg\" alt=\"推荐作品\"></a><p class=\"caption\">用户%2 的作品 · 赞 %3</p>"
               "</li>\r\n"_s.arg(Base)
                   .arg(i)
                   .arg(i * 7 % 1000);
    default:
        return u"<div class=\"comment\"><span class=\"name\">网友%1</span><span class=\"text\">太好看了，"
               "已经转发给朋友们了，期待下一个作品！</span><em class=\"time\">%2小时前</em></div>\r\n"_s.arg(i)
                   .arg(i % 24);
    }
}

// Appends filler to `page` until it holds `bytes` bytes of UTF-8.
void padTo(QString& page, qsizetype& pageBytes, qsizetype bytes, int& unit)
{
    // Stops at the first unit that reaches the goal, so a section can overshoot its mark by up to
    // one unit; Chinese characters count three bytes each.
    while (pageBytes < bytes) {
        const QString filler = fillerUnit(unit++);
        pageBytes += filler.toUtf8().size();
        page += filler;
    }
}

void add(QString& page, qsizetype& pageBytes, const QString& text)
{
    pageBytes += text.toUtf8().size();
    page += text;
}

} // namespace

QString standInPage(qsizetype targetBytes)
{
    QString page;
    page.reserve(targetBytes);
    qsizetype bytes = 0;
    // Carried across every padTo call, so the filler kinds keep rotating over the whole page.
    int unit = 0;

    add(page,
        bytes,
        u"<!DOCTYPE html>\r\n<html lang=\"zh-CN\">\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"
        "<title>老王的作品</title>\r\n<link rel=\"stylesheet\" href=\"%1/static/share.css\">\r\n"
        "<script type=\"text/javascript\" src=\"%1/static/share.js\"></script>\r\n</head>\r\n"
        "<body>\r\n<div class=\"page\">\r\n<ul class=\"feed\">\r\n"_s.arg(Base));
    padTo(page, bytes, targetBytes / 3, unit);

    add(page,
        bytes,
        u"</ul>\r\n<div class=\"work\">\r\n<div class=\"user\">\r\n<div id=\"qqzone_web\">\r\n"
        "<span>老王: 今天带大家去看看重庆洪崖洞的夜景，灯光真的太美了 </span>\r\n"
        "<img src=\"%1/img/avatar/3.jpg\">\r\n</div>\r\n"
        "<p style=\"white-space:nowrap;\"> 2013-08-20 </p>\r\n</div>\r\n<div class=\"comments\">\r\n"_s.arg(Base));
    // For 1 MiB, the comments run from 349,525 to 943,718 bytes.
    padTo(page, bytes, targetBytes * 9 / 10, unit);

    add(page,
        bytes,
        u"</div>\r\n<div class=\"player\">\r\n<video poster=\"%1/img/poster/3.jpg\" "
        "src=\"%1/video/3.mp4\" controls=\"controls\" preload=\"none\"></video>\r\n</div>\r\n"
        "<div class=\"more\">\r\n"_s.arg(Base));
    // The footer is 42 bytes, so without overshoot the page ends 22 bytes short of targetBytes.
    padTo(page, bytes, targetBytes - 64, unit);

    add(page, bytes, u"</div>\r\n</div>\r\n</div>\r\n</body>\r\n</html>\r\n"_s);
    return page;
}

} // namespace pellucor::bench
