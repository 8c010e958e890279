/*
 * Builds and runs the plug-in window. The constructor adds the children in stacking order, and a
 * shared beat calls tick at the frame period. resized places the children from a computed layout,
 * and paint draws the current page, applying its visibility plan when the page changed. Each tick
 * takes the requests raised in GlobalData (repaint, relayout, page changes) and passes the work to
 * the parts: front panel, address entry, device info, firmware notice, dialogs and pages. Until
 * the pictures arrive, paint and tick run only the loading state; after that,
 * choosePageAfterLoading picks the first page.
 */
#include "ZentavoEditor.h"

#include "ComponentSetup.h"
#include "PageVisibility.h"
#include "PreferenceLimits.h"

#include "Source/PluginProcessor.h"

#include "Globale module/CallHome/CallHome.h"
#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/GlobalData/ProductDesign.h"
#include "Globale module/Helpers/Workers.h"

using ComponentSetup::black;
using ComponentSetup::setUpTextButton;
using ComponentSetup::setVisibility;
using ComponentSetup::white;

namespace
{
// Colour of the rectangle at 484,20, sized 156 by 100 and scaled by the layout, that paint fills
// on the main page when the page changed.
constexpr juce::uint32 mainPageMark = 0xff323e44;
}

// Member order fixes initialization: okLook is made before addressEntry and deviceDialogs, which
// keep a reference to it. The pointers globalData, productDesign, tcpip and broadcast are
// dereferenced here, so none of them may be null.
ZentavoEditor::ZentavoEditor (LumoraRCProcessor& processorToUse,
                              GlobalData* globalDataToUse,
                              const ProductDesign* productDesignToUse,
                              Broadcast* broadcast,
                              std::vector<Knob*> knobsToShow,
                              TCPIP* tcpip,
                              SafeAndLoad*,
                              Switches switches,
                              Workers& workers)
    : AudioProcessorEditor (processorToUse)
    , lumoraProcessor (processorToUse)
    , globalData (globalDataToUse)
    , productDesign (productDesignToUse)
    , okLook (std::make_unique<juce::LookAndFeel_V3>())
    , pictureLoading (*globalData, workers)
    , pages (*globalData)
    , frontPanel (*globalData, std::move (knobsToShow), switches)
    , addressEntry (*globalData, *productDesign, *tcpip, *broadcast, workers, pages, *okLook, *this)
    , deviceInfo (*globalData, *tcpip, workers)
    , firmware (*globalData, *productDesign, *tcpip, workers, pages)
    , stateNotice (*globalData)
    , deviceDialogs (*globalData, *productDesign, *tcpip, *broadcast, pages, *this, *okLook)
{
    // Creation order is the stacking order: later children lie above earlier ones.
    addAndMakeVisible (frontPanel.getNeedle());
    // The needle goes in first and lies lowest; the bezel and both panel pictures stack above it.
    addAndMakeVisible (frontPanel.getMeterBezel());
    addAndMakeVisible (frontPanel.getFrontPanel());
    addAndMakeVisible (frontPanel.getFrontPanelGrey());

    // Created after the panel pictures, so the preset page covers them whenever it shows.
    presetPage = std::make_unique<PresetMain> (productDesign, globalData);
    addAndMakeVisible (*presetPage);

    // The toggle has no text of its own; the label made in createLabels sits beside it and carries
    // the text.
    ignoreZeroPresetToggle = std::make_unique<juce::ToggleButton> ("new toggle button");
    addAndMakeVisible (*ignoreZeroPresetToggle);
    ignoreZeroPresetToggle->setButtonText ({});
    ignoreZeroPresetToggle->addListener (this);

    // Added here so the labels lie above the preset page and below the loading knob.
    createLabels();

    // Added after the labels, so the loading animation covers everything made so far.
    addAndMakeVisible (frontPanel.getLoadingKnob());

    // Deactivate keeps the state it had; the other four follow the values the instance holds.
    switches.bypass->SetState (globalData->bypass);
    addAndMakeVisible (*switches.bypass);
    switches.hz60->SetState (globalData->hz60);
    addAndMakeVisible (*switches.hz60);
    switches.hz120->SetState (globalData->hz120);
    addAndMakeVisible (*switches.hz120);
    switches.eqComp->SetState (globalData->eqComp);
    addAndMakeVisible (*switches.eqComp);
    addAndMakeVisible (*switches.deactivate);

    presetsButton = std::make_unique<juce::TextButton> ("new button");
    addAndMakeVisible (*presetsButton);
    setUpTextButton (*presetsButton, "Presets", 0xffbababa);
    presetsButton->addListener (this);

    homeButton = std::make_unique<juce::TextButton> ("new button");
    addAndMakeVisible (*homeButton);
    setUpTextButton (*homeButton, "Home", 0xffababab);
    homeButton->addListener (this);

    createKnobRow();

    // Passing true makes the menu hear mouse events from every nested child, not only from the
    // window itself.
    popupMenu = std::make_unique<MousePopUpMenue> (globalData, productDesign, workers);
    addMouseListener (popupMenu.get(), true);

    // Added hidden; the visibility plan and showClipLamp decide when the LED shows.
    addChildComponent (frontPanel.getClippingLed());

    // Started before setSize, since startLoadingPictures computes its own layout from the size
    // setting.
    startLoadingPictures();

    // This triggers resized, which computes the layout and calls setSize again when the layout's
    // window differs, so 800 by 219 is only the first size.
    setSize (800, 219);

    // Ticks every 40 ms until restartTimerIfFrameRateChanged sets the period that GlobalData asks
    // for.
    frameBeat = std::make_unique<SharedClock::Beat> (std::chrono::milliseconds (firstTimerPeriodMs), [this]
                                                     { timerCallback(); });

    // The once-a-day update check copies what it needs here, so it may outlive this window.
    workers.start ([check = CallHome (globalData, productDesign)] (std::stop_token stop) mutable
                   { check.calling (stop); });

    // Cleared again in the destructor, after the beat and the menu are gone.
    lumoraProcessor.setEditorOpen (true);
}

ZentavoEditor::~ZentavoEditor()
{
    // Stopped first, so no tick runs while the parts below are being torn down.
    frameBeat.reset();

    // Nothing to wait for: every job of this window hands its result back through a safe pointer,
    // and the picture job stops at its next check.
    pictureLoading.stop();

    // A choice made just now is still taken; a dialog left open counts as answered with no unit.
    deviceDialogs.closeAll();

    // The listener is removed before the menu is freed, so the window never holds a pointer to a
    // deleted listener.
    removeMouseListener (popupMenu.get());
    popupMenu.reset();
    lumoraProcessor.setEditorOpen (false);

    // The knobs and switches belong to the processor and outlive the looks freed here.
    frontPanel.releaseLooks();
    // These children belong to the processor, so they are detached here and keep no link to this
    // window once it is gone.
    for (auto* knob : frontPanel.getKnobs())
        removeChildComponent (knob);
    for (auto* button : frontPanel.allSwitches())
        removeChildComponent (button);
}

void ZentavoEditor::createLabels()
{
    ignoreZeroPresetLabel = std::make_unique<juce::Label> ("new label", "Ignore zero Preset from ProTools (presets whose knobs are all at zero)");
    addAndMakeVisible (*ignoreZeroPresetLabel);
    ComponentSetup::setUpFixedLabel (*ignoreZeroPresetLabel, juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"), juce::Justification::centredLeft);

    // Added, then hidden at once; the update label shows only when a visibility plan asks for it.
    addAndMakeVisible (firmware.getUpdateLabel());
    firmware.getUpdateLabel().setVisible (false);

    // Four IP labels and five MAC labels; the firmware label and the sixth MAC label come after
    // them and lie on top.
    for (int i = 0; i < 4; ++i)
        addAndMakeVisible (deviceInfo.getIpLabel (i));
    for (int i = 0; i < 5; ++i)
        addAndMakeVisible (deviceInfo.getMacLabel (i));
    addAndMakeVisible (firmware.getFirmwareLabel());
    addAndMakeVisible (deviceInfo.getMacLabel (5));
    // Added hidden; stateNotice.follow shows it only on the main page after loading.
    addChildComponent (stateNotice.getLabel());
}

void ZentavoEditor::createKnobRow()
{
    const auto& knobs = frontPanel.getKnobs();
    // The row stops at whichever is smaller, the processor's knob count or the layout's slots, so
    // extra knobs are never added.
    for (size_t i = 0; i < knobs.size() && i < EditorLayout::knobSlots; ++i)
    {
        const auto index = static_cast<int> (i);
        addAndMakeVisible (*knobs[i]);
        addChildComponent (frontPanel.getOverwriteLamp (index));
        // Each knob's own entry parts are added right after it: status labels for the first five,
        // IP editors for the first four, OK buttons for the first two.
        if (i < 5)
            addAndMakeVisible (*addressEntry.getStatusLabel (index));
        if (i < 4)
            addAndMakeVisible (addressEntry.getIpEditor (index));
        if (i < 2)
            addAndMakeVisible (addressEntry.getOkButton (index));
    }
}

void ZentavoEditor::choosePageAfterLoading()
{
    // The first connected pass after loading starts the firmware check once, asks for the device
    // info and opens the main page, unless the firmware update page already shows.
    if (globalData->deviceConnected && ! firmware.isFirmwareCheckStarted())
    {
        firmware.startCheckOnce (true);
        globalData->deviceConnected = true;
        globalData->deviceInfoRequest.raise();

        if (pages.getPage() != GuiPage::firmwareUpdate)
        {
            globalData->repaintRequest.raise();
            pages.goToPage (GuiPage::main);
        }
    }
    else if (pages.getPage() != GuiPage::firmwareUpdate)
    {
        // With no unit, or a check already started, the connecting page shows, again unless a
        // firmware update is in progress.
        pages.goToPage (GuiPage::connecting);
    }
}

// Paint: the page's drawing, and its visibility when the page changed -------------------------

void ZentavoEditor::paint (juce::Graphics& g)
{
    const auto page = pages.getPage();
    const bool changed = pages.takePaintChange();

    // While pictures load, every page draws black with the loading plan, whatever the page is.
    if (pictureLoading.areImagesLoading())
    {
        g.fillAll (juce::Colour (black));
        applyVisibility (loadingVisibility());
        return;
    }

    // Before any page is set, nothing is drawn.
    if (! page.has_value())
        return;

    switch (*page)
    {
        case GuiPage::connecting:
            // Connecting and main draw and apply only when the page changed; the white pages
            // redraw and apply on every paint.
            if (changed)
            {
                g.fillAll (juce::Colour (black));
                applyPageVisibility (*page);
            }
            break;

        case GuiPage::main:
            if (changed)
            {
                g.setColour (juce::Colour (mainPageMark));
                g.fillRect (scaledRect (484, 20, 156, 100, layout.size));
                applyPageVisibility (*page);
            }
            // Runs on every main-page paint, changed or not.
            frontPanel.chooseFrontPanel();
            break;

        case GuiPage::notFound:
            g.fillAll (juce::Colour (white));
            addressEntry.drawNotFoundPicture (g, layout.notFoundPicture);
            applyPageVisibility (*page);
            break;

        case GuiPage::presets:
        case GuiPage::firmwareUpdate:
            g.fillAll (juce::Colour (white));
            applyPageVisibility (*page);
            break;

        case GuiPage::start:
            break;
    }
}

void ZentavoEditor::applyPageVisibility (GuiPage pageToApply)
{
    // A page without a plan gets neither the stacking moves nor any visibility change.
    const auto plan = pageVisibility (pageToApply);
    if (! plan)
        return;

    // The moves in the stacking order come first, as each page needs them.
    if (pageToApply == GuiPage::main)
        firmware.getFirmwareLabel().toBack();

    if (pageToApply == GuiPage::presets)
    {
        presetPage->setVisible (true);
        // The home button takes the presets button's place and lies above it, so the same spot
        // leads back.
        homeButton->setBounds (layout.presetsButton);
        homeButton->toFront (false);
    }

    if (pageToApply == GuiPage::firmwareUpdate)
    {
        auto& label = firmware.getFirmwareLabel();
        // Black text, because the firmware page is filled white.
        label.setColour (juce::Label::textColourId, juce::Colour (black));
        label.setVisible (true);
        label.toFront (false);
    }

    // The plan comes after the stacking moves, so a child brought to front here is then shown or
    // hidden by it.
    applyVisibility (*plan);
}

void ZentavoEditor::applyVisibility (const PageVisibility& plan)
{
    // The two fit calls come last because they read the new visibility of the loading knob and the
    // preset page.
    setVisibility (presetPage.get(), plan.presetPage);
    setVisibility (presetsButton.get(), plan.presetsButton);
    setVisibility (homeButton.get(), plan.homeButton);
    frontPanel.applyVisibility (plan);
    addressEntry.applyVisibility (plan);
    deviceInfo.applyVisibility (plan);
    setVisibility (&firmware.getUpdateLabel(), plan.updateLabel);
    setVisibility (ignoreZeroPresetToggle.get(), plan.ignoreZeroPresetToggle);
    setVisibility (ignoreZeroPresetLabel.get(), plan.ignoreZeroPresetLabel);
    fitFilmStrips();
    fitPresetPictures();
}

// Layout ----------------------------------------------------------------------------------

void ZentavoEditor::resized()
{
    // The layout comes from the size factor and the product design, not from the window's current
    // bounds.
    layout = computeEditorLayout (globalData->sizeFactor, *productDesign);

    // A new size runs this pass again from inside setSize; that inner pass places the children.
    if (getWidth() != layout.window.getWidth() || getHeight() != layout.window.getHeight())
    {
        setSize (layout.window.getWidth(), layout.window.getHeight());
        return;
    }

    frontPanel.getLoadingKnob().setBounds (layout.loadingKnob);

    const auto& knobs = frontPanel.getKnobs();
    // Bounded by both the knob count and layout.knobCount; the address entry is placed for each
    // index reached.
    for (size_t i = 0; i < knobs.size() && i < static_cast<size_t> (layout.knobCount); ++i)
    {
        knobs[i]->setBounds (layout.knobs[i]);
        auto& lamp = frontPanel.getOverwriteLamp (static_cast<int> (i));
        lamp.setScale (layout.size);
        lamp.setBounds (layout.lamps[i]);
        addressEntry.place (i, layout);
    }

    frontPanel.getNeedle().setBounds (layout.needle);
    // Kept at the back, so the bezel and panels drawn above it frame it.
    frontPanel.getNeedle().toBack();
    frontPanel.getMeterBezel().setBounds (layout.meterBezel);

    const auto& switches = frontPanel.getSwitches();
    switches.bypass->setBounds (layout.bypass);
    switches.bypass->toFront (true);
    switches.hz60->setBounds (layout.hz60);
    switches.hz60->toFront (true);
    switches.hz120->setBounds (layout.hz120);
    switches.hz120->toFront (true);
    switches.eqComp->setBounds (layout.eqComp);
    switches.eqComp->toFront (true);
    switches.deactivate->setBounds (layout.deactivate);
    switches.deactivate->toFront (true);

    frontPanel.getClippingLed().setScale (layout.size);

    presetsButton->setBounds (layout.presetsButton);
    presetsButton->toFront (true);
    // Placed over the presets button only while the presets page shows, as applyPageVisibility
    // does.
    if (pages.getPage() == GuiPage::presets)
    {
        homeButton->setBounds (layout.presetsButton);
        homeButton->toFront (true);
    }

    presetPage->SetSizeFactor (layout.size);
    presetPage->setBounds (layout.presetPage);

    deviceInfo.place (layout);
    firmware.getUpdateLabel().setBounds (layout.updateLabel);
    frontPanel.getClippingLed().setBounds (layout.clippingLed);

    // Raised again after the other children are placed, so the unit switches end up on top.
    for (auto* button : frontPanel.unitSwitches())
        button->toFront (true);

    ignoreZeroPresetToggle->setBounds (layout.ignoreZeroPresetToggle);
    ignoreZeroPresetLabel->setBounds (layout.ignoreZeroPresetLabel);
    firmware.placeNotice (layout);
    stateNotice.place (layout);

    // Marks the page to be applied again, so the visibility plan runs on the new bounds.
    pages.applyAgain();

    frontPanel.getFrontPanel().setBounds (layout.frontPanel);
    frontPanel.getFrontPanelGrey().setBounds (layout.frontPanel);

    // Asks for knob frames decoded at the new knob size.
    fitFilmStrips();
}

// Timer -----------------------------------------------------------------------------------

void ZentavoEditor::timerCallback()
{
    // A plain forward, so tests can drive the same pass through tick.
    tick();
}

void ZentavoEditor::tick()
{
    // Turns on every tick, even while Deactivate is on or the pictures load.
    frontPanel.turnNeedle();

    if (globalData->repaintAllRequest.take())
    {
        pages.applyAgain();
        repaint();
    }

    // A page set elsewhere (the unit lost while the main page shows) is followed here.
    if (pages.followPageChangeRequest())
        repaint();

    // With Deactivate on, the controls are off and no request is taken until it is off again.
    const bool deactivated = globalData->deactivated;
    setControlsEnabled (! deactivated);
    if (! deactivated)
        tickWhileActive();

    // Also while Deactivate is on or the pictures load.
    deviceDialogs.adoptChosenDevice();
    stateNotice.follow (pages.getPage() == GuiPage::main && ! pictureLoading.areImagesLoading());
}

void ZentavoEditor::tickWhileActive()
{
    // Unlike choosePageAfterLoading, this passes false and moves no page.
    if (globalData->deviceConnected)
        firmware.startCheckOnce (false);

    // Until the pictures are there, only the loading animation runs; the requests wait.
    if (pictureLoading.areImagesLoading())
    {
        frontPanel.animationStep();
        pages.applyAgain();
        repaint();
        return;
    }

    if (globalData->repaintRequest.take())
        repaint();

    restartTimerIfFrameRateChanged();

    // May call setSize, which runs resized again from inside.
    if (globalData->relayoutRequest.take())
        resized();

    deviceDialogs.showRequestedDialogs();
    followPage();
}

void ZentavoEditor::followPage()
{
    // With no page set, the start case applies, which does nothing.
    switch (pages.getPage().value_or (GuiPage::start))
    {
        case GuiPage::connecting:
            frontPanel.animationStep();
            // The connecting page animates, may leave once the search ended, and re-applies and
            // repaints on every tick.
            pages.leaveConnectingPageWhenSearchEnded();
            pages.applyAgain();
            repaint();
            break;

        case GuiPage::main:
            // Main-page work that runs each active tick: device info, knob resolution, host
            // automation and the clip lamp.
            deviceInfo.ShowDeviceInfo();
            frontPanel.applyKnobResolution();
            frontPanel.followHostAutomation();
            frontPanel.showClipLamp();
            break;

        case GuiPage::firmwareUpdate:
            frontPanel.animationStep();
            break;

        case GuiPage::start:
        case GuiPage::notFound:
        case GuiPage::presets:
            break;
    }
}

void ZentavoEditor::setControlsEnabled (bool enabled)
{
    frontPanel.setControlsEnabled (enabled);
    // The home button stays enabled, so the presets page can still be left while controls are off.
    presetsButton->setEnabled (enabled);
}

void ZentavoEditor::restartTimerIfFrameRateChanged()
{
    // The new period goes through usableFramePeriodMs before the beat takes it.
    if (globalData->FpsChanged())
        frameBeat->setPeriod (std::chrono::milliseconds (usableFramePeriodMs (globalData->framePeriodMs)));
}

// Buttons ---------------------------------------------------------------------------------

void ZentavoEditor::buttonClicked (juce::Button* button)
{
    // Only the first OK button is handled; okClicked reports whether a repaint is needed.
    if (button == &addressEntry.getOkButton (0))
    {
        if (addressEntry.okClicked())
            repaint();
    }
    else if (button == presetsButton.get())
    {
        pages.goToPage (GuiPage::presets);
        // The needle folds when the presets page opens.
        frontPanel.foldNeedle();
        repaint();
    }
    else if (button == homeButton.get())
    {
        // Also raised, so the next active tick repaints once the main page shows.
        globalData->repaintRequest.raise();
        pages.goToPage (GuiPage::main);
        repaint();
    }
}
