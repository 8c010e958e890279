#pragma once

#include "Globale module/Helpers/InstanceWindows.h"
#include "Globale module/Helpers/WebBrowser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <mutex>
#include <vector>

namespace lumora::test
{
/** One message box that would have been shown, with the way to answer it. */
struct RecordedBox
{
    InstanceWindows::InstanceId owner;
    juce::MessageBoxOptions options;
    std::function<void (int)> answer;
};

/** Stands in for the screen and the browser during a test, which has no display: message boxes
    and windows are recorded instead of shown, pages are recorded instead of opened. The windows
    are still kept by InstanceWindows, so they close with their instance as on a screen. */
class ScreenRecorder
{
public:
    ScreenRecorder()
    {
        previousWindowPresenter = InstanceWindows::setWindowPresenter ([this] (juce::ResizableWindow& window, bool takeKeyboardFocus)
                                                                       {
                                                                           windows.emplace_back (&window);
                                                                           focusRequests.push_back (takeKeyboardFocus); });
        previousBoxPresenter = InstanceWindows::setBoxPresenter ([this] (InstanceWindows::InstanceId owner, const juce::MessageBoxOptions& options, std::function<void (int)> answer)
                                                                 { boxes.push_back ({ owner, options, std::move (answer) }); });
        previousOpener = WebBrowser::setOpener ([this] (const juce::URL& page)
                                                {
                                                    const std::scoped_lock lock (pagesMutex);
                                                    pages.push_back (page.toString (true)); });
    }

    ~ScreenRecorder()
    {
        InstanceWindows::setWindowPresenter (std::move (previousWindowPresenter));
        InstanceWindows::setBoxPresenter (std::move (previousBoxPresenter));
        WebBrowser::setOpener (std::move (previousOpener));
    }

    std::vector<juce::String> openedPages() const
    {
        const std::scoped_lock lock (pagesMutex);
        return pages;
    }

    std::vector<RecordedBox> boxes;
    std::vector<juce::Component::SafePointer<juce::ResizableWindow>> windows;
    std::vector<bool> focusRequests;

private:
    InstanceWindows::WindowPresenter previousWindowPresenter;
    InstanceWindows::BoxPresenter previousBoxPresenter;
    WebBrowser::Opener previousOpener;
    mutable std::mutex pagesMutex;
    std::vector<juce::String> pages;
};
}
