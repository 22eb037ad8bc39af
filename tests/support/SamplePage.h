#pragma once

// The one well-formed video page of the site the tests use: every marker the
// extractor cuts at, around the fields given. A test about a malformed page
// writes its page by hand.

#include <QByteArray>
#include <QString>

struct SamplePage
{
    QString author = QStringLiteral("山城小李");
    QString description = QStringLiteral("火锅真好吃");
    QString date = QStringLiteral("2013-06-01");
    QString avatar;
    QString poster;
    QString video;

    QString text() const
    {
        return QStringLiteral("<html><body>\r\n<div id=\"qqzone_web\">\r\n<span>%1: %2 </span>\r\n<img src=\"%3\">\r\n"
                              "</div>\r\n<p style=\"white-space:nowrap;\"> %4 </p>\r\n"
                              "<video poster=\"%5\" src=\"%6\"></video>\r\n</body></html>\r\n")
            .arg(author, description, avatar, date, poster, video);
    }
    QByteArray bytes() const { return text().toUtf8(); }
};
