#pragma once

// The modules keep their established file names, and this file's is MainComponent (the preset
// browser's main component); its class keeps its established name too, PresetMain (the preset
// page). Both names stay, so file and class differ here; the page's other classes have pairs
// named after them.

#include "PresetDesktop.h"
#include "PresetList.h"
#include "TableDemoComponent.h"

#include "Globale module/Helpers/SharedClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <stop_token>
#include <vector>

class GlobalData;
class ProductDesign;

/** The preset page's two pictures, decoded. While held they also stay in the framework's image
    cache, where the columns find the icon. */
struct PresetPictures
{
    juce::Image background;
    juce::Image folderIcon; // at the size the cells draw it
};

/** The editor's preset page (page 30): the preset folder tree in side-by-side columns, a name field
    and "Save". Loading and saving are the processor's work; the page hands it the path through
    GlobalData. The page's 40 ms tick serves the requests that its columns and cells record in the
    PresetList: it lists folders and replaces columns, so that no column or cell is destroyed from
    inside one of its own callbacks.

    The page, its columns and their cells each have a 40 ms tick, and one beat of the window's clock
    drives them all, only while the page is visible: a hidden page, a hidden column and a cell
    scrolled away wake nobody.

    Three columns fit beside the name field. A deeper tree scrolls: the deepest open level is shown
    in the rightmost place with the two levels above it, and a press in the leftmost column brings
    the levels above back. */
class PresetMain : public juce::Component, private juce::Button::Listener
{
public:
    static constexpr int visibleColumns = 3;

    PresetMain (const ProductDesign* productDesign, GlobalData* globalData);
    ~PresetMain() override;

    /** The window's size setting; every length of the page is scaled by 1 + size. The editor calls
        it before it sets the page's bounds. */
    void SetSizeFactor (float size);

    /** Decodes the page's pictures; safe on any thread. Nothing more is decoded once stop is
        requested: the pictures then come back null. */
    static PresetPictures decodePictures (std::stop_token stop = {});

    /** Takes pictures decoded elsewhere (the window decodes them on its workers when the page
        shows). Until it has them the page draws all but its background, and its cells no folder
        icon; it lets them go when hidden. */
    void SetPictures (const PresetPictures& decoded);
    bool hasPictures() const noexcept { return pictures.background.isValid(); }

    /** Lists a folder into the PresetList and into the lists of level index + 1. */
    void findPresetObjects (const juce::String& folder, int index);

    std::unique_ptr<TableDemoComponent> CreateColumn (const juce::String& folder,
                                                      const juce::StringArray& names,
                                                      const juce::StringArray& paths,
                                                      const juce::String& title,
                                                      const juce::StringArray& folderFlags,
                                                      int level,
                                                      float size,
                                                      PresetList* list);

    /** The page's own 40 ms work: the requests of its columns and cells. */
    void tick();

    /** One beat of the page: in each column shown, from the first, the cells on screen and then the
        column; last the page itself. */
    void tickShown();

    /** Whether the page's beat runs (it runs while the page is visible). */
    bool isTicking() const noexcept { return beat != nullptr; }

    void paint (juce::Graphics&) override;
    void resized() override;

    /** "Save": asks the processor to save under the typed name in the current folder. */
    void buttonClicked (juce::Button*) override;

    /** v at the size setting: v * size + v in single precision, truncated toward zero. */
    static int scaled (float v, float size) noexcept { return static_cast<int> (v * size + v); }

    /** Where the column in place slot (0 to 2) lies, for an editor height at size setting 0. */
    static juce::Rectangle<int> columnBounds (int slot, float size, int editorHeight);
    static juce::Rectangle<int> nameFieldBounds (float size, int editorHeight);
    static juce::Rectangle<int> saveButtonBounds (float size, int editorHeight);

    /** The folder that holds every preset: Documents/<maker>/Presets/<product>. */
    juce::File getPresetRoot() const { return presetRoot; }

    PresetList& getPresetList() noexcept { return *presetList; }
    TableDemoComponent* getColumn (int level) const;
    juce::TextEditor& getNameField() noexcept { return *nameField; }
    juce::TextButton& getSaveButton() noexcept { return *saveButton; }

    /** Puts another desktop (menus, questions, messages, file manager) in place of the system's. */
    void setDesktop (std::unique_ptr<PresetDesktop> newDesktop);

private:
    void visibilityChanged() override;

    void usePictures (const PresetPictures& decoded);
    void ensureLevel (int level);
    void loadPreset (const juce::String& path);
    TableDemoComponent& showListing (const juce::String& folder, int index);
    void openFolder (const juce::String& folder, int index);
    bool isOnTheWayDown (const juce::File& folder, int index) const;
    void showNewFolder();
    void layoutColumns();

    std::unique_ptr<PresetList> presetList;
    std::unique_ptr<PresetDesktop> desktop; // outlives the columns and cells that use it
    GlobalData* globalData;
    const ProductDesign* productDesign;
    float sizeFactor = 0.0f;
    PresetPictures pictures;
    std::unique_ptr<juce::DrawableImage> background;
    std::unique_ptr<juce::TextEditor> nameField;
    std::unique_ptr<juce::TextButton> saveButton;
    std::vector<std::unique_ptr<TableDemoComponent>> columns;
    std::vector<juce::StringArray> levelNames;
    std::vector<juce::StringArray> levelPaths;
    std::vector<juce::StringArray> levelFolderFlags;
    std::vector<juce::String> levelTitles;
    juce::File presetRoot;
    std::unique_ptr<SharedClock::Beat> beat; // while the page is visible

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetMain)
};
