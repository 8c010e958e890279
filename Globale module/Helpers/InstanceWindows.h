#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

class GlobalData;

/** Keeps the top-level windows and message boxes that belong to themselves (preferences, about
    box, the update and address boxes), each under the plug-in instance it was opened for.
    An instance's windows close when its GlobalData goes, so none of them uses the instance after
    that; whatever is left closes when the framework shuts down, which the last instance of the
    library brings about, so no window outlives the loaded library.
    Used on the message thread, or by a thread that holds the message thread's lock. */
class InstanceWindows
{
public:
    /** Names an instance without pointing at it. Ids are never reused, so a late callback that
        carries the id of an instance that has gone finds nothing. 0 names no instance. */
    using InstanceId = std::uint64_t;

    /** The id of a living instance; the first call for an instance gives it one. */
    static InstanceId idOf (const GlobalData* instance);

    /** Closes every window of the instance and forgets it. GlobalData's destructor calls this. */
    static void instanceEnded (const GlobalData* instance);

    static bool isAlive (InstanceId owner);

    /** Takes a window over and puts it on the screen: centred at its size, not resizable, with
        the native title bar, on top of other windows. Nothing is shown, and the window is
        deleted, when the owner has gone. */
    static juce::ResizableWindow* open (InstanceId owner, std::unique_ptr<juce::ResizableWindow> window, bool takeKeyboardFocus);

    /** Shows a message box without waiting for it. onAnswer gets the chosen button's result as
        the framework numbers them (the one button of a single-button box 0; of two, the first 1
        and the second 0). It is not called for a box that closes because its owner went. */
    static void showMessageBox (InstanceId owner, const juce::MessageBoxOptions& options, std::function<void (int)> onAnswer);

    /** A window ends itself; it is deleted at once. Does nothing for a window not kept here. */
    static void close (juce::Component* window);

    /** Closes every window of every instance. */
    static void closeAll();

    static int count (InstanceId owner);

    // Seams for tests, which have no screen: each setter answers the one it replaces ------------
    using WindowPresenter = std::function<void (juce::ResizableWindow& window, bool takeKeyboardFocus)>;
    using BoxPresenter = std::function<void (InstanceId owner, const juce::MessageBoxOptions& options, std::function<void (int)> onAnswer)>;

    static WindowPresenter setWindowPresenter (WindowPresenter presenter);
    static BoxPresenter setBoxPresenter (BoxPresenter presenter);

private:
    static juce::Component* adopt (InstanceId owner, std::unique_ptr<juce::Component> window);
    static void showOnScreen (juce::ResizableWindow& window, bool takeKeyboardFocus);
    static void showAlertWindow (InstanceId owner, const juce::MessageBoxOptions& options, std::function<void (int)> onAnswer);
};
