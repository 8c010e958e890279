/*
 * Builds and runs an editor window for one unit: a front panel with knobs, switches, a meter
 * needle and address fields, plus a preset page, a connecting animation, an address-entry page and
 * a firmware notice. Picture decoding, unit information, firmware checks and device searches run
 * as jobs on the shared workers and hand their results back to the message thread through safe
 * pointers, so closing the window never waits on them. A periodic beat drives tick, which polls
 * request flags in the shared global data, turns the needle and follows host automation. goToPage
 * only records a page and marks it pending; the next paint applies that page's visibility plan.
 * Device-choice dialogs store an answer that tick or the destructor adopts later.
 */
#include "ZentavoEditor.h"

#include "PageVisibility.h"
#include "PluginProcessor.h"
#include "PreferenceLimits.h"

#include "Globale module/Broadcast/Broadcast.h"
#include "Globale module/CallHome/CallHome.h"
#include "Globale module/DeviceFinder/DeviceFinder.h"
#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/GlobalData/ProductDesign.h"
#include "Globale module/GlobalData/Workers.h"
#include "Globale module/Load&Safe/LoadFiles.h"
#include "Globale module/Load&Safe/WriteLog.h"
#include "Globale module/TCPIP/TCP & IP.h"
#include "Globale module/TCPIP/UnitReplies.h"
#include "Globale module/UpdateDevice/UpdateOrRepair.h"

#include "platform/Sockets.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr juce::uint32 black = 0xff000000;
constexpr juce::uint32 white = 0xffffffff;
constexpr juce::uint32 transparent = 0x00000000;
constexpr juce::uint32 mainPageMark = 0xff323e44;

// Id handed to the Knob that serves as the loading animation; it is not one of the processor's
// knobs.
constexpr int loadingKnobId = 50;

// Advance of the loading animation per call to animationStep on a 0 to 1 range, so one turn takes
// about 250 calls before the value wraps back to 0.
constexpr float loadingStep = 0.004f;

void setUpFixedLabel (juce::Label& label, const juce::Font& font, juce::Justification justification)
{
    // Labels set up here are not editable, so the TextEditor colours below only matter if an
    // editor is ever opened on them.
    label.setFont (font);
    label.setJustificationType (justification);
    label.setEditable (false, false, false);
    label.setColour (juce::TextEditor::textColourId, juce::Colour (black));
    label.setColour (juce::TextEditor::backgroundColourId, juce::Colour (transparent));
}

/** The firmware label's font: 15 high where the notice's line fits beside the first knob and above
    the Bypass lamp, smaller on the smallest windows, where the 15 high text ran over them. */
juce::Font firmwareNoticeFont (const juce::Label& label, juce::Rectangle<int> room)
{
    // Worked example: a room 10 high starts at height 10; while the notice is wider than the room,
    // the height drops to 9.5, then 9, and so on, and it never goes below 6 even if the text still
    // does not fit.
    constexpr float largest = 15.0f, smallest = 6.0f;
    const auto borders = label.getBorderSize();
    // Width and height are what remains inside the label's borders, because that is the space the
    // text is actually drawn in.
    const auto width = static_cast<float> (room.getWidth() - borders.getLeftAndRight());
    const auto height = static_cast<float> (room.getHeight() - borders.getTopAndBottom());

    auto font = juce::Font (largest, juce::Font::plain).withTypefaceStyle ("Regular");
    // The starting height is the room's height, held within 6 to 15, so a tall room still starts
    // at 15.
    font.setHeight (std::clamp (height, smallest, largest));
    while (font.getHeight() > smallest && font.getStringWidthFloat (ZentavoEditor::firmwareNotice) > width)
        font.setHeight (std::max (smallest, font.getHeight() - 0.5f));
    return font;
}

void setUpAddressLabel (juce::Label& label)
{
    // A height of 7 only lasts until the first layout pass, which sets the font height from the
    // layout.
    label.setFont (juce::Font ("Courier New", 7.0f, juce::Font::plain));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
    label.setColour (juce::Label::textColourId, juce::Colour (white));
    label.setColour (juce::Label::outlineColourId, juce::Colour (0x00ffffff));
    label.setColour (juce::TextEditor::textColourId, juce::Colour (white));
    label.setColour (juce::TextEditor::backgroundColourId, juce::Colour (transparent));
}

void setUpTextButton (juce::TextButton& button, const juce::String& text, juce::uint32 onColour)
{
    button.setButtonText (text);
    // Connecting all four edges makes the default look draw the button with square corners on
    // every side.
    button.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                              | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (black));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (onColour));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (white));
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (white));
}

void setVisibility (juce::Component* component, Visibility visibility)
{
    // Unchanged means the plan leaves this component as it is; a null pointer is a component that
    // was never created, for example a status label when there are fewer knobs than labels.
    if (component == nullptr || visibility == Visibility::unchanged)
        return;
    component->setVisible (visibility == Visibility::shown);
}
}

ZentavoEditor::ZentavoEditor (LumoraRCProcessor& processorToUse,
                              GlobalData* globalDataToUse,
                              const ProductDesign* productDesignToUse,
                              Broadcast* broadcastToUse,
                              std::vector<Knob*> knobsToShow,
                              TCPIP* tcpipToUse,
                              SafeAndLoad*,
                              Switches switches,
                              Workers& workersToUse)
    : AudioProcessorEditor (processorToUse)
    , processor (processorToUse)
    , globalData (globalDataToUse)
    , productDesign (productDesignToUse)
    , broadcast (broadcastToUse)
    , tcpip (tcpipToUse)
    , workers (workersToUse)
    , knobs (std::move (knobsToShow))
    , bypassButton (switches.bypass)
    , deactivateButton (switches.deactivate)
    , hz60Button (switches.hz60)
    , hz120Button (switches.hz120)
    , eqCompButton (switches.eqComp)
{
    // Creation order is the stacking order: later children lie above earlier ones.
    okLook = std::make_unique<juce::LookAndFeel_V3>();

    // The needle is created before the bezel and the panels, so on creation it lies below them;
    // resized later sends it to the back explicitly.
    needle = std::make_unique<Nadel>();
    addAndMakeVisible (*needle);

    meterBezel = std::make_unique<MyRahmen>();
    addAndMakeVisible (*meterBezel);

    frontPanel = std::make_unique<Rahmen> (globalData);
    addAndMakeVisible (*frontPanel);
    frontPanelGrey = std::make_unique<Rahmen> (globalData);
    addAndMakeVisible (*frontPanelGrey);

    presetPage = std::make_unique<PresetMain> (productDesign, globalData);
    addAndMakeVisible (*presetPage);

    // The toggle has no text of its own; the label created in createLabels sits next to it and
    // carries the wording.
    ignoreZeroPresetToggle = std::make_unique<juce::ToggleButton> ("new toggle button");
    addAndMakeVisible (*ignoreZeroPresetToggle);
    ignoreZeroPresetToggle->setButtonText ({});
    ignoreZeroPresetToggle->addListener (this);

    createLabels();

    // The loading strip's look exists at once; its picture follows from the workers.
    loadingKnobLook = std::make_unique<LookAndFeelSlider> (0);

    // The loading knob is created here and shown only through the visibility plans; it is turned
    // by animationStep, never by the mouse.
    loadingKnob = std::make_unique<Knob> (loadingKnobId);
    loadingKnob->setRange (0.0, 1.0, 0.0);
    // The asynchronous notification is posted to the message thread and does not run listeners
    // during construction.
    loadingKnob->setValue (0.0, juce::sendNotificationAsync);
    loadingKnob->setSliderStyle (juce::Slider::Rotary);
    loadingKnob->setTextBoxStyle (juce::Slider::NoTextBox, false, 80, 20);
    loadingKnob->setLookAndFeel (loadingKnobLook.get());
    // Clicks go through to whatever lies underneath, so the animation can sit over other controls
    // without taking their mouse events.
    loadingKnob->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*loadingKnob);

    // Deactivate keeps the state it had; the other four follow the values the instance holds.
    bypassButton->SetState (globalData->bypass);
    addAndMakeVisible (*bypassButton);
    hz60Button->SetState (globalData->hz60);
    addAndMakeVisible (*hz60Button);
    hz120Button->SetState (globalData->hz120);
    addAndMakeVisible (*hz120Button);
    eqCompButton->SetState (globalData->eqComp);
    addAndMakeVisible (*eqCompButton);
    addAndMakeVisible (*deactivateButton);

    presetsButton = std::make_unique<juce::TextButton> ("new button");
    addAndMakeVisible (*presetsButton);
    // The second argument is the colour while toggled on; the off colour set in setUpTextButton is
    // black for both buttons.
    setUpTextButton (*presetsButton, "Presets", 0xffbababa);
    presetsButton->addListener (this);

    homeButton = std::make_unique<juce::TextButton> ("new button");
    addAndMakeVisible (*homeButton);
    setUpTextButton (*homeButton, "Home", 0xffababab);
    homeButton->addListener (this);

    createKnobRow();

    popupMenu = std::make_unique<MousePopUpMenue> (globalData, productDesign, workers);
    // Listening with wantsEventsForAllNestedChildComponents true lets the popup menu see clicks on
    // every child, not only on the window background.
    addMouseListener (popupMenu.get(), true);

    clippingLed = std::make_unique<ClippingLed>();
    // addChildComponent keeps the LED hidden; tick shows it only on the main page when the
    // processor's value is not 0.
    addChildComponent (*clippingLed);

    // Until the first pictures arrive, paint shows the black loading screen and tick only runs the
    // animation.
    imagesLoading = true;
    startPictureLoading();

    // This call runs resized at once; resized then adjusts the window to the size that
    // globalData's size factor gives.
    setSize (800, 219);

    // The beat starts only after every child exists, because its callback reaches nearly all of
    // them. Its period can be replaced later by restartTimerIfFrameRateChanged.
    frameBeat = std::make_unique<SharedClock::Beat> (std::chrono::milliseconds (firstTimerPeriodMs), [this]
                                                     { timerCallback(); });

    // The once-a-day update check copies what it needs here, so it may outlive this window.
    workers.start ([check = CallHome (globalData, productDesign)] (std::stop_token stop) mutable
                   { check.calling (stop); });

    // Tells the processor that a window is open; the destructor resets this flag.
    processor.setEditorOpen (true);
}

ZentavoEditor::~ZentavoEditor()
{
    // The beat goes first so that no tick runs against children that are being torn down below.
    frameBeat.reset();

    // Nothing to wait for: every job of this window hands its result back through a safe pointer,
    // and the picture job stops at its next check.
    quitting->store (true);

    // A choice made just now is still taken; a dialog left open counts as answered with no unit,
    // so that the search ends and a waiting hand-over goes on. The dialogs go before their looks.
    if (deviceChosen)
        adoptChosenDevice();
    // Read before the windows are reset, because afterwards no window is left and
    // isDeviceDialogOpen would always return false.
    const bool dialogOpen = isDeviceDialogOpen();
    for (auto& owner : deviceDialogs)
        owner.window.reset();
    if (dialogOpen)
        declineDeviceChoice();

    // The listener is removed before the menu is freed, so the window never holds a pointer to a
    // freed listener.
    removeMouseListener (popupMenu.get());
    popupMenu.reset();
    clippingLed.reset();
    processor.setEditorOpen (false);

    // The knobs and switches belong to the processor and outlive the looks freed here.
    loadingKnob->setLookAndFeel (nullptr);
    for (auto* knob : knobs)
    {
        knob->setLookAndFeel (nullptr);
        removeChildComponent (knob);
    }
    for (auto* button : allSwitches())
        removeChildComponent (button);
}

// Construction ----------------------------------------------------------------------------

void ZentavoEditor::createLabels()
{
    // The text in brackets is shown to the user and states what counts as a zero preset.
    ignoreZeroPresetLabel = std::make_unique<juce::Label> ("new label", "Ignore zero Preset from ProTools (presets whose knobs are all at zero)");
    addAndMakeVisible (*ignoreZeroPresetLabel);
    setUpFixedLabel (*ignoreZeroPresetLabel, juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"), juce::Justification::centredLeft);

    updateLabel = std::make_unique<juce::Label> ("new label", "label text");
    addAndMakeVisible (*updateLabel);
    setUpFixedLabel (*updateLabel, juce::Font (15.0f, juce::Font::plain), juce::Justification::centredLeft);
    updateLabel->setVisible (false);

    // Each text here goes to one address label in order; showMacAddress and the layout later
    // replace the MAC labels' text and font.
    const char* const ipTexts[] { "1 9 2\n", "1 6 8\n", "1 7 8\n", "1 0 1" };
    for (size_t i = 0; i < ipLabels.size(); ++i)
    {
        ipLabels[i] = std::make_unique<juce::Label> ("new label", ipTexts[i]);
        addAndMakeVisible (*ipLabels[i]);
        setUpAddressLabel (*ipLabels[i]);
    }

    const char* const macTexts[] { "A B", "C D\n", "E F", "G H", "I J", "K L" };
    // Only five of the six MAC labels are created here; the sixth is created after the firmware
    // label so that, being added later, it lies above it.
    for (size_t i = 0; i < 5; ++i)
    {
        macLabels[i] = std::make_unique<juce::Label> ("new label", macTexts[i]);
        addAndMakeVisible (*macLabels[i]);
        setUpAddressLabel (*macLabels[i]);
    }

    firmwareLabel = std::make_unique<juce::Label> (juce::String(), juce::String());
    addAndMakeVisible (*firmwareLabel);
    // The font set here is only a starting value; resized replaces it with firmwareNoticeFont for
    // the current room.
    setUpFixedLabel (*firmwareLabel, juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"), juce::Justification::topLeft);

    macLabels[5] = std::make_unique<juce::Label> ("new label", macTexts[5]);
    addAndMakeVisible (*macLabels[5]);
    setUpAddressLabel (*macLabels[5]);
}

void ZentavoEditor::createKnobRow()
{
    // The number of knobs shown is the smaller of the knob list and the lamp array, and every
    // per-knob control below exists only for indexes within that count.
    for (size_t i = 0; i < knobs.size() && i < overwriteLamps.size(); ++i)
    {
        addAndMakeVisible (*knobs[i]);

        // Each lamp is given its knob's index and starts hidden; followHostAutomation shows it
        // from knobIndicators.
        overwriteLamps[i] = std::make_unique<ManuelOverWriteBtn> (static_cast<int> (i));
        addChildComponent (*overwriteLamps[i]);

        // Only the first five indexes get a status label; its text comes from productDesign for
        // that index.
        if (i < 5)
        {
            statusLabels[i] = std::make_unique<juce::Label> ("new label", productDesign->getStatusText (static_cast<int> (i)));
            addAndMakeVisible (*statusLabels[i]);
            statusLabels[i]->setJustificationType (juce::Justification::centred);
            statusLabels[i]->setEditable (false, false, false);
            statusLabels[i]->setColour (juce::Label::textColourId, juce::Colour (black));
            statusLabels[i]->setColour (juce::TextEditor::textColourId, juce::Colour (black));
            statusLabels[i]->setColour (juce::TextEditor::backgroundColourId, juce::Colour (transparent));
        }

        // Only the first four indexes get an address field, one per IPv4 octet.
        if (i < 4)
        {
            auto& field = ipEditors[i];
            field = std::make_unique<juce::TextEditor> ("IPAdresse");
            addAndMakeVisible (*field);
            field->setMultiLine (false);
            field->setReturnKeyStartsNewLine (false);
            field->setReadOnly (false);
            field->setScrollbarsShown (true);
            field->setCaretVisible (true);
            field->setPopupMenuEnabled (true);
            field->setColour (juce::TextEditor::textColourId, juce::Colour (black));
            field->setColour (juce::TextEditor::highlightColourId, juce::Colour (0x40000000));
            field->setColour (juce::TextEditor::outlineColourId, juce::Colour (black));
            field->setColour (juce::TextEditor::shadowColourId, juce::Colour (0x38000000));
            field->setColour (juce::TextEditor::backgroundColourId, juce::Colour (white));
            // Each field accepts at most three decimal digits, so an octet above 255 can still be
            // typed and is refused later in okClicked.
            field->setInputFilter (new juce::TextEditor::LengthAndCharacterRestriction (3, "0123456789"), true);
            field->setColour (juce::CaretComponent::caretColourId, juce::Colour (black));
            field->setText ({});
        }

        if (i < 2)
        {
            // The component name comes from productDesign while the visible text is always "OK";
            // buttonClicked compares pointers, not names.
            okButtons[i] = std::make_unique<juce::TextButton> (productDesign->getOkName (static_cast<int> (i)));
            addAndMakeVisible (*okButtons[i]);
            okButtons[i]->setButtonText ("OK");
            // These buttons use the V3 look instead of the window's default look.
            okButtons[i]->setLookAndFeel (okLook.get());
            okButtons[i]->addListener (this);
        }
    }
}

void ZentavoEditor::startPictureLoading()
{
    // Decoding happens on workers; the pictures come back to the message thread, and only there
    // do components see them. The jobs hold nothing of the window but a safe pointer. The loading
    // strip decodes beside the rest: the main page does not wait for the loading animation.
    juce::Component::SafePointer<ZentavoEditor> safeEditor (this);
    // The jobs take copies of the shared flag and of the picture store, not members, so they do
    // not reach into the window after it is gone.
    auto stopFlag = quitting;
    auto store = pictures;
    auto* data = globalData;

    // Finished jobs are cleared out before new ones are added to the workers.
    workers.reapFinished();

    // The knob strip, the largest picture, starts at once on a job of its own; the job below
    // decodes the rest meanwhile and then takes the strip from the store, waiting for it there.
    if (! (data->knobFilmStripCached && data->knobFilmStrip.get().isValid()))
        workers.start ([store] (std::stop_token stop)
                       { store->knobStrip (stop); });

    workers.start ([safeEditor, store] (std::stop_token stop)
                   {
        // The loading strip is handed over as soon as it is ready, independently of the main
        // pictures, so the animation can start before them.
        auto loading = store->loadingStrip (stop);
        if (stop.stop_requested())
            return;
        juce::MessageManager::callAsync ([safeEditor, loading] {
            if (auto* editor = safeEditor.getComponent())
                editor->loadingStripArrived (loading); }); });

    const auto started = workers.start ([safeEditor, stopFlag, store, data] (std::stop_token stop)
                                        {
        // A job ends early either when the workers ask it to stop or when the window's quitting
        // flag is set.
        const auto ending = [&] { return stop.stop_requested() || stopFlag->load(); };

        auto front = store->frontPanel (stop);
        auto frontGrey = store->frontPanelGrey (stop);
        auto missing = store->notFound (stop);
        if (ending())
            return;

        // The knob strip is kept with the instance as well, so later windows take it from there.
        juce::Image strip;
        // If a strip is cached but not valid, it is decoded again here and the cache is refilled.
        if (data->knobFilmStripCached)
            strip = data->knobFilmStrip.get();
        if (! strip.isValid())
        {
            strip = store->knobStrip (stop);
            if (strip.isValid())
            {
                data->knobFilmStrip.set (strip);
                data->knobFilmStripCached = true;
            }
        }
        if (ending())
            return;

        // The images travel inside the callback by value, and picturesArrived runs only if the
        // window still exists when the message thread reaches it.
        juce::MessageManager::callAsync ([safeEditor, front, frontGrey, missing, strip] {
            if (auto* editor = safeEditor.getComponent())
                editor->picturesArrived (front, frontGrey, missing, strip); });
        // The check repeats after posting, so that a closing window does not start the preset
        // decoding.
        if (ending())
            return;

        // The preset page's pictures too, so that opening the page decodes nothing.
        auto presetPictures = PresetMain::decodePictures();
        juce::MessageManager::callAsync ([safeEditor, presetPictures] {
            if (auto* editor = safeEditor.getComponent())
                editor->getPresetPage().SetPictures (presetPictures); }); });

    // If start returns false, no job runs and picturesArrived will never come, so the loading
    // state is cleared here so that paint does not stay on the black screen.
    if (! started)
        imagesLoading = false; // the instance is going: show what there is
}

void ZentavoEditor::loadingStripArrived (const juce::Image& loading)
{
    loadingStrip = loading;
    // The strip is a vertical stack of square frames: 100 wide and 6400 high gives 64 frames. A
    // zero-width image, such as an invalid one, gives 0 frames.
    const auto frames = loading.getWidth() > 0 ? loading.getHeight() / loading.getWidth() : 0;
    loadingKnobLook->SetImage (loading, frames);
    loadingKnob->repaint();
}

void ZentavoEditor::picturesArrived (const juce::Image& front, const juce::Image& frontGrey, const juce::Image& missing, const juce::Image& strip)
{
    frontImage = front;
    frontImageGrey = frontGrey;
    frontPanel->SetImage (frontImage);
    frontPanelGrey->SetImage (frontImageGrey);

    notFoundPicture = std::make_unique<juce::DrawableImage>();
    notFoundPicture->setImage (missing);

    knobStrip = strip;
    const auto frames = knobStrip.getWidth() > 0 ? knobStrip.getHeight() / knobStrip.getWidth() : 0;
    // A new look is built for every arrival, and the knobs are switched to it below before the
    // previous look can be freed.
    knobLook = std::make_unique<LookAndFeelSlider> (frames);
    knobLook->SetImage (knobStrip, frames);
    for (auto* knob : knobs)
        knob->setLookAndFeel (knobLook.get());

    // The page is chosen before imagesLoading is cleared, so the first normal paint already has
    // the right page.
    choosePageAfterLoading();
    imagesLoading = false;
    repaint();
}

void ZentavoEditor::choosePageAfterLoading()
{
    // firmwareCheckStarted ensures that only one firmware check runs per window, whether this path
    // or tick starts it.
    if (globalData->deviceConnected && ! firmwareCheckStarted)
    {
        firmwareCheckStarted = true;
        // true marks the check as started here, which stops firmwareCheckEnded from sending the
        // window to the address entry on result -5.
        CheckFirmware (true);
        globalData->deviceConnected = true;
        globalData->deviceInfoRequest.raise();

        // A firmware page set in the meantime is kept.
        if (page != GuiPage::firmwareUpdate)
        {
            globalData->repaintRequest.raise();
            goToPage (GuiPage::main);
        }
    }
    else if (page != GuiPage::firmwareUpdate)
    {
        goToPage (GuiPage::connecting);
    }
}

// Pages -----------------------------------------------------------------------------------

void ZentavoEditor::goToPage (int newPage)
{
    // guiState is the shared copy that code elsewhere reads, and page is the window's own copy;
    // tick copies guiState back into page when pageChangeRequest is raised.
    globalData->guiState = newPage;
    page = newPage;
    // The page's visibility is not applied here; the next paint does it, so several page changes
    // in one tick cost one pass.
    pageApplyPending = true;
    if (newPage == GuiPage::main)
        globalData->repaintRequest.raise();
}

void ZentavoEditor::paint (juce::Graphics& g)
{
    const auto p = page;
    // The flag is cleared once per paint, so for the pages that apply their plan only when
    // changed, that happens on the first paint after a change.
    const bool changed = p != lastPaintedPage || pageApplyPending;
    if (changed)
    {
        lastPaintedPage = p;
        pageApplyPending = false;
    }

    if (imagesLoading)
    {
        g.fillAll (juce::Colour (black));
        // While pictures are loading, the loading plan is applied on every paint whatever the
        // page.
        applyLoadingVisibility();
        return;
    }

    switch (p)
    {
        case GuiPage::connecting:
            if (changed)
            {
                g.fillAll (juce::Colour (black));
                applyPageVisibility (p);
            }
            break;

        case GuiPage::main:
            if (changed)
            {
                // The marked rectangle is drawn only on the paint that follows a change; later
                // paints draw nothing over that area.
                g.setColour (juce::Colour (mainPageMark));
                g.fillRect (scaledRect (484, 20, 156, 100, layout.size));
                applyPageVisibility (p);
            }
            // The panel choice runs on every main-page paint, so switching deactivated on or off
            // is followed without a page change.
            chooseFrontPanel();
            break;

        case GuiPage::notFound:
            g.fillAll (juce::Colour (white));
            if (notFoundPicture != nullptr)
                notFoundPicture->drawWithin (g, layout.notFoundPicture, juce::RectanglePlacement::stretchToFit, 1.0f);
            applyPageVisibility (p);
            break;

        case GuiPage::presets:
        case GuiPage::firmwareUpdate:
            g.fillAll (juce::Colour (white));
            applyPageVisibility (p);
            break;

        default:
            break;
    }
}

void ZentavoEditor::applyLoadingVisibility()
{
    const auto plan = loadingVisibility();
    setVisibility (presetPage.get(), plan.presetPage);
    setVisibility (loadingKnob.get(), plan.loadingKnob);
    // Knobs and switches are always hidden while loading, whatever the plan says; the needle,
    // bezel, lamps and labels not named here keep their visibility.
    setKnobsAndSwitchesVisible (false);
    setVisibility (presetsButton.get(), plan.presetsButton);
    setVisibility (homeButton.get(), plan.homeButton);
    setVisibility (frontPanel.get(), plan.frontPanel);
    setVisibility (frontPanelGrey.get(), plan.frontPanelGrey);
    setVisibility (clippingLed.get(), plan.clippingLed);
    for (auto& label : statusLabels)
        setVisibility (label.get(), plan.statusLabels);
    for (auto& button : okButtons)
        setVisibility (button.get(), plan.okButtons);
    for (auto& field : ipEditors)
        setVisibility (field.get(), plan.ipEditors);
    for (auto& label : ipLabels)
        setVisibility (label.get(), plan.addressLabels);
    for (auto& label : macLabels)
        setVisibility (label.get(), plan.addressLabels);
}

void ZentavoEditor::applyPageVisibility (int pageToApply)
{
    const auto found = pageVisibility (pageToApply);
    // A page with no plan leaves every component as it is.
    if (! found)
        return;
    const auto& plan = *found;

    // The moves in the stacking order come first, as each page needs them.
    if (pageToApply == GuiPage::main)
        firmwareLabel->toBack();

    if (pageToApply == GuiPage::presets)
    {
        presetPage->setVisible (true);
        // On the preset page the Home button takes the Presets button's place and lies in front of
        // it.
        homeButton->setBounds (layout.presetsButton);
        homeButton->toFront (false);
    }

    if (pageToApply == GuiPage::firmwareUpdate)
    {
        firmwareLabel->setColour (juce::Label::textColourId, juce::Colour (black));
        firmwareLabel->setVisible (true);
        firmwareLabel->toFront (false);
    }

    setVisibility (presetPage.get(), plan.presetPage);
    setVisibility (loadingKnob.get(), plan.loadingKnob);
    if (plan.knobsAndSwitches != Visibility::unchanged)
        setKnobsAndSwitchesVisible (plan.knobsAndSwitches == Visibility::shown);
    setVisibility (presetsButton.get(), plan.presetsButton);
    setVisibility (homeButton.get(), plan.homeButton);
    setVisibility (frontPanel.get(), plan.frontPanel);
    setVisibility (frontPanelGrey.get(), plan.frontPanelGrey);
    setVisibility (meterBezel.get(), plan.meterBezel);
    setVisibility (needle.get(), plan.needle);
    setVisibility (clippingLed.get(), plan.clippingLed);
    for (auto& lamp : overwriteLamps)
        setVisibility (lamp.get(), plan.overwriteLamps);

    for (size_t i = 0; i < statusLabels.size(); ++i)
        setVisibility (statusLabels[i].get(), static_cast<int> (i) == plan.shownStatusLabel ? Visibility::shown : plan.statusLabels);
    for (size_t i = 0; i < okButtons.size(); ++i)
        setVisibility (okButtons[i].get(), i == 0 && plan.firstOkShown ? Visibility::shown : plan.okButtons);
    for (auto& field : ipEditors)
        setVisibility (field.get(), plan.ipEditors);
    for (auto& label : ipLabels)
        setVisibility (label.get(), plan.addressLabels);
    for (auto& label : macLabels)
        setVisibility (label.get(), plan.addressLabels);

    setVisibility (updateLabel.get(), plan.updateLabel);
    setVisibility (ignoreZeroPresetToggle.get(), plan.ignoreZeroPresetToggle);
    setVisibility (ignoreZeroPresetLabel.get(), plan.ignoreZeroPresetLabel);
}

void ZentavoEditor::chooseFrontPanel()
{
    // The chosen panel always lies behind every other child.
    const bool grey = globalData->deactivated;
    auto& shown = grey ? *frontPanelGrey : *frontPanel;
    auto& hidden = grey ? *frontPanel : *frontPanelGrey;
    // Hiding comes before showing, so the two panels are never shown together.
    hidden.setVisible (false);
    shown.setVisible (true);
    shown.toBack();
}

void ZentavoEditor::setKnobsAndSwitchesVisible (bool visible)
{
    for (auto* knob : knobs)
        knob->setVisible (visible);
    for (auto* button : allSwitches())
        button->setVisible (visible);
}

std::vector<MyImageButton*> ZentavoEditor::allSwitches() const
{
    // allSwitches includes the deactivate switch, so it is hidden and shown together with the
    // others and removed from the window in the destructor.
    return { bypassButton, hz60Button, hz120Button, eqCompButton, deactivateButton };
}

std::vector<MyImageButton*> ZentavoEditor::unitSwitches() const
{
    // unitSwitches leaves deactivate out, so setControlsEnabled(false) never disables the
    // deactivate switch.
    return { bypassButton, hz60Button, hz120Button, eqCompButton };
}

// Layout ----------------------------------------------------------------------------------

void ZentavoEditor::resized()
{
    // The layout depends only on the size factor and the product design, so every pass recomputes
    // it completely.
    layout = computeEditorLayout (globalData->sizeFactor, *productDesign);

    // A new size runs this pass again from inside setSize; that inner pass places the children.
    if (getWidth() != layout.window.getWidth() || getHeight() != layout.window.getHeight())
    {
        // Example: after the size factor changes, the window's size differs from the layout;
        // setSize calls resized again and that inner call places the children, so this outer call
        // stops here.
        setSize (layout.window.getWidth(), layout.window.getHeight());
        return;
    }

    loadingKnob->setBounds (layout.loadingKnob);

    // Indexes past layout.knobCount get no bounds from this pass.
    for (size_t i = 0; i < knobs.size() && i < static_cast<size_t> (layout.knobCount); ++i)
    {
        knobs[i]->setBounds (layout.knobs[i]);
        overwriteLamps[i]->setScale (layout.size);
        overwriteLamps[i]->setBounds (layout.lamps[i]);

        if (i < statusLabels.size() && statusLabels[i] != nullptr)
            statusLabels[i]->setBounds (layout.statusLabels[i]);

        if (i < ipEditors.size())
        {
            // Text keeps its old font unless it is set again after the font changed.
            auto& field = *ipEditors[i];
            const auto text = field.getText();
            // Clearing the text and setting it again after the font change makes the existing text
            // take the new height; the false argument sends no change message.
            field.clear();
            field.setBounds (layout.ipEditors[i]);
            field.setFont (field.getFont().withHeight (layout.ipEditorFontHeight));
            field.setText (text, false);
        }

        if (i < okButtons.size())
            okButtons[i]->setBounds (layout.okButtons[i]);
    }

    needle->setBounds (layout.needle);
    // Sending the needle to the back keeps it behind the bezel.
    needle->toBack();
    meterBezel->setBounds (layout.meterBezel);

    bypassButton->setBounds (layout.bypass);
    // Each switch is brought to the front again after it is placed, above the panels and knobs.
    bypassButton->toFront (true);
    hz60Button->setBounds (layout.hz60);
    hz60Button->toFront (true);
    hz120Button->setBounds (layout.hz120);
    hz120Button->toFront (true);
    eqCompButton->setBounds (layout.eqComp);
    eqCompButton->toFront (true);
    deactivateButton->setBounds (layout.deactivate);
    deactivateButton->toFront (true);

    clippingLed->setScale (layout.size);

    presetsButton->setBounds (layout.presetsButton);
    presetsButton->toFront (true);
    // While the preset page is shown, Home shares the Presets button's place and is brought in
    // front of it.
    if (page == GuiPage::presets)
    {
        homeButton->setBounds (layout.presetsButton);
        homeButton->toFront (true);
    }

    presetPage->SetSizeFactor (layout.size);
    presetPage->setBounds (layout.presetPage);

    for (size_t i = 0; i < ipLabels.size(); ++i)
        ipLabels[i]->setBounds (layout.ipLabels[i]);
    for (size_t i = 0; i < macLabels.size(); ++i)
        macLabels[i]->setBounds (layout.macLabels[i]);

    // The MAC and IP labels share one monospaced font whose height comes from the layout.
    const juce::Font addressFont ("Courier New", layout.addressLabelFontHeight, juce::Font::plain);
    for (auto& label : macLabels)
        label->setFont (addressFont);
    for (auto& label : ipLabels)
        label->setFont (addressFont);

    updateLabel->setBounds (layout.updateLabel);
    clippingLed->setBounds (layout.clippingLed);

    // The switches are raised once more after the labels and the LED are placed, so nothing placed
    // above covers them.
    for (auto* button : unitSwitches())
        button->toFront (true);

    ignoreZeroPresetToggle->setBounds (layout.ignoreZeroPresetToggle);
    ignoreZeroPresetLabel->setBounds (layout.ignoreZeroPresetLabel);
    firmwareLabel->setBounds (layout.firmwareLabel);
    // The firmware notice font is fitted to its room again at each size, because the room changes
    // with the size factor.
    firmwareLabel->setFont (firmwareNoticeFont (*firmwareLabel, layout.firmwareNoticeRoom));

    // Visibility and the stacking order are applied again on the next paint, because the calls
    // above changed the order.
    pageApplyPending = true;

    frontPanel->setBounds (layout.frontPanel);
    // Both panels share one rectangle, and chooseFrontPanel decides which one is shown.
    frontPanelGrey->setBounds (layout.frontPanel);
}

// Timer -----------------------------------------------------------------------------------

void ZentavoEditor::timerCallback()
{
    tick();
}

void ZentavoEditor::tick()
{
    // The needle turns on every tick, before any early return, including while loading or
    // deactivated.
    turnNeedle();

    // take reads a request and clears it, so each raise leads to exactly one repaint.
    if (globalData->repaintAllRequest.take())
    {
        pageApplyPending = true;
        repaint();
    }

    // A page set elsewhere (the unit lost while the main page shows) is followed here.
    if (globalData->pageChangeRequest.take())
    {
        page = globalData->guiState;
        pageApplyPending = true;
        repaint();
    }

    // While deactivated, only the needle, the page requests and a dialog answer are handled;
    // everything else waits.
    if (globalData->deactivated)
    {
        setControlsEnabled (false);
        adoptChosenDevice();
        return;
    }

    setControlsEnabled (true);

    // This covers a unit that connects after picture loading has finished, and false lets a -5
    // result lead to the address entry.
    if (globalData->deviceConnected && ! firmwareCheckStarted)
    {
        firmwareCheckStarted = true;
        CheckFirmware (false);
    }

    // While pictures load, the frame only moves the animation; the requests below stay raised
    // until loading ends.
    if (imagesLoading)
    {
        animationStep();
        pageApplyPending = true;
        repaint();
        adoptChosenDevice();
        return;
    }

    if (globalData->repaintRequest.take())
        repaint();

    restartTimerIfFrameRateChanged();

    // A relayout request runs resized directly, outside a size change.
    if (globalData->relayoutRequest.take())
        resized();

    // Each raised dialog request opens its dialog on this tick; a request of the same owner
    // replaces the earlier dialog.
    if (globalData->chooseDeviceDialogRequest.take())
        ShowSeveralDevicesDialog();
    if (globalData->usualDeviceMissingDialogRequest.take())
        ShowDeviceMissingDialog();
    if (globalData->presetDeviceMissingDialogRequest.take())
        ShowDeviceMissingDialogTwin();
    if (globalData->allOccupiedDialogRequest.take())
        ShowOccupiedDevicesDialog();

    switch (page)
    {
        case GuiPage::connecting:
            animationStep();
            // The animation keeps running until the search flag drops, and then this call changes
            // the page.
            leaveConnectingPageWhenSearchEnded();
            pageApplyPending = true;
            repaint();
            break;

        case GuiPage::main:
            ShowDeviceInfo();
            applyKnobResolution();
            followHostAutomation();
            // The LED follows the processor's value at index 9 on every main-page tick.
            clippingLed->setVisible (globalData->parameterValues[9] != 0.0f); // a NaN counts as not 0
            break;

        case GuiPage::firmwareUpdate:
            if (loadingKnob != nullptr)
                animationStep();
            break;

        default:
            break;
    }

    // Every path through tick ends here, so a dialog answer is acted on within one tick even while
    // deactivated or loading.
    adoptChosenDevice();
}

void ZentavoEditor::turnNeedle()
{
    const auto bounds = needle->getBounds();
    // The needle value divided by pi gives the angle in radians: a value of pi turns the needle by
    // 1 radian.
    const auto angle = static_cast<float> (static_cast<double> (globalData->needleValue) / juce::MathConstants<double>::pi);
    const auto pivotX = static_cast<float> (bounds.getX()) + static_cast<float> (bounds.getWidth()) * 0.5f;
    // The pivot is the middle of the bottom edge of the needle's bounds.
    const auto pivotY = static_cast<float> (bounds.getBottom());

    // A value that is not finite (NaN or infinity) leaves the needle at its last angle instead of
    // giving it a broken transform.
    if (std::isfinite (angle))
        needle->setTransform (juce::AffineTransform::rotation (angle, pivotX, pivotY));
}

void ZentavoEditor::setControlsEnabled (bool enabled)
{
    for (auto* knob : knobs)
        knob->setEnabled (enabled);
    for (auto* button : unitSwitches())
        button->setEnabled (enabled);
    presetsButton->setEnabled (enabled);
}

void ZentavoEditor::animationStep()
{
    auto v = loadingValue;
    // A value at or above 1, or below 0, starts again from 0, so the animation runs in a loop.
    if (v >= 1.0f || v < 0.0f)
    {
        v = 0.0f;
        loadingValue = 0.0f;
    }
    loadingKnob->setValue (v, juce::sendNotificationAsync);
    // The step is added in double and stored as float, so the value reaches 1 after about 250
    // calls and then wraps.
    loadingValue = static_cast<float> (static_cast<double> (v) + static_cast<double> (loadingStep));
}

void ZentavoEditor::restartTimerIfFrameRateChanged()
{
    if (globalData->FpsChanged())
    {
        // usableFramePeriodMs turns the stored frame period into the period the beat actually
        // uses.
        frameBeat->setPeriod (std::chrono::milliseconds (usableFramePeriodMs (globalData->framePeriodMs)));
    }
}

void ZentavoEditor::leaveConnectingPageWhenSearchEnded()
{
    // While a search runs, the connecting page stays.
    if (globalData->deviceFinderRunning)
        return;

    if (globalData->deviceConnected)
    {
        globalData->repaintRequest.raise();
        goToPage (GuiPage::main);
    }
    else
    {
        // A search that ended without a unit leads to the address entry.
        goToPage (GuiPage::notFound);
    }
    globalData->repaintRequest.raise();
}

void ZentavoEditor::applyKnobResolution()
{
    if (! globalData->knobResolutionChanged.take())
        return;

    // The new interval makes every knob snap its value to steps of that size on the 0 to 1 range.
    const auto interval = knobIntervalFor (globalData->knobResolution);
    for (auto* knob : knobs)
        knob->setRange (0.0, 1.0, interval);
}

void ZentavoEditor::followHostAutomation()
{
    for (size_t j = 0; j < knobs.size() && j < overwriteLamps.size(); ++j)
    {
        // A host value that arrives during a drag is dropped: the knob keeps the user's value.
        if (globalData->parameterChanged[j].take() && ! knobs[j]->isDragging())
            knobs[j]->setValueQuietly (juce::jlimit (0.0f, 1.0f, static_cast<float> (globalData->parameterValues[j])));

        // Lamps follow knobIndicators on every main-page tick, whether or not a value arrived.
        overwriteLamps[j]->setVisible (globalData->knobIndicators[j]);
    }
}

void ZentavoEditor::adoptChosenDevice()
{
    // deviceChosen is set only by deviceDialogAnswered and is cleared here, so each answer is
    // adopted once.
    if (! deviceChosen)
        return;
    deviceChosen = false;

    // The unit comes from what the answered dialog showed, not from lists that changed since.
    const auto unit = std::exchange (chosenDevice, std::nullopt);
    if (! unit)
    {
        // Cancel, Escape or an empty list: nothing is adopted. Another open dialog still asks.
        if (! isDeviceDialogOpen())
            declineDeviceChoice();
        return;
    }

    // The address goes both to the TCP client and to the shared global data.
    tcpip->SetIP (unit->address);
    globalData->SetIP (unit->address);

    // A unit the instance did not hear itself (a master's offer) has no serial text here; the
    // stored serial is then left as it is rather than emptied.
    if (! unit->serial.empty())
        globalData->SetSerial (unit->serial);

    globalData->deviceConnected = true;
    globalData->deviceInfoRequest.raise();
    // Marking the finder as done ends the connecting page; tick then moves on to the main page
    // through leaveConnectingPageWhenSearchEnded.
    globalData->SetDeviceFinderDone();
    globalData->devicePendingChoice = false; // last: a waiting hand-over reads the address now
}

void ZentavoEditor::declineDeviceChoice()
{
    // Without a unit in use the search ends on the address entry, and a waiting hand-over finds
    // no address and takes nothing. A unit adopted from another dialog stays.
    if (! globalData->deviceConnected)
    {
        // The stored address is emptied and the search marked done; the window then goes to the
        // address entry.
        globalData->SetIP ({});
        globalData->SetDeviceFinderDone();
        globalData->repaintRequest.raise();
        goToPage (GuiPage::notFound);
        repaint();
    }

    // The waiting state clears in both cases, so a pending hand-over never waits forever.
    globalData->devicePendingChoice = false;
}

// Unit information and firmware -------------------------------------------------------------

void ZentavoEditor::ShowDeviceInfo()
{
    // Each deviceInfoRequest leads to exactly one fetch.
    if (! globalData->deviceInfoRequest.take())
        return;

    // The request runs on a worker; the labels change when its reply comes back.
    juce::Component::SafePointer<ZentavoEditor> safeEditor (this);
    auto* client = tcpip;
    workers.reapFinished();
    workers.start ([safeEditor, client] (std::stop_token stop)
                   {
        auto answer = client->FetchSite ("/dinfo", true, stop);
        // A stopped job or any result other than 1 leaves the MAC labels as they are.
        if (stop.stop_requested() || answer.result != 1)
            return;
        // The reply is moved into the callback, and the labels are changed only on the message
        // thread.
        juce::MessageManager::callAsync ([safeEditor, reply = std::move (answer.reply)] {
            if (auto* editor = safeEditor.getComponent())
                editor->showMacAddress (reply); }); });
}

void ZentavoEditor::showMacAddress (const std::string& reply)
{
    const auto mac = UnitReplies::readMacAddress (reply);
    // Fewer than 17 characters, or no address found, leaves the labels as they are.
    if (! mac || mac->size() < 17)
        return;

    for (size_t j = 0; j < macLabels.size(); ++j)
    {
        // Each pair starts three characters after the previous one: the label at j = 5 reads
        // characters 15 and 16, the last of the 17 that the check above ensures.
        const auto first = (*mac)[3 * j];
        const auto second = (*mac)[3 * j + 1];
        // Each label shows its two characters with a space between them, in the same form as the
        // starting texts.
        macLabels[j]->setText (juce::String::charToString (static_cast<juce::juce_wchar> (static_cast<unsigned char> (first))) + " "
                                   + juce::String::charToString (static_cast<juce::juce_wchar> (static_cast<unsigned char> (second))),
                               juce::dontSendNotification);
    }
}

void ZentavoEditor::CheckFirmware (bool startedByPictureLoading)
{
    // Each check has an object of its own, shared with its job, so closing the window never
    // frees it under the running request.
    firmwareCheck = std::make_shared<UpdateOrRepair> (requiredFirmware, firmwareSecondNumber, tcpip, nullptr, nullptr, globalData, productDesign);

    juce::Component::SafePointer<ZentavoEditor> safeEditor (this);
    // The previous check object stays alive through its own job even though firmwareCheck now
    // points to a new one.
    auto check = firmwareCheck;
    workers.reapFinished();
    workers.start ([safeEditor, check, startedByPictureLoading] (std::stop_token stop)
                   {
        const auto result = check->checkPellidoFirmware (stop);
        if (stop.stop_requested())
            return;
        // The result returns to the message thread only if the job was not stopped, and it is
        // acted on only if the window still exists.
        juce::MessageManager::callAsync ([safeEditor, result, startedByPictureLoading] {
            if (auto* editor = safeEditor.getComponent())
                editor->firmwareCheckEnded (result, startedByPictureLoading); }); });
}

void ZentavoEditor::firmwareCheckEnded (int result, bool startedByPictureLoading)
{
    // Result 1 shows the notice; -5 leads to the address entry unless the check came from picture
    // loading; every other result changes nothing.
    if (result == 1)
    {
        // The firmware page holds only for a moment: the main page follows, the notice shown.
        goToPage (GuiPage::firmwareUpdate);
        firmwareLabel->setText (firmwareNotice, juce::dontSendNotification);
        firmwareLabel->setVisible (true);
        globalData->repaintRequest.raise();
        goToPage (GuiPage::main);
    }
    else if (result == -5 && ! startedByPictureLoading)
    {
        goToPage (GuiPage::notFound);
    }
}

// Buttons ---------------------------------------------------------------------------------

void ZentavoEditor::buttonClicked (juce::Button* button)
{
    // Clicks are told apart by pointer; only the first OK button starts okClicked.
    if (button == okButtons[0].get())
    {
        okClicked();
    }
    else if (button == presetsButton.get())
    {
        goToPage (GuiPage::presets);

        // The needle folds away until the next layout pass gives it its size again.
        needle->setBounds (needle->getX(), needle->getY(), 0, 0);
        needle->setCentrePosition (0, 0);
        needle->setTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi));
        repaint();
    }
    else if (button == homeButton.get())
    {
        globalData->repaintRequest.raise();
        goToPage (GuiPage::main);
        repaint();
    }
}

void ZentavoEditor::okClicked()
{
    // One search at a time: a click while one runs (a double click, the instance's own search)
    // would only start a second search that writes the same results.
    if (globalData->searchBusy != 0)
    {
        LUMORA_LOG (35, "OK ignored: a device search is running", productDesign->productName);
        return;
    }

    juce::StringArray octets;
    for (auto& field : ipEditors)
        octets.add (field->getText());

    // An empty text puts back the status label's normal text before the new address is judged.
    showAddressEntryStatus ({});

    // All four fields filled is a typed address; any empty field makes the click a search instead,
    // run by the master or asked of the master by a slave.
    if (! octets.contains ({}))
    {
        // The fields take three digits each, so "001" is typed for 1: leading zeros are decimal.
        // What is still no address (an octet above 255) is refused before anything is stored, and
        // the last good address stays in "IP.txt".
        const auto typed = octets.joinIntoString (".").toStdString();
        // Example: "001" in a field reads as the octet 1, while "256" makes parsing fail and the
        // code returns below with the notice.
        const auto parsed = platform::parseIpv4 (typed, platform::LeadingZeros::decimal);
        if (! parsed)
        {
            LUMORA_LOG (35, "The address typed is no IPv4 address: " + juce::String (typed), productDesign->productName);
            showAddressEntryStatus (noAddressText);
            return;
        }

        // The stored address is in the form formatIpv4 gives, so leading zeros typed by the user
        // are not saved.
        const auto address = platform::formatIpv4 (*parsed);
        globalData->SetIP (address);
        SafeAndLoad (globalData, productDesign).SafeFiles ("IP", address);

        goToPage (GuiPage::start);
        globalData->deviceConnected = false;
        // The flags are set before the page change and the search, so the connecting page does not
        // leave at once on a search that has not yet started.
        globalData->deviceFinderRunning = true;
        goToPage (GuiPage::connecting);
        SearchDevice();
    }
    else if (globalData->isMaster)
    {
        globalData->deviceConnected = false;
        globalData->deviceFinderRunning = true;
        goToPage (GuiPage::connecting);
        SearchDevice();
    }
    else
    {
        // A slave runs no search of its own: it asks the master for its units.
        globalData->askMasterForDevicesRequest.raise();
        globalData->deviceConnected = false;
        globalData->deviceFinderRunning = true;
        goToPage (GuiPage::connecting);
    }

    repaint();
}

void ZentavoEditor::showAddressEntryStatus (const juce::String& text)
{
    // The status label the address entry shows keeps its own text, unless a word about the typed
    // address replaces it.
    const auto entry = pageVisibility (GuiPage::notFound);
    // The address entry's plan names the status label that page shows; a page with no plan or an
    // out-of-range index writes nothing.
    const auto index = entry.has_value() ? entry->shownStatusLabel : -1;
    if (index < 0 || index >= static_cast<int> (statusLabels.size()) || statusLabels[static_cast<size_t> (index)] == nullptr)
        return;

    // An empty text puts back productDesign's text for that label.
    const auto shown = text.isNotEmpty() ? text : juce::String (productDesign->getStatusText (index));
    statusLabels[static_cast<size_t> (index)]->setText (shown, juce::dontSendNotification);
}

void ZentavoEditor::SearchDevice()
{
    // The search runs on the instance's workers with the instance's own objects, so closing the
    // window never waits for it. A search that found no unit and asked nothing (the only unit that
    // answered was not right, say) has ended: the window leaves the connecting page for the
    // address entry.
    workers.reapFinished();
    // FailedSearch::ends makes a search that finds no unit end rather than keep trying, which
    // brings the connecting page to the address entry.
    if (! DeviceFinder::StartSearch (workers, productDesign, tcpip, broadcast, globalData, DeviceFinder::FailedSearch::ends))
        globalData->SetDeviceFinderDone(); // the instance is going: no search, no unit
}

// Device-choice dialogs ---------------------------------------------------------------------

void ZentavoEditor::ShowSeveralDevicesDialog()
{
    showDeviceChoiceDialog (DeviceChoiceDialog::Kind::severalDevices);
}

void ZentavoEditor::ShowDeviceMissingDialog()
{
    showDeviceChoiceDialog (DeviceChoiceDialog::Kind::usualDeviceMissing);
}

void ZentavoEditor::ShowDeviceMissingDialogTwin()
{
    showDeviceChoiceDialog (DeviceChoiceDialog::Kind::presetDeviceMissing);
}

void ZentavoEditor::ShowOccupiedDevicesDialog()
{
    showDeviceChoiceDialog (DeviceChoiceDialog::Kind::allOccupied);
}

void ZentavoEditor::showDeviceChoiceDialog (DeviceChoiceDialog::Kind kind)
{
    // The choice is marked pending before the dialog appears, and adoptChosenDevice or
    // declineDeviceChoice clears it.
    globalData->devicePendingChoice = true;

    auto content = DeviceChoiceDialog::make (kind, productDesign->productName, *globalData, *broadcast);
    // Each owner holds at most one dialog; the slot is chosen by the content's owner index.
    auto& owner = deviceDialogs[static_cast<size_t> (content.owner)];

    // The earlier dialog of this owner goes; its answer, 0, no longer counts.
    owner.window.reset();
    // dialogsShown grows with every dialog, so each dialog gets a number no earlier one had, and
    // the answer callback carries it.
    owner.number = ++dialogsShown;

    auto window = std::make_unique<juce::AlertWindow> (content.title, content.message, juce::MessageBoxIconType::NoIcon, nullptr);
    if (content.usesOkLook)
        window->setLookAndFeel (okLook.get());

    // The combo box is named "device", the name deviceDialogAnswered uses to read the selection.
    window->addComboBox ("device", content.entries, {});
    // OK answers 1 and Cancel answers 0, also reached through the Return and Escape keys.
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    if (content.hasCancel)
        window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    DeviceDialogAnswer answer { juce::Component::SafePointer<ZentavoEditor> (this), content.owner, owner.number };
    std::function<void (int)> callback;
    if (kind == DeviceChoiceDialog::Kind::severalDevices)
        callback = AlertMoreThenOneDevice_Callback { answer };
    else
        callback = AlertWrongSerialMoreDevices_Callback { answer };

    owner.content = std::move (content);
    owner.window = std::move (window);
    // false for deleteWhenDismissed: the window belongs to owner.window, and the modal manager
    // does not delete it.
    owner.window->enterModalState (true, juce::ModalCallbackFunction::create (std::move (callback)), false);
}

void ZentavoEditor::DeviceDialogAnswer::operator() (int result) const
{
    // The safe pointer drops an answer that comes after the window is gone.
    if (auto* window = editor.getComponent())
        window->deviceDialogAnswered (owner, dialogNumber, result);
}

void ZentavoEditor::deviceDialogAnswered (int ownerIndex, int dialogNumber, int result)
{
    if (ownerIndex < 0 || ownerIndex >= static_cast<int> (deviceDialogs.size()))
        return;

    auto& owner = deviceDialogs[static_cast<size_t> (ownerIndex)];
    // A dialog that was replaced, or already answered, finds either no window or a different
    // number, and its answer is ignored.
    if (owner.window == nullptr || owner.number != dialogNumber)
        return; // a replaced dialog: only the newer one can choose

    int position = 0;
    if (result == 1)
        if (auto* list = owner.window->getComboBoxComponent ("device"))
            position = list->getSelectedItemIndex() + 1;

    chosenDeviceIndex = position;
    // unitAt reads the unit from the content this dialog showed; an empty result is treated by
    // adoptChosenDevice as no unit.
    chosenDevice = owner.content.unitAt (position);
    // Only the answer is recorded here; the unit is adopted on the next tick, or in the destructor
    // if the window closes first.
    deviceChosen = true;

    // Answered: the dialog goes now rather than stay on screen with buttons that do nothing.
    owner.window.reset();
}

bool ZentavoEditor::isDeviceDialogOpen() const noexcept
{
    return std::any_of (deviceDialogs.begin(), deviceDialogs.end(), [] (const DeviceDialogOwner& owner)
                        { return owner.window != nullptr; });
}

juce::AlertWindow* ZentavoEditor::getDeviceDialog (int owner) noexcept
{
    if (owner < 0 || owner >= static_cast<int> (deviceDialogs.size()))
        return nullptr;
    // An index out of range gives nullptr, and so does an owner whose dialog is closed.
    return deviceDialogs[static_cast<size_t> (owner)].window.get();
}
