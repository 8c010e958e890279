/*
 * Keeps a process-wide registry that gives each instance's record a number id and owns the windows
 * and message boxes opened for it. A window adopted for a living id is held until close, closeAll
 * or instanceEnded for its owner deletes it; id 0 always counts as living. Presenters installed
 * with setWindowPresenter and setBoxPresenter replace the on-screen showing; they are copied out
 * under the lock and called outside it. Every deletion happens outside the registry's lock, so a
 * window's destructor may call back in. A shutdown singleton closes whatever is still kept when
 * the framework goes.
 */
#include "InstanceWindows.h"

#include <map>
#include <mutex>
#include <vector>

namespace
{
using InstanceId = InstanceWindows::InstanceId;

// A window with owner 0 belongs to no instance, so instanceEnded never removes it; only close or
// closeAll do.
struct KeptWindow
{
    InstanceId owner;
    std::unique_ptr<juce::Component> window;
};

struct Registry
{
    ~Registry()
    {
        // Only reached when the framework never shut down; deleting components now would touch
        // a framework that is gone, so what is left is dropped instead.
        for (auto& kept : windows)
            [[maybe_unused]] auto* dropped = kept.window.release();
    }

    std::mutex mutex;
    // lastId only grows, so a window or callback holding an ended instance's id never matches a
    // new record, even one at the same address.
    std::map<const GlobalData*, InstanceId> living;
    InstanceId lastId = 0;
    std::vector<KeptWindow> windows;
    InstanceWindows::WindowPresenter windowPresenter;
    InstanceWindows::BoxPresenter boxPresenter;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

bool isLivingId (const Registry& r, InstanceId owner)
{
    // Id 0 stands for no instance and is always accepted.
    if (owner == 0)
        return true;

    for (const auto& [instance, id] : r.living)
        if (id == owner)
            return true;

    return false;
}

/** Deleted when the framework shuts down, which happens when the library's last instance goes:
    closes every window still kept, so none outlives the library. */
class ShutdownCloser : public juce::DeletedAtShutdown
{
public:
    ShutdownCloser() = default;

    ~ShutdownCloser() override
    {
        // Closes the kept windows of every instance, including those whose records still live.
        InstanceWindows::closeAll();
        clearSingletonInstance();
    }

    // Made again after a shutdown: a host may close every instance and later open a new one
    // without unloading the library.
    JUCE_DECLARE_SINGLETON (ShutdownCloser, false)
};

JUCE_IMPLEMENT_SINGLETON (ShutdownCloser)

void closeAtShutdown()
{
    // Made first, so that the framework deletes the modal manager after the closer: closing a
    // message box still needs it.
    juce::ModalComponentManager::getInstance();
    // Made only once until the framework deletes it at shutdown; later calls just return it.
    ShutdownCloser::getInstance();
}

// Looks at every top-level component on the desktop, not only this instance's windows.
bool anyWindowAlwaysOnTop()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* component = desktop.getComponent (i); component != nullptr && component->isAlwaysOnTop())
            return true;
    return false;
}
}

// The first call for a record registers it under the next id, and later calls return that id. With
// lastId 2, a new record gets 3 and lastId becomes 3; a second call finds the entry and adds
// nothing.
InstanceId InstanceWindows::idOf (const GlobalData* instance)
{
    if (instance == nullptr)
        return 0;

    auto& r = registry();
    const std::scoped_lock lock (r.mutex);
    const auto [entry, added] = r.living.try_emplace (instance, r.lastId + 1);
    if (added)
        ++r.lastId;
    return entry->second;
}

bool InstanceWindows::isAlive (InstanceId owner)
{
    auto& r = registry();
    const std::scoped_lock lock (r.mutex);
    return isLivingId (r, owner);
}

void InstanceWindows::instanceEnded (const GlobalData* instance)
{
    auto& r = registry();
    std::vector<KeptWindow> closing;
    {
        const std::scoped_lock lock (r.mutex);
        // A record that was never given an id has no windows here, so nothing is closed.
        const auto entry = r.living.find (instance);
        if (entry == r.living.end())
            return;

        const auto owner = entry->second;
        r.living.erase (entry);

        for (auto it = r.windows.begin(); it != r.windows.end();)
        {
            if (it->owner == owner)
            {
                closing.push_back (std::move (*it));
                it = r.windows.erase (it);
            }
            else
                ++it;
        }
    }

    // Deleted outside the lock, newest first, as the user would have closed them.
    while (! closing.empty())
        closing.pop_back();
}

juce::Component* InstanceWindows::adopt (InstanceId owner, std::unique_ptr<juce::Component> window)
{
    // Makes sure the shutdown closer exists before any window is kept, so kept windows are closed
    // when the framework shuts down.
    closeAtShutdown();

    auto& r = registry();
    {
        const std::scoped_lock lock (r.mutex);
        // A window offered for an ended id is not kept.
        if (isLivingId (r, owner))
        {
            auto* kept = window.get();
            r.windows.push_back ({ owner, std::move (window) });
            return kept;
        }
    }

    return nullptr; // the window is deleted here, outside the lock
}

juce::ResizableWindow* InstanceWindows::open (InstanceId owner, std::unique_ptr<juce::ResizableWindow> window, bool takeKeyboardFocus)
{
    // Taken before the move so that the window can be shown. It is used only after adopt accepts
    // the window, because a refused window is already deleted.
    auto* opened = window.get();
    if (adopt (owner, std::move (window)) == nullptr)
        return nullptr;

    WindowPresenter presenter;
    {
        auto& r = registry();
        const std::scoped_lock lock (r.mutex);
        // Copied under the lock and called outside it, so a presenter may open or close windows
        // here without locking the non-recursive mutex twice.
        presenter = r.windowPresenter;
    }

    if (presenter)
        presenter (*opened, takeKeyboardFocus);
    else
        showOnScreen (*opened, takeKeyboardFocus);

    return opened;
}

void InstanceWindows::showOnScreen (juce::ResizableWindow& window, bool takeKeyboardFocus)
{
    window.centreWithSize (window.getWidth(), window.getHeight());
    window.setResizable (false, false);
    window.setUsingNativeTitleBar (true);
    window.addToDesktop();
    window.setVisible (true);

    if (takeKeyboardFocus)
        window.toFront (true);

    window.setAlwaysOnTop (true);
}

void InstanceWindows::showMessageBox (InstanceId owner, const juce::MessageBoxOptions& options, std::function<void (int)> onAnswer)
{
    BoxPresenter presenter;
    {
        auto& r = registry();
        const std::scoped_lock lock (r.mutex);
        // A box for an ended instance is never shown, and its answer is never given.
        if (! isLivingId (r, owner))
            return;
        presenter = r.boxPresenter;
    }

    if (presenter)
        presenter (owner, options, std::move (onAnswer));
    else
        showAlertWindow (owner, options, std::move (onAnswer));
}

void InstanceWindows::showAlertWindow (InstanceId owner, const juce::MessageBoxOptions& options, std::function<void (int)> onAnswer)
{
    // The framework's own asynchronous box, made the way it makes one, but kept here so that it
    // closes with its instance.
    std::unique_ptr<juce::AlertWindow> box (juce::LookAndFeel::getDefaultLookAndFeel()
                                                .createAlertWindow (options.getTitle(),
                                                                    options.getMessage(),
                                                                    options.getButtonText (0),
                                                                    options.getButtonText (1),
                                                                    options.getButtonText (2),
                                                                    options.getIconType(),
                                                                    options.getNumButtons(),
                                                                    nullptr));
    // On top only when some desktop window already is, so that the box is not hidden behind it.
    box->setAlwaysOnTop (anyWindowAlwaysOnTop());

    auto* shown = box.get();
    // When the owner has ended, the box is deleted unshown and onAnswer is never called.
    if (adopt (owner, std::move (box)) == nullptr)
        return;

    // The answer arrives after the box left its modal state; a box deleted meanwhile with its
    // instance answers nothing.
    const juce::Component::SafePointer<juce::Component> safeBox (shown);
    // The final false keeps the modal manager from deleting the box on dismissal; the registry
    // deletes it instead.
    shown->enterModalState (true, juce::ModalCallbackFunction::create ([safeBox, onAnswer = std::move (onAnswer)] (int result)
                                                                       {
                                                                         auto* answered = safeBox.getComponent();
                                                                         if (answered == nullptr)
                                                                             return;
                                                                         // Closed before the answer is given, so onAnswer
                                                                         // already sees the box gone from count and may open
                                                                         // another.
                                                                         close (answered);
                                                                         if (onAnswer)
                                                                             onAnswer (result); }),
                            false);
}

void InstanceWindows::close (juce::Component* window)
{
    auto& r = registry();
    // Held past the lock, so the window is deleted when the function returns, outside the lock. A
    // pointer that is not kept here is left alone.
    std::unique_ptr<juce::Component> closing;
    {
        const std::scoped_lock lock (r.mutex);
        for (auto it = r.windows.begin(); it != r.windows.end(); ++it)
        {
            if (it->window.get() == window)
            {
                closing = std::move (it->window);
                r.windows.erase (it);
                break;
            }
        }
    }
}

void InstanceWindows::closeAll()
{
    auto& r = registry();
    std::vector<KeptWindow> closing;
    {
        const std::scoped_lock lock (r.mutex);
        // Takes every owner's windows at once, including those of id 0, and deletes them newest
        // first outside the lock.
        closing.swap (r.windows);
    }

    while (! closing.empty())
        closing.pop_back();
}

// The owner need not be living; an ended id's windows are already gone, so it counts 0.
int InstanceWindows::count (InstanceId owner)
{
    auto& r = registry();
    const std::scoped_lock lock (r.mutex);
    int n = 0;
    for (const auto& kept : r.windows)
        if (kept.owner == owner)
            ++n;
    return n;
}

// Returns the previous presenter so that a caller can put it back; an empty presenter restores the
// on-screen default.
InstanceWindows::WindowPresenter InstanceWindows::setWindowPresenter (WindowPresenter presenter)
{
    auto& r = registry();
    const std::scoped_lock lock (r.mutex);
    std::swap (r.windowPresenter, presenter);
    return presenter;
}

InstanceWindows::BoxPresenter InstanceWindows::setBoxPresenter (BoxPresenter presenter)
{
    auto& r = registry();
    const std::scoped_lock lock (r.mutex);
    std::swap (r.boxPresenter, presenter);
    return presenter;
}
