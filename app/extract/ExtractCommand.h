#pragma once

#include <QString>

namespace pellucor {

class PageExtractor;
struct LabelTexts;

// 提取: checks the address in the address box, fetches that page, cuts it and
// shows what it holds. While the page is fetched the window keeps handling
// events; the command's button stays disabled until it is done.
class ExtractCommand
{
public:
    // What the command needs of the window.
    class Window
    {
    public:
        virtual QString pageAddressText() const = 0; // the address box's text, as typed
        virtual void setStatus(const QString& text) = 0;
        virtual void setExtractEnabled(bool enabled) = 0;
        // The poster and the normal play icon come to the front and the player
        // lets its video go, before the page is fetched.
        virtual void showPosterForExtraction() = 0;
        virtual void showLabels(const LabelTexts& labels) = 0;
        virtual void showPoster(const QString& address) = 0;
        virtual void showAvatar(const QString& address) = 0;
        virtual void extractionEnded() = 0; // the play icon may start the new video
    protected:
        ~Window() = default;
    };

    ExtractCommand(PageExtractor& extractor, Window& window);

    // The address rule on the address box; a refusal is shown in the status line.
    bool CheckPageAddress();
    // The click on 提取 (or Enter).
    void run();

private:
    PageExtractor& m_extractor;
    Window& m_window;
};

} // namespace pellucor
