#pragma once

#include <QString>
#include <QStringView>

#include <span>

namespace pellucor {

// One sample video page: what its author block, date and video tag carry.
struct SampleVideo
{
    int id = 0;
    QString author;
    QString description; // empty: the author block ends right after the colon
    QString date;
    bool hasPoster = true; // false: the video tag carries no poster attribute
    bool pngAvatar = false;

    QString avatarPath() const;
    QString posterPath() const;
    QString videoPath() const;
};

// The sample video pages, ids 1 to 6.
std::span<const SampleVideo> sampleVideos();
const SampleVideo* findSampleVideo(int id);

// The id of the ordinary page that is not a video page.
inline constexpr int PlainPageId = 7;

QString photoPagePath(int id);

// Full documents with CR LF line ends, as the site sends them. Every address in
// them is absolute, starting with `baseUrl` ("http://127.0.0.1:8790").
QString videoPageHtml(const SampleVideo& video, const QString& baseUrl, QStringView charset);
QString plainPageHtml(const QString& baseUrl);
QString forumPageHtml(const QString& baseUrl);
QString errorPageHtml(int status);

QString statusReason(int status);

} // namespace pellucor
