#pragma once

#include "FakeUnit.h"
#include "MessagePump.h"

#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/PluginCommunication/MessageTable.h"
#include "Source/PluginProcessor.h"
#include "Source/editor/EditorPictures.h"
#include "Source/editor/ZentavoEditor.h"

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>

/** Pages in test messages by their codes. */
inline void PrintTo (GuiPage page, std::ostream* os)
{
    *os << static_cast<int> (page);
}

namespace lumora::test
{
/** The code of the page a window shows, 0 before it shows one. */
inline int pageCode (std::optional<GuiPage> page)
{
    return page.has_value() ? static_cast<int> (*page) : 0;
}

// Decoding the film strips takes seconds in a sanitizer build on a busy machine.
constexpr std::chrono::seconds picturesDecoded { 90 };

/** Closes a window as hosts do: the processor hears of it first. */
inline void closeWindow (LumoraRCProcessor& processor, std::unique_ptr<ZentavoEditor>& editor)
{
    if (editor != nullptr)
        processor.editorBeingDeleted (editor.get());
    editor.reset();
}

/** Runs the message loop until the instance's own first search is over: a master starts it on its
    first tick, a slave whose master has gone takes the role over on a tick and then searches, a
    slave with a master searches nothing itself. */
inline bool waitForOwnFirstSearch (LumoraRCProcessor& processor, std::chrono::milliseconds timeout = std::chrono::seconds (30))
{
    auto& data = *processor.getGlobalData();
    return pumpMessagesUntil ([&]
                              {
                                  const bool searchesItself = data.isMaster || ! MessageTable::shared().hasLiveMaster();
                                  return (! searchesItself || processor.isDeviceSearchStarted()) && data.searchBusy == 0; },
                              timeout);
}

/** An instance with its window open, its pictures loaded and its own first search over, as a host
    would show it once the instance has settled: nothing the test arranges meets a search that
    ends later. */
struct OpenWindow
{
    /** With a unit, the processor talks to it instead of the network. */
    explicit OpenWindow (const FakeUnitControl* unit = nullptr)
    {
        // The pictures stay decoded for the whole test, as they do while a host keeps any instance.
        static juce::SharedResourcePointer<EditorPictures> keptPictures;

        if (unit != nullptr)
            processor.setUnitLink (unit->makeLink());

        editor.reset (dynamic_cast<ZentavoEditor*> (processor.createEditorIfNeeded()));
        if (editor != nullptr)
            loaded = pumpMessagesUntil ([this]
                                        { return ! editor->areImagesLoading(); },
                                        picturesDecoded)
                     && waitForOwnFirstSearch();
    }

    ~OpenWindow() { close(); }

    void close() { closeWindow (processor, editor); }

    GlobalData& data() { return *processor.getGlobalData(); }

    bool waitForOwnFirstSearch (std::chrono::milliseconds timeout = std::chrono::seconds (30))
    {
        return test::waitForOwnFirstSearch (processor, timeout);
    }

    /** Puts the window on a page with nothing else pending, as after the search ended. */
    void showPage (GuiPage page)
    {
        data().deviceFinderRunning = false;
        data().deviceConnected = page == GuiPage::main;
        editor->goToPage (page);
    }

    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds()); }

    LumoraRCProcessor processor;
    std::unique_ptr<ZentavoEditor> editor;
    bool loaded = false;
};
}
